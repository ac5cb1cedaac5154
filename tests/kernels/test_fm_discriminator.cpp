// The shared FM discriminator: tones to frequencies at several rates and
// decimations, the same output however the input is cut, its arctangent
// against the library's, and input that is not a number.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "kernels/FmDiscriminator.h"

namespace {

// Samples a sine from phase zero at i / dRate seconds. It is real, so mixing it down also leaves
// an image, which the tests' low-pass filters have to remove.
std::vector<double> Tone(double dHz, int n, double dRate, double dAmp = 0.5) {
  std::vector<double> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = dAmp * std::sin(2 * M_PI * dHz * i / dRate);
  return v;
}

struct CCase {
  double dRate, dHz;
  int32_t nDecim;
};

class FmDiscriminatorTone : public ::testing::TestWithParam<CCase> {};

TEST_P(FmDiscriminatorTone, MeasuresTheFrequency) {
  const CCase& c = GetParam();
  CFmDiscriminator d;
  // Scales the filter with the rate so that it spans about the same time, and sets the lowest bit
  // to make the length odd: 11025 gives 41 taps, 48000 gives 178, then 179.
  const int32_t nTaps = static_cast<int32_t>(41 * c.dRate / 11025) | 1;
  // Steps are measured relative to 1900 Hz. A tone of 2300 Hz lands at 400 Hz with its image at
  // -4200 Hz, beyond the 2000 Hz cutoff.
  d.Configure(c.dRate, 1900.0, LowPassTaps(2000.0, c.dRate, nTaps), c.nDecim);
  const int n = static_cast<int>(c.dRate * 0.1);
  const std::vector<double> x = Tone(c.dHz, n, c.dRate);
  const int32_t nKept = d.Process(x.data(), n);
  EXPECT_EQ(nKept, n / c.nDecim);
  // Step() is in radians per kept sample, so the kept rate converts it to hertz. At 48000 with
  // decimation 9, one radian is about 849 Hz and a 2300 Hz tone steps by about 0.47.
  const double dScale = c.dRate / c.nDecim / (2 * M_PI);
  // The mean exact; each sample within what the image left by the filter
  // moves it.
  double dSum = 0.0;
  // Skips the first half, where the filter is still filling with signal.
  for (int32_t i = nKept / 2; i < nKept; ++i) {
    ASSERT_NEAR(1900.0 + d.Step()[i] * dScale, c.dHz, 10.0) << "i = " << i;
    dSum += 1900.0 + d.Step()[i] * dScale;
  }
  EXPECT_NEAR(dSum / (nKept - nKept / 2), c.dHz, 0.5);
}

INSTANTIATE_TEST_SUITE_P(Cases, FmDiscriminatorTone,
                         ::testing::Values(CCase{11025, 1500, 1}, CCase{11025, 2300, 1}, CCase{11025, 1100, 2},
                                           CCase{8000, 1900, 1}, CCase{48000, 2300, 9}, CCase{48000, 1200, 1}),
                         [](const auto& i) {
                           // Test names may hold no decimal point, hence the casts to int:
                           // "Rate48000Hz2300Decim9".
                           return "Rate" + std::to_string(static_cast<int>(i.param.dRate)) + "Hz" +
                                  std::to_string(static_cast<int>(i.param.dHz)) + "Decim" +
                                  std::to_string(i.param.nDecim);
                         });

TEST(FmDiscriminator, GivesTheSameOutputHoweverTheInputIsCut) {
  std::vector<double> x = Tone(1700, 5000, 11025);
  // An irregular but repeatable disturbance, so that filter history lost at a cut would show in
  // the output.
  for (size_t i = 0; i < x.size(); ++i) x[i] += 0.2 * std::sin(0.37 * static_cast<double>(i * i % 1000));
  auto run = [&](int nChunk) {
    CFmDiscriminator d;
    // No chunk length tried below is a multiple of 3, so the decimation phase has to carry over
    // from one call to the next, as does the filter history.
    d.Configure(11025, 1900.0, LowPassTaps(1500.0, 11025, 33), 3);
    std::vector<double> re, step;
    for (size_t i = 0; i < x.size(); i += static_cast<size_t>(nChunk)) {
      const int32_t n = d.Process(x.data() + i, static_cast<int32_t>(std::min<size_t>(nChunk, x.size() - i)));
      re.insert(re.end(), d.Re(), d.Re() + n);
      step.insert(step.end(), d.Step(), d.Step() + n);
    }
    return std::make_pair(re, step);
  };
  const auto whole = run(5000);
  // The two samples left over after 1666 groups of three give no output.
  ASSERT_EQ(whole.first.size(), 5000u / 3);
  for (int nChunk : {1, 7, 512, 1024})
    EXPECT_EQ(run(nChunk), whole) << "chunk " << nChunk;
}

TEST(FmDiscriminator, ALargeDecimationFiltersOnlyTheKeptSamplesToTheSameBits) {
  std::vector<double> x = Tone(1300, 20000, 48000);
  for (size_t i = 0; i < x.size(); i += 7) x[i] += 0.1;
  // Decimation, taps (fewer than the decimation too), block length (some
  // blocks keep fewer samples than the SIMD path takes at once).
  const struct {
    int32_t nDecim, nTaps;
    size_t nBlock;
  } cases[] = {{9, 179, 1000}, {4, 41, 37}, {16, 9, 4096}, {5, 63, 333}, {2, 41, 1024}, {3, 57, 101}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.nDecim) + " " + std::to_string(c.nTaps) + " " + std::to_string(c.nBlock));
    const std::vector<double> taps = LowPassTaps(2000.0, 48000, c.nTaps);
    // One keeps every sample and the other decimates, on the same blocks. Step() is left out of
    // the comparison because it spans nDecim input samples in one and a single sample in the
    // other.
    CFmDiscriminator all, kept;
    all.Configure(48000, 1900.0, taps, 1);
    kept.Configure(48000, 1900.0, taps, c.nDecim);
    std::vector<double> re, im, keptRe, keptIm;
    for (size_t i = 0; i < x.size(); i += c.nBlock) {
      const int32_t n = static_cast<int32_t>(std::min<size_t>(c.nBlock, x.size() - i));
      const int32_t nAll = all.Process(x.data() + i, n);
      re.insert(re.end(), all.Re(), all.Re() + nAll);
      im.insert(im.end(), all.Im(), all.Im() + nAll);
      const int32_t nKept = kept.Process(x.data() + i, n);
      keptRe.insert(keptRe.end(), kept.Re(), kept.Re() + nKept);
      keptIm.insert(keptIm.end(), kept.Im(), kept.Im() + nKept);
    }
    const size_t D = static_cast<size_t>(c.nDecim);
    ASSERT_EQ(keptRe.size(), x.size() / D);
    for (size_t k = 0; k < keptRe.size(); ++k) {
      // The last sample of each group is the one kept: with a decimation of 9, outputs 0 and 1 are
      // inputs 8 and 17.
      ASSERT_EQ(keptRe[k], re[D * k + D - 1]) << k;
      ASSERT_EQ(keptIm[k], im[D * k + D - 1]) << k;
    }
  }
}

TEST(FmDiscriminator, ItsArctangentIsTheLibrarysToWithinFortyNanoradians) {
  EXPECT_EQ(FastAtan2(0.0, 0.0), 0.0);
  for (int i = 0; i < 3600; ++i) {
    // Tenths of a degree, shifted to miss the axes and to stop short of pi, where a tiny error
    // could flip the sign and differ by a whole turn.
    const double a = -M_PI + 2 * M_PI * i / 3600.0 + 1e-4;
    for (double r : {1e-9, 1.0, 1e6}) {
      const double y = r * std::sin(a), x = r * std::cos(a);
      ASSERT_NEAR(FastAtan2(y, x), std::atan2(y, x), 4e-8) << "angle " << a << " radius " << r;
    }
  }
  for (double y : {-1.0, 0.0, 1.0}) {
    for (double x : {-1.0, 0.0, 1.0}) {
      if (x == 0.0 && y == 0.0) continue;
      EXPECT_NEAR(FastAtan2(y, x), std::atan2(y, x), 4e-8) << y << " " << x;
    }
  }
}

// The block form gives FastAtan2's very bits: on the axes, signed zeros,
// equal magnitudes (where the fold switches), subnormals and wide ranges.
TEST(FmDiscriminator, ItsBlockArctangentHasEveryBitOfTheOneAtATime) {
  std::vector<double> y, x;
  const double special[] = {0.0, -0.0, 1.0, -1.0, 3.5, -3.5, 1e-310, -1e-310, 1e300, -1e300};
  for (double a : special)
    for (double b : special) y.push_back(a), x.push_back(b);
  std::mt19937_64 gen(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::uniform_int_distribution<int> e(-60, 60);
  for (int i = 0; i < 20000; ++i) {
    y.push_back(std::ldexp(u(gen), e(gen)));
    // Every third pair has x = -y, which puts it exactly on a diagonal.
    x.push_back(i % 3 ? std::ldexp(u(gen), e(gen)) : -y.back());
  }
  y.push_back(0.5);  // a length that is not a multiple of the SIMD width
  x.push_back(-2.0);
  std::vector<double> got(y.size());
  FastAtan2Block(y.data(), x.data(), got.data(), y.size());
  for (size_t i = 0; i < y.size(); ++i) {
    const double want = FastAtan2(y[i], x[i]);
    // Compares bytes because == would take 0.0 and -0.0 as equal.
    ASSERT_EQ(std::memcmp(&got[i], &want, sizeof want), 0) << y[i] << " " << x[i] << ": " << got[i] << " " << want;
  }
}

TEST(FmDiscriminator, SamplesThatAreNotNumbersAreSilence) {
  CFmDiscriminator d;
  d.Configure(11025, 1900.0, LowPassTaps(1500.0, 11025, 33));
  std::vector<double> x = Tone(2100, 3000, 11025);
  for (int i = 1000; i < 1100; ++i) x[static_cast<size_t>(i)] = std::numeric_limits<double>::quiet_NaN();
  x[1200] = -std::numeric_limits<double>::infinity();
  const int32_t n = d.Process(x.data(), 3000);
  for (int32_t i = 0; i < n; ++i) ASSERT_TRUE(std::isfinite(d.Step()[i]) && std::isfinite(d.Re()[i])) << i;
  // By 1300 the last bad sample, at 1200, is further back than the 33 taps reach, so the frequency
  // must be exact again.
  for (int32_t i = 1300; i < n; ++i) ASSERT_NEAR(1900.0 + d.Step()[i] * 11025 / (2 * M_PI), 2100.0, 0.5) << i;
}

}  // namespace
