// The receiver tests rely on the channel doing what it says.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "tests/ChannelModel.h"

namespace {

std::vector<double> Tone(double dHz, double dRate, int n) {
  std::vector<double> x(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) x[static_cast<size_t>(i)] = std::sin(2.0 * M_PI * dHz * i / dRate);
  return x;
}

// Frequency of a tone from its zero crossings.
double ToneHz(const std::vector<double>& x, double dRate) {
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
    for (size_t i = 0; i < y.size(); ++i) nz[i] = y[i] - x[i];
    EXPECT_NEAR(10.0 * std::log10(channel::Power(x) / channel::Power(nz)), dSnr, 0.01) << dSnr;
  }
}

TEST(ChannelModel, ClockErrorAndOffsetMoveATone) {
  const double fs = 11025.0;
  std::vector<double> x = Tone(1000.0, fs, 44100);
  std::vector<double> slow = channel::ClockError(x, 10000.0);  // 1 % more samples
  EXPECT_NEAR(static_cast<double>(slow.size()), 44100 * 1.01, 20.0);
  EXPECT_NEAR(ToneHz(slow, fs), 1000.0 / 1.01, 0.1);
  std::vector<double> up = channel::FrequencyOffset(x, fs, 73.0);
  EXPECT_NEAR(ToneHz(std::vector<double>(up.begin() + 100, up.end() - 100), fs), 1073.0, 0.1);
  EXPECT_NEAR(channel::Power(up), channel::Power(x), 0.01);
}

// Power of x between two frequencies, from its spectrum.
double BandPower(const std::vector<double>& x, double dRate, double dLow, double dHigh) {
  const std::vector<std::complex<double>> z = channel::Analytic(x);
  std::vector<std::complex<double>> s(z.size());
  const int n = static_cast<int>(z.size());
  auto* p = reinterpret_cast<fftw_complex*>(s.data());
  fftw_plan f = fftw_plan_dft_1d(n, reinterpret_cast<fftw_complex*>(const_cast<std::complex<double>*>(z.data())), p,
                                 FFTW_FORWARD, FFTW_ESTIMATE);
  fftw_execute(f);
  fftw_destroy_plan(f);
  double d = 0.0;
  for (int k = 0; k < n / 2; ++k)
    if (k * dRate / n >= dLow && k * dRate / n < dHigh) d += std::norm(s[static_cast<size_t>(k)]);
  return d;
}

TEST(ChannelModel, WideNoiseReachesNyquistAndKeepsTheRatioInTheBand) {
  const double fs = 11025.0;
  std::vector<double> x = Tone(1500.0, fs, 1 << 16);
  std::vector<double> y = channel::AddWideNoise(x, fs, 10.0, 3);
  std::vector<double> nz(y.size());
  for (size_t i = 0; i < y.size(); ++i) nz[i] = y[i] - x[i];
  EXPECT_NEAR(10.0 * std::log10(BandPower(x, fs, 300, 3300) / BandPower(nz, fs, 300, 3300)), 10.0, 0.2);
  // As dense per hertz above the band, up to the Nyquist frequency, as in it.
  const double dIn = BandPower(nz, fs, 300, 3300) / 3000.0;
  EXPECT_NEAR(BandPower(nz, fs, 3300, 5500) / 2200.0 / dIn, 1.0, 0.1);
  EXPECT_NEAR(BandPower(nz, fs, 5000, 5512) / 512.0 / dIn, 1.0, 0.2);
  EXPECT_NEAR(BandPower(nz, fs, 0, 300) / 300.0 / dIn, 1.0, 0.2);
}

// The stamps Wave Input Device puts on a sound card's records: the same for
// the eight records of a buffer, moving by parts per million from buffer to
// buffer, and creeping from the stored rate toward the card's true clock.
TEST(ChannelModel, MeasuredRateWandersAsASoundCardsEstimate) {
  channel::SSoundCard card;
  card.dClockPpm = 1000.0;
  card.dJitterMs = 5.0;
  channel::CMeasuredRate rate(11025.0, card);
  const double dTrue = 11025.0 * (1.0 + 1000e-6);
  EXPECT_EQ(rate.At(0), 11025.0);  // the first buffer gives no measurement
  EXPECT_EQ(rate.At(4095), rate.At(0));
  int nChanged = 0;
  double dMaxStep = 0.0;
  for (size_t k = 1; k < 3000; ++k) {
    const double a = rate.At((k - 1) * 4096), b = rate.At(k * 4096);
    EXPECT_EQ(rate.At(k * 4096 + 4095), b);
    nChanged += a != b;
    dMaxStep = std::max(dMaxStep, std::fabs(b - a) / 11025.0);
    ASSERT_NEAR(b, 11025.0, 11025.0 * 0.002) << k;
  }
  EXPECT_GT(nChanged, 2900);
  EXPECT_GT(dMaxStep, 1e-6);
  EXPECT_LT(dMaxStep, 1e-4);
  // A thousandth per buffer: after 3000 buffers (18 minutes) most of the
  // way, a little above it (the mean of 4096 / t over jittered t lies above
  // 4096 over the mean t).
  EXPECT_NEAR(rate.At(3000 * 4096), dTrue, 0.1 * (dTrue - 11025.0));
  std::vector<double> x = Tone(1000.0, 11025.0, 11025);
  EXPECT_NEAR(static_cast<double>(channel::SoundCardSamples(x, card).size()), 11025 * (1 + 1000e-6), 3.0);
}

TEST(ChannelModel, PsnrOfEqualAndOfDifferingPictures) {
  std::vector<uint8_t> a(100, 100), b(100, 100);
  EXPECT_EQ(channel::Psnr(a, b), 99.0);
  b[0] = 110;  // MSE 1
  EXPECT_NEAR(channel::Psnr(a, b), 10.0 * std::log10(255.0 * 255.0), 1e-9);
}

}  // namespace
