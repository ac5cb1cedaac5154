#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "kernels/FastLog10.h"

namespace {

// The largest |fast - c * std::log10| over x (all positive normal).
double WorstError(const std::vector<double>& x, double c) {
  std::vector<double> y(x.size());
  FastScaledLog10(x.data(), y.data(), x.size(), c);
  double dWorst = 0.0;
  for (size_t i = 0; i < x.size(); ++i) dWorst = std::max(dWorst, std::fabs(y[i] - c * std::log10(x[i])));
  return dWorst;
}

// Positive normal doubles: random bits over every binade, the neighbourhoods
// of 1, of the split at sqrt(2) and of the powers of ten, and a level range.
std::vector<double> Arguments() {
  std::vector<double> x;
  std::mt19937_64 rng(7);
  for (int i = 0; i < 1 << 20; ++i) {
    const uint64_t b = rng() & 0x7FFFFFFFFFFFFFFFull;
    const double d = std::bit_cast<double>(b);
    if (std::isnormal(d)) x.push_back(d);
  }
  auto Around = [&](double d) {
    double u = d, v = d;
    for (int i = 0; i < 2000; ++i) {
      x.push_back(u), x.push_back(v);
      u = std::nextafter(u, 0.0), v = std::nextafter(v, 10.0 * d);
    }
  };
  Around(1.0);
  Around(std::sqrt(2.0));
  Around(std::sqrt(0.5));
  for (int k = -300; k <= 300; k += 7) Around(std::pow(10.0, k));
  std::uniform_real_distribution<double> db(-320.0, 40.0);
  for (int i = 0; i < 200000; ++i) x.push_back(std::pow(10.0, db(rng) / 10.0));
  return x;
}

TEST(FastLog10, StaysFarInsideItsBoundEverywhere) {
  const std::vector<double> x = Arguments();
  // A hundredth of the bound: the margin the bound claims is really there.
  EXPECT_LE(WorstError(x, 1.0), kFastLog10Bound / 100);
  for (double c : {10.0, 20.0, -3.0}) EXPECT_LE(WorstError(x, c), FastScaledLog10Bound(c) / 100) << c;
}

TEST(FastLog10, ValuesOutsideTheFastRangeAreTheLibrarysOwn) {
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> x = {0.0, -0.0, -1.0, inf, -inf, std::nan(""), 4.9e-324, 2.2e-308, 1.0, 1e-300};
  // Every position in a block of four, and the tail after the blocks.
  for (int i = 0; i < 7; ++i) x.push_back(i % 2 ? 0.0 : 1000.0);
  for (double c : {10.0, 20.0}) {
    std::vector<double> y(x.size());
    FastScaledLog10(x.data(), y.data(), x.size(), c);
    for (size_t i = 0; i < x.size(); ++i) {
      const double want = c * std::log10(x[i]);
      if (!std::isnormal(x[i]) || x[i] < 0.0)
        EXPECT_EQ(std::memcmp(&y[i], &want, sizeof want), 0) << x[i] << " -> " << y[i] << ", want " << want;
      else
        EXPECT_NEAR(y[i], want, FastScaledLog10Bound(c)) << x[i];
    }
    // In place gives the same.
    std::vector<double> z = x;
    FastScaledLog10(z.data(), z.data(), z.size(), c);
    EXPECT_EQ(std::memcmp(z.data(), y.data(), y.size() * sizeof(double)), 0);
  }
}

// A pixel row as a display makes it: truncated toward zero.
int Row(double dDb) { return static_cast<int>((dDb + 100.0) / 80.0 * 230.0); }

TEST(FastLog10, DecisionsAreTheExactValuesOnAndNearBoundaries) {
  // Exact powers of ten give whole decibels; rows change exactly there for
  // levels of 8 dB steps on this scale. Values a few units in the last place
  // off those, and ordinary noise, decide as the exact logarithm does.
  std::vector<double> x;
  for (int k = -12; k <= 0; ++k) {
    double d = std::pow(10.0, k);
    x.push_back(d);
    for (int i = 0; i < 4; ++i) d = std::nextafter(d, 1.0), x.push_back(d);
    d = std::pow(10.0, k);
    for (int i = 0; i < 4; ++i) d = std::nextafter(d, 0.0), x.push_back(d);
  }
  std::mt19937_64 rng(3);
  std::exponential_distribution<double> noise(1e6);
  for (int i = 0; i < 4096; ++i) x.push_back(noise(rng));
  std::vector<double> f(x.size());
  FastScaledLog10(x.data(), f.data(), x.size(), 10.0);
  const double b = FastScaledLog10Bound(10.0);
  int nExact = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    const double e = 10.0 * std::log10(x[i]);
    const int nRow = DecideMonotone(f[i], b, Row, [&] {
      ++nExact;
      return e;
    });
    EXPECT_EQ(nRow, Row(e)) << x[i];
    const float fl = DecideMonotone(f[i], b, [](double d) { return static_cast<float>(d); }, [&] {
      ++nExact;
      return e;
    });
    EXPECT_EQ(std::bit_cast<uint32_t>(fl), std::bit_cast<uint32_t>(static_cast<float>(e))) << x[i];
  }
  // The exact logarithm was needed for the boundary values, hardly for noise.
  EXPECT_GE(nExact, 9);
  EXPECT_LT(nExact, 400);
}

}  // namespace
