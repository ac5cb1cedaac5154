// Arguments that part a sine from the library's where anything is off, in
// families, for the tests of each sine method.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "kernels/BoundedSine.h"
#include "kernels/ExactSine.h"
#include "kernels/LibrarySine.h"

namespace sine_cases {

using FnSines = void (*)(const double*, double*, size_t);

// The first argument (if any) whose sine differs from std::sin in any bit.
inline std::string FirstDifference(FnSines fn, const std::vector<double>& x) {
  // The function under test gets input, output and count, and both buffers hold exactly x.size()
  // doubles; an empty x passes trivially and returns "".
  std::vector<double> y(x.size());
  fn(x.data(), y.data(), x.size());
  for (size_t i = 0; i < x.size(); ++i) {
    const double want = std::sin(x[i]);
    // Bits are compared, not values: == would let 0.0 pass for -0.0 and would fail a NaN even
    // against an identical NaN.
    if (std::memcmp(&y[i], &want, sizeof want) != 0) {
      char sz[160];
      std::snprintf(sz, sizeof sz, "sin(%a): %a, std::sin %a (index %zu)", x[i], y[i], want, i);
      return sz;
    }
  }
  return "";
}

// Gives 2 * nSteps values, walking outwards one double at a time on both sides. x itself comes
// twice, so nSteps = 3 yields x, x, then one step below and above, then two.
inline std::vector<double> Around(double x, int nSteps) {
  std::vector<double> v;
  double lo = x, hi = x;
  for (int i = 0; i < nSteps; ++i) {
    v.push_back(lo);
    v.push_back(hi);
    lo = std::nextafter(lo, -HUGE_VAL);
    hi = std::nextafter(hi, HUGE_VAL);
  }
  return v;
}

// A fixed seed repeats the same arguments on each run, so a reported index can be found again.
inline std::vector<double> Uniform(double lo, double hi, size_t n, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(lo, hi);
  std::vector<double> v(n);
  for (double& x : v) x = u(rng);
  return v;
}

// The arguments are built only when fn is called; the lambdas in the table must stay captureless
// to convert to this plain pointer.
struct CFamily {
  const char* pszName;
  std::vector<double> (*fn)();
};

inline const CFamily kFamilies[] = {
    {"uniform over the phase range", [] { return Uniform(0.0, 6.28318530718, 1'000'000, 20270102); }},
    {"where the bounded method is in doubt, in bulk",
     [] {
       const std::vector<double> x = Uniform(0.0, 6.28318530718, 1'500'000, 7);
       std::vector<double> y(x.size()), doubtful(x.size());
       // The doubtful buffer has room for the case that all arguments are in doubt, and is then
       // cut to the count returned.
       doubtful.resize(BoundedSines(x.data(), y.data(), x.size(), doubtful.data()));
       return doubtful;
     }},
    {"at the library's branch points", [] { return LibrarySineEdges(); }},
    {"near the multiples of pi/2 and the wrap",
     [] {
       // 6.28318530718 lies about 4e-13 above 2 * M_PI. Doubles there are about 8.9e-16 apart, so
       // 2000 steps reach some 1.8e-12 and the two windows overlap.
       std::vector<double> v;
       for (double c : {0.0, M_PI / 2, M_PI, 3 * M_PI / 2, 2 * M_PI, 6.28318530718, 0x1p-20, M_PI / 4, 3 * M_PI / 4})
         for (double x : Around(c, 2000)) v.push_back(x);
       return v;
     }},
    {"where the sine is near 1/2, 1 and 1/4 (the spacing of doubles changes)",
     [] {
       std::vector<double> v;
       for (double c : {M_PI / 6, 5 * M_PI / 6, M_PI / 2, std::asin(0.25), M_PI - std::asin(0.25), 7 * M_PI / 6})
         for (double x : Around(c, 20000)) v.push_back(x);
       return v;
     }},
    {"at steps of 1/64 from each quadrant",
     [] {
       // Centres lie halfway between multiples of 1/64, from -51.5/64 to 52.5/64 (about -0.80 to
       // 0.82). That passes pi/4 on both sides, so neighbouring quadrants overlap.
       std::vector<double> v;
       for (int q = 0; q <= 4; ++q)
         for (int j = -52; j <= 52; ++j)
           for (double x : Around(q * M_PI / 2 + j / 64.0 + 1.0 / 128, 40)) v.push_back(x);
       return v;
     }},
    {"negative, large and tiny",
     [] {
       std::vector<double> v = Uniform(-7.0, 0.0, 100'000, 3);
       for (double x : Uniform(-1.1e8, 1.1e8, 100'000, 4)) v.push_back(x);
       for (double x : Uniform(0.0, 1e-6, 10'000, 5)) v.push_back(x);
       return v;
     }},
    {"outside any range and not numbers",
     [] {
       return std::vector<double>{0.0,      -0.0,      1e-300, -1e-300, 5e-324, -5e-324,
                                  6.2832,   1e6,       1e300,  -1e300,  HUGE_VAL, -HUGE_VAL,
                                  std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN()};
     }},
};

// Any count, and the output over its own input.
inline std::string AnyLengthAndInPlace(FnSines fn) {
  std::vector<double> all = Uniform(-1.0, 7.0, 1031, 11);
  // The infinity falls within the first four values, and the zero is the last one when n = 7.
  all[2] = HUGE_VAL;
  all[6] = 0.0;
  for (size_t n : {0, 1, 3, 4, 5, 7, 255, 256, 257, 1031}) {
    // The extra element is a guard: no sine can be 42, so a change there means a write past n,
    // also for n = 0.
    std::vector<double> x(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n)), y(n + 1, 42.0);
    fn(x.data(), y.data(), n);
    if (y[n] != 42.0) return "wrote past the end, n = " + std::to_string(n);
    if (const std::string s = FirstDifference(fn, x); !s.empty()) return s;
    std::vector<double> z = x;
    fn(z.data(), z.data(), n);
    for (size_t i = 0; i < n; ++i)
      if (std::memcmp(&z[i], &y[i], sizeof z[i]) != 0)
        return "in place, n = " + std::to_string(n) + ", i = " + std::to_string(i);
  }
  return "";
}

}  // namespace sine_cases
