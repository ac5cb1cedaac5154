#include "kernels/fax/ClockEstimator.h"

#include <algorithm>
#include <cmath>

void CClockEstimator::Add(int32_t nLine, double dStart) {
  m_lines.push_back(nLine);
  m_starts.push_back(dStart);
}

namespace {

struct CFit {
  double a = 0.0, b = 0.0;
  int32_t n = 0;
};

CFit LeastSquares(const std::vector<double>& x, const std::vector<double>& y, const std::vector<bool>& use) {
  CFit f;
  double sx = 0, sy = 0;
  for (size_t i = 0; i < x.size(); ++i)
    if (use[i]) {
      sx += x[i];
      sy += y[i];
      ++f.n;
    }
  if (f.n == 0) return f;
  const double mx = sx / f.n, my = sy / f.n;
  double sxx = 0, sxy = 0;
  for (size_t i = 0; i < x.size(); ++i)
    if (use[i]) {
      sxx += (x[i] - mx) * (x[i] - mx);
      sxy += (x[i] - mx) * (y[i] - my);
    }
  f.b = sxx > 0 ? sxy / sxx : 0.0;
  f.a = my - f.b * mx;
  return f;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

}  // namespace

CLineClock CClockEstimator::Fit(double dNominal, bool bMeasure) const {
  CLineClock c;
  c.dPeriod = dNominal;
  const size_t n = m_lines.size();
  if (n == 0 || !(dNominal > 0)) return c;
  // Residuals against the nominal clock, unwrapped to within half a line of
  // the first line's.
  std::vector<double> x(n), r(n);
  for (size_t i = 0; i < n; ++i) {
    x[i] = m_lines[i];
    double d = m_starts[i] - dNominal * m_lines[i];
    if (i > 0) d -= dNominal * std::round((d - r[0]) / dNominal);
    r[i] = d;
  }
  std::vector<bool> use(n, true);
  if (bMeasure && n >= 3) {
    // A first fit that bad lines cannot tilt: the median of the slopes
    // between pairs of lines and the median intercept (Theil and Sen).
    std::vector<double> slopes;
    const size_t nStep = n > 64 ? n / 64 : 1;  // enough pairs on a long phasing
    for (size_t i = 0; i < n; i += nStep)
      for (size_t j = i + 1; j < n; j += nStep)
        if (x[j] != x[i]) slopes.push_back((r[j] - r[i]) / (x[j] - x[i]));
    CFit f;
    f.b = Median(slopes);
    std::vector<double> a(n);
    for (size_t i = 0; i < n; ++i) a[i] = r[i] - f.b * x[i];
    f.a = Median(a);
    // Then least squares over the lines near it.
    std::vector<double> res(n);
    for (size_t i = 0; i < n; ++i) res[i] = std::fabs(r[i] - f.a - f.b * x[i]);
    const double dLimit = std::max(1.0, 4.5 * Median(res));
    for (size_t i = 0; i < n; ++i) use[i] = res[i] <= dLimit;
    f = LeastSquares(x, r, use);
    if (f.n >= 3 && std::fabs(f.b) <= 0.01 * dNominal) {
      c.dOrigin = f.a;
      c.dPeriod = dNominal + f.b;
      c.nUsed = f.n;
      return c;
    }
    use.assign(n, true);
  }
  // The nominal period: the origin is the median residual.
  c.dOrigin = Median(r);
  c.nUsed = static_cast<int32_t>(n);
  return c;
}
