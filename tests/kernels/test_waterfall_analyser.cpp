// The waterfall's kernel: FFTW behind our wrapper against a plain DFT, and
// the analyser's bins, dBFS levels, resolution, averaging and peak hold.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "kernels/RealFFT.h"
#include "kernels/WaterfallAnalyser.h"

namespace {

constexpr double kPi = std::numbers::pi;

// The powers are checked against a direct sum of the DFT's definition. For real input the bins
// above n / 2 mirror those below, so n / 2 + 1 values describe the spectrum: 65 of them at n =
// 128.
TEST(RealFFT, PowersMatchAPlainDFTForEverySmallSize) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int n = 2; n <= 128; n *= 2) {
    CRealFFT fft;
    ASSERT_TRUE(fft.SetSize(n));
    std::vector<double> x(static_cast<size_t>(n));
    for (double& v : x) v = u(rng);
    std::copy(x.begin(), x.end(), fft.Input());
    std::vector<double> p(static_cast<size_t>(n / 2 + 1));
    fft.PowerSpectrum(p.data());
    for (int k = 0; k <= n / 2; ++k) {
      std::complex<double> s;
      for (int i = 0; i < n; ++i) s += x[static_cast<size_t>(i)] * std::polar(1.0, -2.0 * kPi * k * i / n);
      // The powers are unscaled squared magnitudes: eight samples of 1.0 would give 64 in bin 0.
      // The tolerance grows with n because more terms are rounded.
      EXPECT_NEAR(p[static_cast<size_t>(k)], std::norm(s), 1e-9 * n) << "n = " << n << " k = " << k;
    }
    // The input is read, not spoilt.
    for (int i = 0; i < n; ++i) EXPECT_EQ(fft.Input()[i], x[static_cast<size_t>(i)]);
  }
}

// A refused size leaves the object as it was: no size and a null input before the first success,
// size 16 after it. 1 << 17 is a power of two and still refused, so there is an upper limit as
// well.
TEST(RealFFT, RefusesSizesThatAreNotPowersOfTwo) {
  CRealFFT fft;
  for (int n : {0, 1, 3, 1000, -8, 1 << 17}) EXPECT_FALSE(fft.SetSize(n)) << n;
  EXPECT_EQ(fft.GetSize(), 0);
  EXPECT_EQ(fft.Input(), nullptr);
  ASSERT_TRUE(fft.SetSize(16));
  EXPECT_FALSE(fft.SetSize(12));
  EXPECT_EQ(fft.GetSize(), 16);
}

// Feeds a whole signal; returns the spectra made.
int FeedAll(CWaterfallAnalyser& a, const std::vector<double>& x) {
  int nSpectra = 0;
  const double* p = x.data();
  int32_t n = static_cast<int32_t>(x.size());
  while (n > 0) {
    // Feed may take fewer samples than it is offered and returns how many it took; the rest is
    // offered again. It must take at least one for the loop to end.
    const int32_t nUsed = a.Feed(p, n);
    p += nUsed;
    n -= nUsed;
    nSpectra += a.HasNewSpectrum();
  }
  return nSpectra;
}

std::vector<double> Sine(double dAmplitude, double dHz, double dRate, int n, double dPhase = 0.3) {
  std::vector<double> x(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) x[static_cast<size_t>(i)] = dAmplitude * std::sin(2.0 * kPi * dHz * i / dRate + dPhase);
  return x;
}

int PeakBin(const std::vector<double>& v) {
  // A tie goes to the lowest bin because the comparison is strict. The vector must not be empty,
  // since 0 would then be no valid index.
  int k = 0;
  for (int i = 1; i < static_cast<int>(v.size()); ++i)
    if (v[static_cast<size_t>(i)] > v[static_cast<size_t>(k)]) k = i;
  return k;
}

struct CSineCase {
  int32_t nSize;
  int32_t nWindow;
  double dRate;
};

class WaterfallSine : public ::testing::TestWithParam<CSineCase> {};

TEST_P(WaterfallSine, PeakBinAndDbfsLevel) {
  const CSineCase c = GetParam();
  CWaterfallAnalyser a;
  ASSERT_TRUE(a.Configure(c.nSize, c.nWindow, c.dRate));
  // 35 for 256 points and 2051 for 16384, about a quarter of the way to the Nyquist bin, so the
  // window's main lobe is not cut off at either end.
  const int k0 = c.nSize / 8 + 3;
  // On a bin: a full-scale sine reads 0 dBFS, one of 0.1 reads -20 dBFS.
  for (double dAmp : {1.0, 0.1}) {
    // Spectra overlap, so without the Reset the next window would still hold samples of the
    // previous tone and the count below would not be 1.
    a.Reset();
    ASSERT_EQ(FeedAll(a, Sine(dAmp, k0 * a.GetBinWidth(), c.dRate, c.nSize)), 1);
    EXPECT_EQ(PeakBin(a.GetLevels()), k0);
    EXPECT_NEAR(a.GetLevels()[static_cast<size_t>(k0)], 20.0 * std::log10(dAmp), 1e-6);
    // The power is the squared amplitude: 0.1 gives 0.01, and 10 log10 of that is the -20 dB of
    // the level.
    EXPECT_NEAR(a.GetPower()[static_cast<size_t>(k0)], dAmp * dAmp, 1e-9);
  }
  // Between bins the level falls by no more than the window's scalloping
  // loss (1.42 dB Hann, 0.83 dB Blackman-Harris at half a bin).
  const double dLoss = c.nWindow == kWaterfallHann ? 1.43 : 0.84;
  for (double dOff : {0.25, 0.5}) {
    a.Reset();
    FeedAll(a, Sine(1.0, (k0 + dOff) * a.GetBinWidth(), c.dRate, c.nSize));
    const int k = PeakBin(a.GetLevels());
    // Half a bin off, k0 and k0 + 1 are equally near the tone and tiny differences pick the
    // winner. A quarter of a bin off, k0 must win.
    EXPECT_TRUE(k == k0 || (dOff == 0.5 && k == k0 + 1)) << k;
    EXPECT_LE(a.GetLevels()[static_cast<size_t>(k)], 1e-9);
    EXPECT_GE(a.GetLevels()[static_cast<size_t>(k)], -dLoss) << "offset " << dOff;
  }
}

std::vector<CSineCase> SineCases() {
  std::vector<CSineCase> v;
  const double rates[] = {11025.0, 48000.0, 8000.0};
  // The counter runs on across both loops, so the three rates rotate against the two windows: 256
  // Hann gets 11025, 256 Blackman-Harris 48000, 512 Hann 8000, 512 Blackman-Harris 11025. Both
  // windows thus meet all three rates.
  int i = 0;
  for (int32_t n = 256; n <= 16384; n *= 2)
    for (int32_t w : {kWaterfallHann, kWaterfallBlackmanHarris}) v.push_back({n, w, rates[i++ % 3]});
  return v;
}

INSTANTIATE_TEST_SUITE_P(SizesAndWindows, WaterfallSine, ::testing::ValuesIn(SineCases()),
                         [](const auto& info) {
                           // Test names must be unique and made of letters, digits and
                           // underscores, hence the rate as an integer: 256_Hann_11025.
                           return std::to_string(info.param.nSize) +
                                  (info.param.nWindow == kWaterfallHann ? "_Hann" : "_BlackmanHarris") + "_" +
                                  std::to_string(static_cast<int>(info.param.dRate));
                         });

TEST(WaterfallAnalyser, ConstantReadsItsValueInBinZero) {
  CWaterfallAnalyser a;
  ASSERT_TRUE(a.Configure(1024, kWaterfallBlackmanHarris, 11025.0));
  // A sine shares its amplitude between two mirrored bins, a constant puts all of it into bin 0.
  // With the sine's scale -0.5 would read 0 dBFS there instead of -6.02. The sign is lost in the
  // power.
  FeedAll(a, std::vector<double>(1024, -0.5));
  EXPECT_NEAR(a.GetLevels()[0], 20.0 * std::log10(0.5), 1e-9);
}

TEST(WaterfallAnalyser, TwoTonesThirtyHertzApartAreResolvedAt8192Points) {
  for (int32_t w : {kWaterfallHann, kWaterfallBlackmanHarris}) {
    CWaterfallAnalyser a;
    ASSERT_TRUE(a.Configure(8192, w, 11025.0));
    std::vector<double> x = Sine(0.5, 1500.0, 11025.0, 8192);
    const std::vector<double> y = Sine(0.5, 1530.0, 11025.0, 8192, 1.1);
    for (size_t i = 0; i < x.size(); ++i) x[i] += y[i];
    ASSERT_EQ(FeedAll(a, x), 1);
    const auto& L = a.GetLevels();
    // A bin is 11025 / 8192 = 1.346 Hz wide, so the tones lie at 1114.56 and 1136.85 and round to
    // bins 1115 and 1137, 22 bins apart.
    const int k1 = static_cast<int>(std::lround(1500.0 / a.GetBinWidth()));
    const int k2 = static_cast<int>(std::lround(1530.0 / a.GetBinWidth()));
    // Each tone is a local peak near -6 dBFS with a deep valley between.
    double dValley = 0.0;
    // Three bins on either side are left out to get off the peaks. The result is the lowest level
    // in between, not the highest.
    for (int k = k1 + 3; k <= k2 - 3; ++k) dValley = std::min(dValley, L[static_cast<size_t>(k)]);
    for (int k : {k1, k2}) {
      double dBest = -1e9;
      // Neither tone sits on a bin, so the highest level is looked for within two bins of the
      // rounded position. The 1.5 dB allowed below covers the scalloping loss.
      for (int j = k - 2; j <= k + 2; ++j) dBest = std::max(dBest, L[static_cast<size_t>(j)]);
      EXPECT_NEAR(dBest, -6.02, 1.5) << "window " << w << " bin " << k;
      EXPECT_LT(dValley, dBest - 40.0) << "window " << w;
    }
  }
}

// var / mean^2 of the power over the bins (1 for a single spectrum of white noise).
double NormalisedVariance(const std::vector<double>& p) {
  double s = 0.0, s2 = 0.0;
  // The first and last bin are left out: their values are purely real for real input and scatter
  // differently from the rest. More than two bins are needed, or the divisor is not positive.
  const size_t n = p.size() - 2;
  for (size_t k = 1; k + 1 < p.size(); ++k) s += p[k], s2 += p[k] * p[k];
  const double m = s / n;
  return (s2 / n - m * m) / (m * m);
}

TEST(WaterfallAnalyser, AveragingLowersTheNoiseVarianceByTheExpectedFactor) {
  constexpr int32_t N = 4096;
  constexpr int32_t K = 16;
  // Spectra overlapping by half are not independent: the average of K of
  // them has var = (1/K)(1 + 2 rho (K-1)/K) with rho the squared overlap
  // correlation of the window.
  std::vector<double> w(N);
  MakeWaterfallWindow(kWaterfallHann, N, w.data());
  double dCross = 0.0, dEnergy = 0.0;
  for (int i = 0; i < N; ++i) dEnergy += w[static_cast<size_t>(i)] * w[static_cast<size_t>(i)];
  for (int i = 0; i < N / 2; ++i) dCross += w[static_cast<size_t>(i)] * w[static_cast<size_t>(i + N / 2)];
  // For a Hann window the overlap correlation is about 1/6, so rho is about 1/36 and the expected
  // factor is 16 / (1 + 2/36 * 15/16), about 15.2 instead of 16.
  const double rho = (dCross / dEnergy) * (dCross / dEnergy);
  const double dExpected = K / (1.0 + 2.0 * rho * (K - 1) / K);

  std::mt19937 rng(42);
  std::normal_distribution<double> g(0.0, 0.1);
  auto Measure = [&](int32_t nAverage) {
    CWaterfallAnalyser a;
    a.Configure(N, kWaterfallHann, 11025.0);
    a.SetAveraging(nAverage);
    const int nSpan = std::max(nAverage, 1);
    double dSum = 0.0;
    const int nSnapshots = 6;
    // One chunk is half a window. The first fills only half of it and makes no spectrum; later
    // ones make one each.
    std::vector<double> chunk(N / 2);
    // Every nSpan spectra the average is over fresh noise.
    for (int s = 0, nMade = 0; s < nSnapshots;) {
      for (double& v : chunk) v = g(rng);
      nMade += FeedAll(a, chunk);
      // With 16 averaged spectra the snapshots fall on spectrum 17, 33, 49 and so on, so no two
      // averages share a spectrum. Without averaging they fall on spectrum 2, 3, 4 and so on.
      if (nMade >= nSpan + 1 && (nMade - 1) % nSpan == 0) {
        dSum += NormalisedVariance(a.GetPower());
        ++s;
      }
    }
    return dSum / nSnapshots;
  };
  const double dSingle = Measure(0);
  const double dAveraged = Measure(K);
  EXPECT_NEAR(dSingle, 1.0, 0.1);
  EXPECT_NEAR(dSingle / dAveraged, dExpected, 0.15 * dExpected) << "expected " << dExpected;
}

TEST(WaterfallAnalyser, AveragingCountsAreClampedAndPeaksDecay) {
  CWaterfallAnalyser a;
  // An average over one spectrum is no average, so 1 is stored as 0.
  a.SetAveraging(1);
  EXPECT_EQ(a.GetAveraging(), 0);
  a.SetAveraging(5000);
  EXPECT_EQ(a.GetAveraging(), CWaterfallAnalyser::kMaxAveraging);
  // Averaging has to be off for what follows, or the tone's power would linger in the average and
  // the level would not drop at once.
  a.SetAveraging(0);

  ASSERT_TRUE(a.Configure(1024, kWaterfallHann, 8000.0));
  a.SetPeakHold(true);
  const int k0 = 100;
  FeedAll(a, Sine(1.0, k0 * a.GetBinWidth(), 8000.0, 1024));
  EXPECT_NEAR(a.GetPeaks()[k0], 0.0, 1e-6);
  // Two seconds of silence: the level drops at once, the peak by 10 dB/s.
  const int nSpectra = FeedAll(a, std::vector<double>(16000, 0.0));
  // The decay is counted in spectra times the hop, not in samples fed. With a hop of 512, 31
  // spectra make 1.984 s and the peak ends at -19.84 dB. The first of them still holds half the
  // tone at about -6 dB, too low to renew the peak.
  const double dSeconds = nSpectra * a.GetHop() / 8000.0;
  EXPECT_EQ(a.GetLevels()[k0], CWaterfallAnalyser::kLevelFloorDb);
  EXPECT_NEAR(a.GetPeaks()[k0], -CWaterfallAnalyser::kPeakDecayDbPerSecond * dSeconds, 1e-6);
  a.SetPeakHold(false);
  // With the hold off, one more spectrum is enough to bring the peak down to the floor instead of
  // letting it decay further.
  FeedAll(a, std::vector<double>(512, 0.0));
  EXPECT_EQ(a.GetPeaks()[k0], CWaterfallAnalyser::kLevelFloorDb);
}

// Levels are made from the powers when read, and held peaks decided from
// quick levels: both are the exact ones, bit for bit, spectrum by spectrum,
// while a tone in noise comes, goes and comes back quieter.
TEST(WaterfallAnalyser, LevelsAndHeldPeaksAreTheExactOnes) {
  CWaterfallAnalyser a;
  ASSERT_TRUE(a.Configure(256, kWaterfallHann, 11025.0));
  a.SetPeakHold(true);
  std::mt19937 rng(4);
  std::normal_distribution<double> noise(0.0, 1e-3);
  std::vector<double> peaks(static_cast<size_t>(a.GetBinCount()), CWaterfallAnalyser::kLevelFloorDb);
  const double dDecay = CWaterfallAnalyser::kPeakDecayDbPerSecond * a.GetHop() / a.GetRate();
  int nSpectra = 0;
  for (double dAmplitude : {1.0, 0.0, 0.3}) {
    std::vector<double> x = Sine(dAmplitude, 30.5 * a.GetBinWidth(), 11025.0, 2048);
    // The silent stretch gets no noise, so its powers become exactly zero and the floor is
    // reached, not merely approached.
    for (double& d : x) d += dAmplitude == 0.0 ? 0.0 : noise(rng);
    for (size_t i = 0; i < x.size();) {
      i += static_cast<size_t>(a.Feed(x.data() + i, static_cast<int32_t>(x.size() - i)));
      if (!a.HasNewSpectrum()) continue;
      ++nSpectra;
      // A copy, so that reading the levels below cannot change what is compared.
      const std::vector<double> held = a.GetPeaks();  // before the levels are read
      for (int32_t k = 0; k < a.GetBinCount(); ++k) {
        const double p = a.GetPower()[static_cast<size_t>(k)];
        const double d = p > 0.0 ? std::max(10.0 * std::log10(p), CWaterfallAnalyser::kLevelFloorDb)
                                 : CWaterfallAnalyser::kLevelFloorDb;
        double& peak = peaks[static_cast<size_t>(k)];
        // The old peak decays first, stops at the floor, and is then compared with the new level.
        // The order matters because the comparison below is exact.
        peak = std::max(d, std::max(peak - dDecay, CWaterfallAnalyser::kLevelFloorDb));
        ASSERT_EQ(a.GetLevels()[static_cast<size_t>(k)], d) << "bin " << k << ", spectrum " << nSpectra;
        ASSERT_EQ(held[static_cast<size_t>(k)], peak) << "bin " << k << ", spectrum " << nSpectra;
        EXPECT_NEAR(a.GetQuickLevels()[static_cast<size_t>(k)], d, a.GetLevelBound());
      }
    }
  }
  // Guards against passing with hardly a spectrum checked: 6144 samples with a hop of 128 make 47.
  EXPECT_GE(nSpectra, 40);
}

TEST(WaterfallAnalyser, RefusesBadSettingsAndIgnoresNonNumbers) {
  CWaterfallAnalyser a;
  ASSERT_TRUE(a.Configure(512, kWaterfallHann, 11025.0));
  // 128 and 32768 are powers of two but out of range. None of the refused calls may disturb the
  // 512 points already configured.
  EXPECT_FALSE(a.Configure(128, kWaterfallHann, 11025.0));
  EXPECT_FALSE(a.Configure(32768, kWaterfallHann, 11025.0));
  EXPECT_FALSE(a.Configure(1000, kWaterfallHann, 11025.0));
  EXPECT_FALSE(a.Configure(512, 2, 11025.0));
  EXPECT_FALSE(a.Configure(512, kWaterfallHann, 0.0));
  EXPECT_FALSE(a.Configure(512, kWaterfallHann, std::nan("")));
  EXPECT_EQ(a.GetSize(), 512);
  std::vector<double> x = Sine(1.0, 50 * a.GetBinWidth(), 11025.0, 512);
  // Every bin sums over all samples, so a single NaN let through would spoil the whole spectrum,
  // not just one bin.
  x[17] = std::nan("");
  x[18] = INFINITY;
  FeedAll(a, x);
  for (double d : a.GetLevels()) ASSERT_TRUE(std::isfinite(d));
  EXPECT_EQ(PeakBin(a.GetLevels()), 50);
}

}  // namespace
