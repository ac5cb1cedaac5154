#include "kernels/fax/PhasingWatcher.h"

#include <cmath>

#include "kernels/fax/PhasingDetector.h"

namespace {
// How far a pulse may lie from one line after the last, as a share of a
// line: clock errors move it by parts per thousand at most, noise by a few
// samples.
constexpr double kTolerance = 0.005;
}  // namespace

void CPhasingWatcher::Configure(double dLine, int64_t nFrom) {
  m_dLine = dLine;
  m_nFrom = nFrom;
  m_nPeriod = 0;
  m_nRun = 0;
  m_bOnePolarity = false;
}

int64_t CPhasingWatcher::PeriodStart(int64_t k) const {
  return m_nFrom + static_cast<int64_t>(std::floor(m_dLine * static_cast<double>(k)));
}

int64_t CPhasingWatcher::GetRunStart() const { return m_nRun > 0 ? PeriodStart(m_nRunPeriod) : -1; }

int64_t CPhasingWatcher::GetNeeded() const {
  return (m_nRun > 0 ? PeriodStart(m_nRunPeriod) : PeriodStart(m_nPeriod)) - PhasingMargin(m_dLine);
}

bool CPhasingWatcher::Scan(const double* p, int64_t nBase, int64_t nEnd, int32_t nLines) {
  const int32_t nMargin = PhasingMargin(m_dLine);
  const int32_t nLine = static_cast<int32_t>(m_dLine);
  while (m_nRun < nLines) {
    const int64_t nStart = PeriodStart(m_nPeriod);
    if (nStart + nLine + nMargin > nEnd) return false;
    CPhasingLine r;
    if (nStart - nMargin >= nBase) r = FindPhasingPulse(p + (nStart - nBase), nLine, nMargin, m_dLine);
    if (m_bOnePolarity && r.bInverted != m_bPolarity) r.bPhasing = false;
    const double dCentre = static_cast<double>(nStart) + r.dCentre;
    if (r.bPhasing && m_nRun > 0 && r.bInverted == m_bInverted) {
      // One line on from the last pulse, give or take whole lines (a pulse
      // on a period's edge may be measured at either end).
      const double dExpected = m_dLast + m_dLine;
      double d = dCentre - dExpected;
      d -= m_dLine * std::round(d / m_dLine);
      if (std::fabs(d) <= kTolerance * m_dLine) {
        ++m_nRun;
        m_dLast = dExpected + d;
        ++m_nPeriod;
        continue;
      }
    }
    if (r.bPhasing) {
      m_nRun = 1;
      m_nRunPeriod = m_nPeriod;
      m_bInverted = r.bInverted;
      m_dFirst = m_dLast = dCentre;
    } else {
      m_nRun = 0;
    }
    ++m_nPeriod;
  }
  return true;
}
