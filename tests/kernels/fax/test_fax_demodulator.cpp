// The subcarrier's FM demodulator: frequencies to brightness, its delay, and
// input that is not a number.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "kernels/fax/FaxDemodulator.h"

namespace {

std::vector<double> Tone(double dHz, int n, double dRate, double dAmp = 0.5) {
  std::vector<double> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = dAmp * std::sin(6.283185307179586 * dHz * i / dRate);
  return v;
}

struct CToneCase {
  double dRate, dHz, dAmp, dBrightness;
};

class FaxDemodulatorTone : public ::testing::TestWithParam<CToneCase> {};

TEST_P(FaxDemodulatorTone, GivesTheBrightnessOfTheFrequency) {
  const CToneCase& c = GetParam();
  CFaxDemodulator d;
  d.Configure(c.dRate, 1900.0, 800.0);
  const int n = static_cast<int>(c.dRate * 0.1);
  std::vector<double> in = Tone(c.dHz, n, c.dRate, c.dAmp), out(in.size());
  d.Process(in.data(), out.data(), n);
  for (int i = n / 2; i < n; ++i) ASSERT_NEAR(out[static_cast<size_t>(i)], c.dBrightness, 0.01) << "i = " << i;
}

INSTANTIATE_TEST_SUITE_P(Cases, FaxDemodulatorTone,
                         ::testing::Values(CToneCase{11025, 1500, 0.5, 0.0}, CToneCase{11025, 1900, 0.5, 0.5},
                                           CToneCase{11025, 2300, 0.5, 1.0}, CToneCase{11025, 2000, 0.01, 0.625},
                                           CToneCase{11025, 1450, 0.9, -0.0625},
                                           CToneCase{44100, 2300, 0.5, 1.0}, CToneCase{8000, 1700, 0.5, 0.25}));

TEST(FaxDemodulator, AStepComesOutAfterTheStatedDelay) {
  const double dRate = 11025;
  CFaxDemodulator d;
  d.Configure(dRate, 1900.0, 800.0);
  const int n = 2000, nStep = 1000;
  std::vector<double> in(n), out(n);
  double ph = 0.0;
  for (int i = 0; i < n; ++i) {
    in[static_cast<size_t>(i)] = 0.5 * std::sin(ph);
    ph += 6.283185307179586 * (i < nStep ? 1500.0 : 2300.0) / dRate;
  }
  d.Process(in.data(), out.data(), n);
  int k = nStep;
  while (out[static_cast<size_t>(k)] < 0.5) ++k;
  const double dCross = k - 1 + (0.5 - out[static_cast<size_t>(k - 1)]) / (out[static_cast<size_t>(k)] - out[static_cast<size_t>(k - 1)]);
  EXPECT_NEAR(dCross, nStep - 0.5 + d.GetDelay(), 0.6);
}

TEST(FaxDemodulator, SamplesThatAreNotNumbersAreSilence) {
  CFaxDemodulator d;
  d.Configure(11025, 1900.0, 800.0);
  std::vector<double> in = Tone(2300, 3000, 11025);
  for (int i = 1000; i < 1100; ++i) in[static_cast<size_t>(i)] = std::numeric_limits<double>::quiet_NaN();
  in[1200] = std::numeric_limits<double>::infinity();
  std::vector<double> out(in.size());
  d.Process(in.data(), out.data(), static_cast<int>(in.size()));
  for (double v : out) ASSERT_TRUE(std::isfinite(v));
  // The filter forgets the gap.
  for (int i = 1400; i < 3000; ++i) ASSERT_NEAR(out[static_cast<size_t>(i)], 1.0, 0.01) << "i = " << i;
}

}  // namespace
