#include "kernels/sstv/SSTVSyncDetector.h"

#include <algorithm>
#include <cmath>

namespace sstv {

SSyncMatch FindSync(const CStream& s, double dPredicted, double dWindow, double dLen, double dEdge, double dGap) {
  SSyncMatch best;
  const int64_t a = static_cast<int64_t>(std::floor(dPredicted - dWindow));
  const int64_t b = static_cast<int64_t>(std::ceil(dPredicted + dWindow));
  const double dOff = dPredicted - std::floor(dPredicted);  // keep the fractional phase
  // The pulse, less what follows it (always a porch or picture, never
  // sync-like) and half of what comes before (the VIS stop bit may).
  auto Score = [&](double p) {
    const double dIn = s.MeanSync(p, p + dLen), dAfter = s.MeanSync(p + dLen + dGap, p + dLen + dGap + dEdge);
    const double dBefore = s.MeanSync(p - dGap - dEdge, p - dGap);
    if (!std::isfinite(dIn)) return -2.0;
    return dIn - (std::isfinite(dAfter) ? dAfter : 1.0) - 0.5 * (std::isfinite(dBefore) ? dBefore : 0.0);
  };
  double dBest = -3.0;
  int64_t nBest = a;
  for (int64_t p = a; p <= b; ++p) {
    const double v = Score(static_cast<double>(p) + dOff);
    if (v > dBest) dBest = v, nBest = p;
  }
  if (dBest <= -2.0) return best;
  best.dStrength = std::clamp(
      s.MeanSync(nBest + dOff, nBest + dOff + dLen) - s.MeanSync(nBest + dOff + dLen + dGap, nBest + dOff + dLen + dGap + dEdge),
      0.0, 1.0);
  // The likeness is smooth; the discriminator shows the end of the pulse
  // sharply, as the step up from the sync tone to the porch (or picture)
  // that always follows it. The step filter's peak there is refined.
  const double dCoarseEnd = static_cast<double>(nBest) + dOff + dLen;
  auto Step = [&](double e) { return s.MeanLevel(e, e + dEdge) - s.MeanLevel(e - dEdge, e); };
  const int64_t e0 = static_cast<int64_t>(std::floor(dCoarseEnd - 1.5 * dGap));
  const int64_t e1 = static_cast<int64_t>(std::ceil(dCoarseEnd + 1.5 * dGap));
  double dStepBest = -1e300;
  int64_t nEnd = e0;
  for (int64_t e = e0; e <= e1; ++e) {
    const double v = Step(static_cast<double>(e));
    if (std::isfinite(v) && v > dStepBest) dStepBest = v, nEnd = e;
  }
  if (dStepBest == -1e300) {
    best.dPos = dCoarseEnd - dLen;
    return best;
  }
  const double l = Step(static_cast<double>(nEnd - 1)), r = Step(static_cast<double>(nEnd + 1));
  double dFrac = 0.0;
  const double den = l - 2 * dStepBest + r;
  if (std::isfinite(l) && std::isfinite(r) && den < 0.0) dFrac = std::clamp(0.5 * (l - r) / den, -0.5, 0.5);
  best.dPos = static_cast<double>(nEnd) + dFrac - dLen;
  return best;
}

void CPulseFinder::Restart(int64_t n) {
  m_nNext = n;
  m_bIn = false;
  m_pulses.clear();
}

void CPulseFinder::Process(const CStream& s) {
  const double w = 0.002 * m_dRate;  // 2 ms smoothing
  const int64_t nEnd = s.End() - static_cast<int64_t>(std::ceil(w)) - 1;
  if (m_nNext < s.Begin()) m_nNext = s.Begin();
  for (int64_t n = m_nNext; n < nEnd; ++n) {
    const double d = static_cast<double>(n);
    const bool bIn = s.MeanSync(d, d + w) > 0.5;
    if (bIn && !m_bIn) m_dRise = d + w / 2;
    if (!bIn && m_bIn) {
      const double dFall = d + w / 2, dLen = dFall - m_dRise;
      if (dLen >= 0.003 * m_dRate && dLen <= 0.030 * m_dRate) {
        const double dHz = s.MeanFreq(m_dRise + 0.25 * dLen, dFall - 0.25 * dLen);
        m_pulses.push_back({m_dRise, dLen, dHz});
        if (m_pulses.size() > 256) m_pulses.erase(m_pulses.begin(), m_pulses.begin() + 128);
      }
    }
    m_bIn = bIn;
  }
  if (nEnd > m_nNext) m_nNext = nEnd;
}

}  // namespace sstv
