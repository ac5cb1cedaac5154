/*
 * Computes each FIR tap as the ideal band response at its distance from the middle tap times a
 * window value, then divides by the sum if asked. LowPassTaps is DesignFir with a Hamming window,
 * a low edge of 0 and unit gain.
 */
#include "kernels/FirDesign.h"

#include <algorithm>
#include <cmath>

namespace {

double BesselI0(double x) {
  double dSum = 1.0, dTerm = 1.0;
  for (int k = 1; k < 40; ++k) {
    // Term k is ((x/2)^k / k!)^2, built from the one before so no factorial is formed.
    dTerm *= (x / (2.0 * k)) * (x / (2.0 * k));
    dSum += dTerm;
  }
  return dSum;
}

}  // namespace

std::vector<double> DesignFir(const SFirDesign& d) {
  // Setting the low bit makes an even count odd (64 gives 65, middle tap 32).
  const int32_t n = std::max<int32_t>(1, d.nTaps | 1);
  std::vector<double> taps(static_cast<size_t>(n), 1.0);
  if (n == 1) return taps;
  const int32_t h = n / 2;
  const double f1 = d.dLowHz / d.dRate, f2 = d.dHighHz / d.dRate;
  const double dI0Beta = BesselI0(d.dKaiserBeta);
  double dSum = 0.0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t k = i - h;
    // Each expression is kept as the filters had it, so their taps keep every bit.
    double dIdeal = 2.0 * (f2 - f1);
    // At k = 0 the quotient would be 0/0; dIdeal already holds its limit.
    if (k != 0) {
      const double s2 = std::sin(2.0 * M_PI * f2 * k);
      dIdeal = (f1 == 0.0 ? s2 : s2 - std::sin(2.0 * M_PI * f1 * k)) / (M_PI * k);
    }
    double t = 0.0;
    switch (d.window) {
      case EFirWindow::Hamming: t = dIdeal * (0.54 - 0.46 * std::cos(2 * M_PI * i / (n - 1))); break;
      case EFirWindow::HammingInner: t = dIdeal * (0.54 + 0.46 * std::cos(M_PI * k / (h + 1))); break;
      case EFirWindow::Kaiser: {
        // n is at least 3 here, so h is not 0.
        const double r = static_cast<double>(k) / h;
        t = dIdeal * BesselI0(d.dKaiserBeta * std::sqrt(1.0 - r * r)) / dI0Beta;
        break;
      }
    }
    taps[static_cast<size_t>(i)] = t;
    dSum += t;
  }
  if (d.bUnitGain)
    for (double& t : taps) t /= dSum;
  return taps;
}

std::vector<double> LowPassTaps(double dCutoffHz, double dRate, int32_t nTaps) {
  // Written as a negation so that a NaN rate is caught as well.
  if (!(dRate > 0.0)) return std::vector<double>(static_cast<size_t>(std::max<int32_t>(1, nTaps | 1)), 1.0);
  SFirDesign d;
  d.dRate = dRate;
  d.dHighHz = dCutoffHz;
  d.nTaps = nTaps;
  d.bUnitGain = true;
  return DesignFir(d);
}
