// Pixels as means over their share of the line, against a reference that
// integrates sample by sample, for fractional starts and lengths.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kernels/fax/LineAssembler.h"

namespace {

// Mean of the stepwise signal (sample n over [n - 0.5, n + 0.5)) over [a, b).
double Reference(const std::vector<double>& v, int64_t nFirst, double a, double b) {
  double s = 0.0;
  const int steps = 2000;
  for (int i = 0; i < steps; ++i) {
    // Midpoints of the steps, so b itself is never sampled.
    const double t = a + (b - a) * (i + 0.5) / steps;
    // The sample whose interval holds t: 1000010.5 belongs to sample 1000011, which is v[11] when
    // nFirst is 1000000.
    s += v[static_cast<size_t>(std::floor(t + 0.5) - nFirst)];
  }
  return s / steps;
}

TEST(LineAssembler, PixelsAreMeansOverTheirShare) {
  std::vector<double> v(400);
  for (size_t i = 0; i < v.size(); ++i) v[i] = std::fmod(i * 0.137, 1.0);
  // Positions are absolute: a start of 1000010.25 lies a quarter sample past v[10].
  const int64_t nFirst = 1000000;
  for (double dStart : {1000010.0, 1000010.25, 1000013.7}) {
    for (double dLength : {90.0, 91.3, 305.25}) {
      // From one pixel over the whole line to 300 pixels over 90 samples, where each covers only
      // 0.3 of a sample.
      for (int nPixels : {1, 30, 97, 300}) {
        std::vector<uint8_t> out(static_cast<size_t>(nPixels));
        ASSERT_TRUE(AssembleFaxLine(v.data(), nFirst, 400, dStart, dLength, nPixels, 0.0, out.data()));
        for (int i = 0; i < nPixels; ++i) {
          const double m = Reference(v, nFirst, dStart + dLength * i / nPixels, dStart + dLength * (i + 1) / nPixels);
          ASSERT_NEAR(out[static_cast<size_t>(i)], m * 255, 1.0) << dStart << " " << dLength << " " << nPixels << " i = " << i;
        }
      }
    }
  }
}

TEST(LineAssembler, TakesOffTheOffsetAndLimitsToBlackAndWhite) {
  std::vector<double> v(100, 0.1);
  for (int i = 50; i < 100; ++i) v[static_cast<size_t>(i)] = 1.3;
  std::vector<uint8_t> out(10);
  // Each pixel covers 9.9 samples: the first has 0.1 - 0.1 = 0, the last 1.3 - 0.1 = 1.2, which is
  // limited to 255.
  ASSERT_TRUE(AssembleFaxLine(v.data(), 0, 100, 0.0, 99.0, 10, 0.1, out.data()));
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[9], 255);
  // A negative offset raises the level: 0.1 + 0.2 = 0.3, and 0.3 * 255 = 76.5 rounds to 77.
  ASSERT_TRUE(AssembleFaxLine(v.data(), 0, 100, 0.0, 40.0, 4, -0.2, out.data()));
  EXPECT_EQ(out[0], 77);  // 0.3 of white
}

TEST(LineAssembler, RefusesALineOutsideTheSamples) {
  std::vector<double> v(100, 0.5);
  std::vector<uint8_t> out(10);
  int64_t nFrom, nTo;
  // The line ends at 60.2, inside sample 60, and nTo is one past the last sample needed.
  FaxLineSpan(10.2, 50.0, nFrom, nTo);
  EXPECT_EQ(nFrom, 10);
  EXPECT_EQ(nTo, 61);
  EXPECT_FALSE(AssembleFaxLine(v.data(), 20, 100, 10.2, 50.0, 10, 0.0, out.data()));
  EXPECT_FALSE(AssembleFaxLine(v.data(), 0, 100, 60.0, 50.0, 10, 0.0, out.data()));
  // Ends at 99.4, still within sample 99, which reaches to 99.5.
  EXPECT_TRUE(AssembleFaxLine(v.data(), 0, 100, 49.4, 50.0, 10, 0.0, out.data()));
  EXPECT_FALSE(AssembleFaxLine(v.data(), 0, 100, 0.0, 0.0, 10, 0.0, out.data()));
}

}  // namespace
