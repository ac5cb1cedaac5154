// The subcarrier's FM demodulator: frequencies to brightness, its delay,
// input that is not a number, and the SNR it measures with the smoothing it
// chooses from it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "kernels/fax/FaxDemodulator.h"
#include "tests/ChannelModel.h"

namespace {

// Synthetic subcarriers of known frequency go through a CFaxDemodulator, and the brightness or the
// measures it gives back are held against what was put in. The demodulator is configured for a
// centre of 1900 Hz and a shift of 800 Hz before it gets samples. Tone gives a steady sine and
// Subcarrier a sweeping one with optional noise. Measure feeds a signal in chunks and gathers the
// window measures from between the calls, so the SNR tests can look at the whole run.
std::vector<double> Tone(double dHz, int n, double dRate, double dAmp = 0.5) {
  std::vector<double> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = dAmp * std::sin(6.283185307179586 * dHz * i / dRate);
  return v;
}

struct CToneCase {
  double dRate, dHz, dAmp, dBrightness;
};

class FaxDemodulatorTone : public ::testing::TestWithParam<CToneCase> {};

// Brightness is (frequency - 1500) / 800, so 2000 Hz gives 500 / 800 = 0.625. It is not clamped
// here: 1450 Hz gives -50 / 800 = -0.0625. The cases with amplitudes 0.01 and 0.9 show that the
// level has no say.
TEST_P(FaxDemodulatorTone, GivesTheBrightnessOfTheFrequency) {
  const CToneCase& c = GetParam();
  CFaxDemodulator d;
  d.Configure(c.dRate, 1900.0, 800.0);
  const int n = static_cast<int>(c.dRate * 0.1);
  std::vector<double> in = Tone(c.dHz, n, c.dRate, c.dAmp), out(in.size());
  d.Process(in.data(), out.data(), n);
  // Only the second half is checked, which leaves the filter 0.05 s to settle.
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
    // The phase is summed up rather than computed from i, so the frequency steps without a jump in
    // phase, which would itself come out as a spike in brightness.
    ph += 6.283185307179586 * (i < nStep ? 1500.0 : 2300.0) / dRate;
  }
  d.Process(in.data(), out.data(), n);
  int k = nStep;
  while (out[static_cast<size_t>(k)] < 0.5) ++k;
  // A straight line between the samples on either side of 0.5 gives the crossing to a fraction of
  // a sample: 0.4 followed by 0.6 puts it half a sample after k - 1.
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

namespace {

// A subcarrier that sweeps over the band as a chart does, with noise up to
// Nyquist at an SNR in 3 kHz.
std::vector<double> Subcarrier(double dSnrDb, int n, uint32_t nSeed) {
  // The frequency swings 400 Hz about 1900 Hz, so it covers black to white, once in about 483
  // samples. From 99 dB upwards no noise is added at all.
  std::vector<double> v(static_cast<size_t>(n));
  double ph = 0.0;
  for (int i = 0; i < n; ++i) {
    v[static_cast<size_t>(i)] = 0.5 * std::sin(ph);
    ph += 6.283185307179586 * (1900.0 + 400.0 * std::sin(i * 0.013)) / 11025.0;
  }
  return dSnrDb >= 99.0 ? v : channel::AddWideNoise(v, 11025.0, dSnrDb, nSeed);
}

std::vector<CFaxMeasure> Measure(const std::vector<double>& x, int nChunk) {
  CFaxDemodulator d;
  d.Configure(11025, 1900.0, 800.0);
  std::vector<double> out(x.size());
  std::vector<CFaxMeasure> all;
  for (size_t i = 0; i < x.size(); i += static_cast<size_t>(nChunk)) {
    const int32_t n = static_cast<int32_t>(std::min(x.size() - i, static_cast<size_t>(nChunk)));
    d.Process(x.data() + i, out.data() + i, n);
    // The list is emptied after each call, so no window is gathered twice.
    all.insert(all.end(), d.Measures().begin(), d.Measures().end());
    d.Measures().clear();
  }
  return all;
}

}  // namespace

TEST(FaxDemodulator, MeasuresTheSnrAndSmoothsMoreAsItFalls) {
  const int n = 11025 * 3;
  int32_t nLast = -1;
  for (double dSnr : {99.0, 25.0, 15.0, 10.0, 5.0}) {
    const std::vector<CFaxMeasure> m = Measure(Subcarrier(dSnr, n, 4), 1000);
    ASSERT_EQ(m.size(), 15u) << dSnr;  // a window a fifth of a second long
    // Three seconds are 33075 samples, exactly 15 windows of 2205, so the last window ends on the
    // last sample.
    EXPECT_EQ(m.back().nEnd, 15 * 2205);
    // The band is a little wider than 3 kHz, so a little more noise is in it.
    if (dSnr < 99.0) {
      EXPECT_NEAR(m.back().dSnrDb, dSnr, 1.5) << dSnr;
    } else {
      EXPECT_GE(m.back().dSnrDb, 25.0);
    }
    EXPECT_TRUE(m.back().dSnrDb >= CFaxDemodulator::kSignalDb) << dSnr;
    // The SNRs run from high to low, so the smoothing index may only stay or rise. Starting nLast
    // at -1 lets the first pass.
    EXPECT_GE(m.back().nSmoothing, nLast) << dSnr;
    nLast = m.back().nSmoothing;
  }
  EXPECT_EQ(Measure(Subcarrier(99.0, n, 4), 1000).back().nSmoothing, 0);
  EXPECT_EQ(nLast, FaxSmoothingCount() - 1);
  // However the input is cut, the same windows and the same choices.
  const std::vector<double> x = Subcarrier(12.0, n, 5);
  // Chunks of 333 are shorter than a window and chunks of 4096 longer, so windows both span calls
  // and end inside one. The results must be equal to the last bit.
  const std::vector<CFaxMeasure> a = Measure(x, 333), b = Measure(x, 4096);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].nEnd, b[i].nEnd);
    EXPECT_EQ(a[i].dSnrDb, b[i].dSnrDb);
    EXPECT_EQ(a[i].nSmoothing, b[i].nSmoothing);
  }
}

TEST(FaxDemodulator, SilenceAndNoiseAloneHoldNoSubcarrier) {
  const int n = 11025 * 2;
  std::vector<double> silence(static_cast<size_t>(n), 0.0);
  std::vector<double> noise(silence.size());
  std::mt19937 rng(8);
  std::normal_distribution<double> g(0.0, 0.2);
  for (double& v : noise) v = g(rng);
  for (const auto* x : {&silence, &noise}) {
    const std::vector<CFaxMeasure> m = Measure(*x, 512);
    ASSERT_FALSE(m.empty());
    // The first four windows, 0.8 s, are left out of the check.
    for (size_t i = 4; i < m.size(); ++i) EXPECT_LT(m[i].dSnrDb, CFaxDemodulator::kSignalDb) << i;
  }
}
