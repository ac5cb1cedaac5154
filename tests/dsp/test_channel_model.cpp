// The receiver tests rely on the channel doing what it says.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/ChannelModel.h"

namespace {

std::vector<double> Tone(double dHz, double dRate, int n) {
  std::vector<double> x(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) x[static_cast<size_t>(i)] = std::sin(2.0 * M_PI * dHz * i / dRate);
  return x;
}

// Frequency of a tone from its zero crossings.
double ToneHz(const std::vector<double>& x, double dRate) {
  // Counts only upward crossings, so a signal needs at least two of them: nCount crossings span
  // nCount - 1 whole periods.
  int nFirst = -1, nLast = -1, nCount = 0;
  for (size_t i = 1; i < x.size(); ++i)
    if (x[i - 1] < 0.0 && x[i] >= 0.0) {
      if (nFirst < 0) nFirst = static_cast<int>(i);
      nLast = static_cast<int>(i);
      ++nCount;
    }
  return (nCount - 1) * dRate / (nLast - nFirst);
}

TEST(ChannelModel, NoiseHasTheAskedRatioInTheBand) {
  std::vector<double> x = Tone(1500.0, 11025.0, 1 << 16);
  for (double dSnr : {0.0, 10.0, 20.0}) {
    std::vector<double> y = channel::AddNoise(x, 11025.0, dSnr, 7);
    std::vector<double> nz(y.size());
    // Subtracting the clean tone leaves just the added noise, whose power can then be measured
    // directly.
    for (size_t i = 0; i < y.size(); ++i) nz[i] = y[i] - x[i];
    EXPECT_NEAR(10.0 * std::log10(channel::Power(x) / channel::Power(nz)), dSnr, 0.01) << dSnr;
  }
}

TEST(ChannelModel, ClockErrorAndOffsetMoveATone) {
  const double fs = 11025.0;
  std::vector<double> x = Tone(1000.0, fs, 44100);
  std::vector<double> slow = channel::ClockError(x, 10000.0);  // 1 % more samples
  EXPECT_NEAR(static_cast<double>(slow.size()), 44100 * 1.01, 20.0);
  // Read at the old rate, the stretched wave is slower: 1000 / 1.01 is about 990.1 Hz.
  EXPECT_NEAR(ToneHz(slow, fs), 1000.0 / 1.01, 0.1);
  std::vector<double> up = channel::FrequencyOffset(x, fs, 73.0);
  // Leaves out 100 samples at each end, so only the interior is timed.
  EXPECT_NEAR(ToneHz(std::vector<double>(up.begin() + 100, up.end() - 100), fs), 1073.0, 0.1);
  EXPECT_NEAR(channel::Power(up), channel::Power(x), 0.01);
}

TEST(ChannelModel, PsnrOfEqualAndOfDifferingPictures) {
  std::vector<uint8_t> a(100, 100), b(100, 100);
  // Equal pictures have no error to divide by; the expected result is the finite value 99.
  EXPECT_EQ(channel::Psnr(a, b), 99.0);
  // One difference of 10 among 100 values: 10 * 10 / 100 = 1, giving about 48.13 dB.
  b[0] = 110;  // MSE 1
  EXPECT_NEAR(channel::Psnr(a, b), 10.0 * std::log10(255.0 * 255.0), 1e-9);
}

}  // namespace
