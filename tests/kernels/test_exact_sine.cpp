#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "kernels/ExactSine.h"

namespace {

// The first argument (if any) whose sine differs from std::sin in any bit.
std::string FirstDifference(const std::vector<double>& x) {
  std::vector<double> y(x.size());
  ExactSines(x.data(), y.data(), x.size());
  for (size_t i = 0; i < x.size(); ++i) {
    const double want = std::sin(x[i]);
    if (std::memcmp(&y[i], &want, sizeof want) != 0) {
      char sz[160];
      std::snprintf(sz, sizeof sz, "sin(%a): %a, std::sin %a (index %zu)", x[i], y[i], want, i);
      return sz;
    }
  }
  return "";
}

std::vector<double> Around(double x, int nSteps) {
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

struct CFamily {
  const char* pszName;
  std::vector<double> (*fn)();
};

const CFamily kFamilies[] = {
    {"uniform over the phase range",
     [] {
       std::mt19937_64 rng(20270102);
       std::uniform_real_distribution<double> u(0.0, 6.28318530718);
       std::vector<double> v(2'000'000);
       for (double& x : v) x = u(rng);
       return v;
     }},
    {"near the multiples of pi/2 and the wrap",
     [] {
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
    {"at the table's steps of 1/64 from each quadrant",
     [] {
       std::vector<double> v;
       for (int q = 0; q <= 4; ++q)
         for (int j = -52; j <= 52; ++j)
           for (double x : Around(q * M_PI / 2 + j / 64.0 + 1.0 / 128, 40)) v.push_back(x);
       return v;
     }},
    {"outside the phase range and not numbers",
     [] {
       std::vector<double> v = {0.0,  -0.0,  1e-300,   -1e-300,   5e-324,
                                -1.0, -6.0,  -100.0,   6.2832,    7.0,
                                1e6,  1e300, HUGE_VAL, -HUGE_VAL, std::numeric_limits<double>::quiet_NaN()};
       for (int i = 0; i < 1000; ++i) v.push_back(-i * 0.0137);
       return v;
     }},
};

TEST(ExactSine, EverySineIsTheLibrarysBitForBit) {
#if defined(__x86_64__)
  // A fast path that disowned itself at its first check would pass unseen.
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) {
    EXPECT_TRUE(ExactSinesAreFast());
  }
#endif
  for (const CFamily& f : kFamilies) EXPECT_EQ(FirstDifference(f.fn()), "") << f.pszName;
}

// Any count, and the output over its own input.
TEST(ExactSine, AnyLengthAndInPlace) {
  std::vector<double> all = kFamilies[0].fn();
  all.resize(1031);
  for (size_t n :
       {size_t{0}, size_t{1}, size_t{3}, size_t{4}, size_t{5}, size_t{255}, size_t{256}, size_t{257}, size_t{1031}}) {
    std::vector<double> x(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n)), y(n + 1, 42.0);
    ExactSines(x.data(), y.data(), n);
    EXPECT_EQ(y[n], 42.0) << "wrote past the end, n = " << n;
    std::vector<double> z = x;
    ExactSines(z.data(), z.data(), n);
    for (size_t i = 0; i < n; ++i) {
      const double want = std::sin(x[i]);
      ASSERT_EQ(std::memcmp(&y[i], &want, sizeof want), 0) << "n = " << n << ", i = " << i;
      ASSERT_EQ(std::memcmp(&z[i], &want, sizeof want), 0) << "in place, n = " << n << ", i = " << i;
    }
  }
}

}  // namespace
