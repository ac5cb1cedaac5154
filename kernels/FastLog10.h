// Decibels of many values at once, known to within a proved bound of what
// c * std::log10 gives. A display turns a level into a pixel row or a colour
// by rounding or truncating it: with the bound, nearly every level decides
// its pixel without the exact logarithm, which is needed only for the few
// that lie within the bound of a boundary (DecideMonotone). The pixels are
// then those of the exact levels, bit for bit.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>

// |log10 here - std::log10| for every positive normal double: this kernel is
// within 3e-14 of the true logarithm (series remainder below 2e-16, the
// exponent's part exact, one rounding of a sum at most 308.3: half a unit in
// the last place, 2.9e-14), and the library within a few units in the last
// place (1.2e-13 for two); 2^-36 (1.5e-11) leaves a hundred times that.
constexpr double kFastLog10Bound = 0x1p-36;

// The bound on pOut of FastScaledLog10 against c * std::log10(x): c times
// the logarithm's bound, doubled for the two products' roundings (each at
// most 4.6e-13 for c up to 20, far below c * 2^-36).
inline double FastScaledLog10Bound(double c) { return std::fabs(c) * 0x1p-35; }

// pOut[i] = c * log10(pX[i]) to within FastScaledLog10Bound(c). Values that
// are not positive normal doubles (0, below, subnormal, infinite, not a
// number) get c * std::log10(x) itself. pX and pOut may be one.
void FastScaledLog10(const double* pX, double* pOut, size_t n, double c);

// The result of a monotone map (rising or falling) of a value v known only
// as f with |v - f| <= dBound: the map of both ends decides it when they
// agree; otherwise the exact value is asked for (exact()). The map must be
// monotone over [f - dBound, f + dBound] and give the same result for equal
// arguments; a not-a-number f is exact by the rule above and is mapped as it
// is when both ends agree.
template <typename FMap, typename FExact>
inline auto DecideMonotone(double f, double dBound, FMap&& map, FExact&& exact) {
  const auto lo = map(f - dBound);
  const auto hi = map(f + dBound);
  if (lo == hi) return lo;
  return map(exact());
}

// Values known as quick ones within dBound of each; exact(k) gives value k
// itself. A bound of 0 says the quick values are the exact ones. No value,
// quick or exact, lies below dFloor, and a quick value at dFloor is exact.
struct CBoundedLevels {
  const double* pQuick = nullptr;
  int32_t nCount = 0;
  double dBound = 0.0;
  std::function<double(int32_t)> exact;
  double dFloor = -INFINITY;
  double Exact(int32_t k) const { return dBound > 0.0 && pQuick[k] != dFloor ? exact(k) : pQuick[k]; }
};
