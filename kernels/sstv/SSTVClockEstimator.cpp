/*
 * Fits a weighted least-squares line to the collected points and refits as outliers are dropped.
 * Fit puts all points back in use, then alternates FitOnce with a pass that clears bUse, and ends
 * with the weighted residual of the points kept.
 */
#include "kernels/sstv/SSTVClockEstimator.h"

#include <algorithm>
#include <cmath>

namespace sstv {

bool CClockEstimator::FitOnce(bool bSlant, double dNominal) {
  double sw = 0, sk = 0, st = 0, skk = 0, skt = 0;
  int32_t n = 0;
  for (const SPoint& p : m_points) {
    if (!p.bUse || p.w <= 0) continue;
    sw += p.w, sk += p.w * p.k, st += p.w * p.t, skk += p.w * p.k * p.k, skt += p.w * p.k * p.t;
    ++n;
  }
  if (n == 0) return false;
  const double den = sw * skk - sk * sk;
  // den / sw² is the weighted variance of the line numbers; when it is close to zero, the points
  // cannot determine a slope.
  if (bSlant && n >= 3 && den > 1e-9 * sw * sw) {
    m_dB = (sw * skt - sk * st) / den;
    m_dA = (st - m_dB * sk) / sw;
  } else {
    m_dB = dNominal;
    m_dA = (st - m_dB * sk) / sw;
  }
  m_nUsed = n;
  return true;
}

void CClockEstimator::Fit(bool bSlant, double dNominal, double dTolerance) {
  for (SPoint& p : m_points) p.bUse = true;
  if (!FitOnce(bSlant, dNominal)) {
    // The line and m_dRms keep their earlier values; only the zero count shows that nothing was
    // fitted.
    m_nUsed = 0;
    return;
  }
  // Drop the worst outlier and refit while one lies beyond the tolerance.
  for (int nRound = 0; nRound < 8; ++nRound) {
    SPoint* pWorst = nullptr;
    // Starting at the tolerance means pWorst stays null when no point lies beyond it.
    double dWorst = dTolerance;
    for (SPoint& p : m_points) {
      if (!p.bUse) continue;
      const double r = std::abs(p.t - At(p.k));
      if (r > dWorst) dWorst = r, pWorst = &p;
    }
    if (!pWorst || m_nUsed <= 2) break;
    // Several far off at once: drop all of them in one round.
    for (SPoint& p : m_points)
      if (p.bUse && std::abs(p.t - At(p.k)) > std::max(dTolerance, dWorst / 2)) p.bUse = false;
    if (!FitOnce(bSlant, dNominal)) break;
  }
  double s = 0, sw = 0;
  for (const SPoint& p : m_points)
    if (p.bUse) s += p.w * (p.t - At(p.k)) * (p.t - At(p.k)), sw += p.w;
  m_dRms = sw > 0 ? std::sqrt(s / sw) : 0.0;
}

}  // namespace sstv
