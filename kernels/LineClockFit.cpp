#include "kernels/LineClockFit.h"

#include <algorithm>
#include <cmath>

namespace {

struct SLeastSquares {
  double a = 0.0, b = 0.0;  // pos = a + b * line
  double mx = 0.0, my = 0.0;  // weighted mean line and position
  double sw = 0.0;            // weight of the points used
  double sxx = 0.0;           // their weighted spread in line number
  int32_t n = 0;
};

// Weighted least squares of position on line number over the points in use,
// taken about the weighted means so that large sample positions lose no
// digits.
template <class Points>
SLeastSquares LeastSquares(const Points& pts) {
  SLeastSquares f;
  double sx = 0, sy = 0;
  for (const auto& p : pts)
    if (p.bUse && p.dWeight > 0) {
      f.sw += p.dWeight;
      sx += p.dWeight * p.nLine;
      sy += p.dWeight * p.dPos;
      ++f.n;
    }
  if (f.n == 0) return f;
  f.mx = sx / f.sw;
  f.my = sy / f.sw;
  double sxy = 0;
  for (const auto& p : pts)
    if (p.bUse && p.dWeight > 0) {
      const double dx = p.nLine - f.mx;
      f.sxx += p.dWeight * (dx * dx);
      sxy += p.dWeight * (dx * (p.dPos - f.my));
    }
  f.b = f.sxx > 0 ? sxy / f.sxx : 0.0;
  f.a = f.my - f.b * f.mx;
  return f;
}

}  // namespace

double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

bool CLineClockFit::FitOnce(bool bSlant, double dNominal) {
  const SLeastSquares f = LeastSquares(m_points);
  if (f.n == 0) return false;
  if (bSlant && f.n >= 3 && f.sxx > 1e-9 * f.sw) {
    m_clock.dPeriod = f.b;
    m_clock.dOrigin = f.a;
  } else {
    m_clock.dPeriod = dNominal;
    m_clock.dOrigin = f.my - dNominal * f.mx;
  }
  m_clock.nUsed = f.n;
  return true;
}

void CLineClockFit::FitDropping(bool bSlant, double dNominal, double dTolerance) {
  for (SPoint& p : m_points) p.bUse = true;
  if (!FitOnce(bSlant, dNominal)) {
    m_clock.nUsed = 0;
    return;
  }
  // Drop the worst outlier and refit while one lies beyond the tolerance.
  for (int nRound = 0; nRound < 8; ++nRound) {
    SPoint* pWorst = nullptr;
    double dWorst = dTolerance;
    for (SPoint& p : m_points) {
      if (!p.bUse) continue;
      const double r = std::abs(p.dPos - At(p.nLine));
      if (r > dWorst) dWorst = r, pWorst = &p;
    }
    if (!pWorst || m_clock.nUsed <= 2) break;
    // Several far off at once: drop all of them in one round.
    for (SPoint& p : m_points)
      if (p.bUse && std::abs(p.dPos - At(p.nLine)) > std::max(dTolerance, dWorst / 2)) p.bUse = false;
    if (!FitOnce(bSlant, dNominal)) break;
  }
  double s = 0, sw = 0;
  for (const SPoint& p : m_points)
    if (p.bUse) s += p.dWeight * (p.dPos - At(p.nLine)) * (p.dPos - At(p.nLine)), sw += p.dWeight;
  m_clock.dRms = sw > 0 ? std::sqrt(s / sw) : 0.0;
}

CLineClock CLineClockFit::FitRobust(double dNominal, bool bMeasure) {
  CLineClock& c = m_clock;
  c = CLineClock{};
  c.dPeriod = dNominal;
  const size_t n = m_points.size();
  if (n == 0 || !(dNominal > 0)) return c;
  // Residuals against the nominal clock, unwrapped to within half a line of
  // the first line's.
  std::vector<SPoint> r(m_points);
  for (size_t i = 0; i < n; ++i) {
    double d = m_points[i].dPos - dNominal * m_points[i].nLine;
    if (i > 0) d -= dNominal * std::round((d - r[0].dPos) / dNominal);
    r[i].dPos = d;
    r[i].bUse = true;
  }
  std::vector<double> res(n);
  if (bMeasure && n >= 3) {
    // A first fit that bad lines cannot tilt: the median of the slopes
    // between pairs of lines and the median intercept (Theil and Sen).
    std::vector<double> slopes;
    const size_t nStep = n > 64 ? n / 64 : 1;  // enough pairs on a long phasing
    for (size_t i = 0; i < n; i += nStep)
      for (size_t j = i + 1; j < n; j += nStep)
        if (r[j].nLine != r[i].nLine)
          slopes.push_back((r[j].dPos - r[i].dPos) / (static_cast<double>(r[j].nLine) - r[i].nLine));
    const double b = Median(slopes);
    for (size_t i = 0; i < n; ++i) res[i] = r[i].dPos - b * r[i].nLine;
    const double a = Median(res);
    // Then least squares over the lines near it.
    for (size_t i = 0; i < n; ++i) res[i] = std::fabs(r[i].dPos - a - b * r[i].nLine);
    const double dLimit = std::max(1.0, 4.5 * Median(res));
    for (size_t i = 0; i < n; ++i) r[i].bUse = res[i] <= dLimit;
    const SLeastSquares f = LeastSquares(r);
    if (f.n >= 3 && std::fabs(f.b) <= 0.01 * dNominal) {
      c.dOrigin = f.a;
      c.dPeriod = dNominal + f.b;
      c.nUsed = f.n;
      return c;
    }
  }
  // The nominal period: the origin is the median residual.
  for (size_t i = 0; i < n; ++i) res[i] = r[i].dPos;
  c.dOrigin = Median(res);
  c.nUsed = static_cast<int32_t>(n);
  return c;
}
