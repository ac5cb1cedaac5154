#include "kernels/fax/FaxDemodulator.h"

#include <algorithm>
#include <cmath>

namespace {
// The subcarrier's band: the +-400 Hz swing with the sidebands of lines two
// pixels wide at 120 lines a minute and IOC 576 (1800 Hz keeps them 89 % as
// dark as sent; 1300 Hz, 85 %, and smears the edges beside them).
constexpr double kBandHz = 1800.0;
constexpr double kBandSeconds = 41.0 / 11025.0;
// Smoothing steps from none to the most, with the SNR (dB in the band) at or
// above which each is used.
struct CSmoothing {
  double dPixelsPerCycle;
  double dMinSnrDb;
};
constexpr CSmoothing kSmoothing[] = {{0.0, 20.0}, {2.0, 15.0}, {2.6, 11.0}, {4.0, -1e9}};
constexpr int32_t kSmoothingCount = static_cast<int32_t>(sizeof kSmoothing / sizeof kSmoothing[0]);
// The SNR must pass a step's threshold by this much before the choice moves.
constexpr double kHysteresisDb = 1.0;
}  // namespace

int32_t FaxSmoothingCount() { return kSmoothingCount; }
double FaxSmoothingCycles(int32_t n) { return n >= 0 && n < kSmoothingCount ? kSmoothing[n].dPixelsPerCycle : 0.0; }

void CFaxDemodulator::Configure(double dRate, double dCentreHz, double dShiftHz) {
  m_dRate = dRate;
  m_dShiftHz = dShiftHz;
  const int32_t nBand = std::max<int32_t>(9, static_cast<int32_t>(std::lround(kBandSeconds * dRate)) | 1);
  m_disc.Configure(dRate, dCentreHz, LowPassTaps(kBandHz, dRate, nBand));
  m_nWindow = std::max<int32_t>(64, static_cast<int32_t>(dRate * 0.2));
  Reset();
}

void CFaxDemodulator::Reset() {
  m_disc.Reset();
  m_nSamples = 0;
  m_nInWindow = 0;
  m_dSum2 = m_dSum4 = 0.0;
  m_nWindows = 0;
  m_latest = CFaxMeasure{};
  m_measures.clear();
}

void CFaxDemodulator::EndWindow() {
  m_dWin2[m_nWindows % kWindows] = m_dSum2 / m_nWindow;
  m_dWin4[m_nWindows % kWindows] = m_dSum4 / m_nWindow;
  ++m_nWindows;
  m_dSum2 = m_dSum4 = 0.0;
  m_nInWindow = 0;
  // A constant envelope S plus Gaussian noise N: E|z|^2 = S + N and
  // E|z|^4 = S^2 + 4SN + 2N^2 give both, whatever the subcarrier carries.
  const int n = std::min(m_nWindows, kWindows);
  double m2 = 0.0, m4 = 0.0;
  for (int i = 0; i < n; ++i) m2 += m_dWin2[i], m4 += m_dWin4[i];
  m2 /= n;
  m4 /= n;
  const double d = 2.0 * m2 * m2 - m4;
  const double s = d > 0.0 ? std::sqrt(d) : 0.0;
  const double nz = m2 - s;
  double dSnr;
  if (!(m2 > 1e-18) || !(s > 0.0)) dSnr = -99.0;
  else if (!(nz > 1e-6 * m2)) dSnr = 60.0;
  else dSnr = std::max(-99.0, 10.0 * std::log10(s / nz));
  int32_t k = m_latest.nSmoothing;
  while (k > 0 && dSnr >= kSmoothing[k - 1].dMinSnrDb + kHysteresisDb) --k;
  while (k < kSmoothingCount - 1 && dSnr < kSmoothing[k].dMinSnrDb - kHysteresisDb) ++k;
  m_latest = CFaxMeasure{m_nSamples, dSnr, k};
  m_measures.push_back(m_latest);
}

void CFaxDemodulator::Process(const double* pIn, double* pOut, int32_t n) {
  const double dScale = m_dRate / (2 * M_PI * m_dShiftHz);
  int32_t nDone = 0;
  while (nDone < n) {
    // Up to the end of the current measuring window.
    const int32_t nPart = std::min(n - nDone, m_nWindow - m_nInWindow);
    const int32_t nKept = m_disc.Process(pIn + nDone, nPart);
    const double* pRe = m_disc.Re();
    const double* pIm = m_disc.Im();
    const double* pStep = m_disc.Step();
    double* q = pOut + nDone;
    // Summed in the same order however the input is cut.
    double s2 = m_dSum2, s4 = m_dSum4;
    for (int32_t i = 0; i < nKept; ++i) {
      const double p = pRe[i] * pRe[i] + pIm[i] * pIm[i];
      s2 += p;
      s4 += p * p;
      q[i] = 0.5 + pStep[i] * dScale;
    }
    m_dSum2 = s2;
    m_dSum4 = s4;
    nDone += nPart;
    m_nSamples += nPart;
    m_nInWindow += nPart;
    if (m_nInWindow >= m_nWindow) EndWindow();
  }
}
