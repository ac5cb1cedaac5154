// The block kernel against the shifting delay-line loop it replaces: every
// output must have the same bits, on every instruction-set path.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "kernels/FirFilter.h"

namespace {

// The reference: shift the delay line by one, put the sample in front, sum
// from k = 0 upward.
struct CShiftingFir {
  explicit CShiftingFir(std::vector<double> taps) : b(std::move(taps)), x(b.size(), 0.0) {}
  double Step(double s) {
    for (size_t k = x.size() - 1; k >= 1; --k) x[k] = x[k - 1];
    x[0] = s;
    double acc = b[0] * x[0];
    for (size_t k = 1; k < b.size(); ++k) acc = acc + b[k] * x[k];
    return acc;
  }
  std::vector<double> b, x;
};

// Values over several magnitudes, so that the order of the additions shows
// in the low bits.
std::vector<double> Noise(size_t n, uint64_t seed) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::uniform_int_distribution<int> e(-8, 8);
  std::vector<double> v(n);
  for (auto& d : v) d = std::ldexp(u(gen), e(gen));
  return v;
}

std::vector<EFirPath> Paths() {
  std::vector<EFirPath> v;
  for (EFirPath p : {EFirPath::Plain, EFirPath::Avx2, EFirPath::Avx512, EFirPath::Auto})
    if (FirPathAvailable(p)) v.push_back(p);
  return v;
}

::testing::AssertionResult SameBits(const std::vector<double>& want, const std::vector<double>& got) {
  if (want.size() != got.size()) return ::testing::AssertionFailure() << "sizes " << want.size() << " " << got.size();
  for (size_t i = 0; i < want.size(); ++i)
    if (std::bit_cast<uint64_t>(want[i]) != std::bit_cast<uint64_t>(got[i]))
      return ::testing::AssertionFailure() << "i = " << i << ": " << want[i] << " vs " << got[i];
  return ::testing::AssertionSuccess();
}

TEST(FirKernel, BlockMatchesShiftingLoopOverSizesAndLengths) {
  std::vector<int> taps;
  for (int n = 1; n <= 17; ++n) taps.push_back(n);
  for (int n : {31, 32, 33, 63, 64, 100, 127, 128}) taps.push_back(n);
  std::vector<int> lengths;
  for (int n = 0; n <= 40; ++n) lengths.push_back(n);
  for (int n : {63, 64, 65, 511, 512, 513}) lengths.push_back(n);

  for (EFirPath path : Paths()) {
    for (int nTaps : taps) {
      const auto b = Noise(static_cast<size_t>(nTaps), 1000u + static_cast<uint64_t>(nTaps));
      for (int nLen : lengths) {
        const auto hist = Noise(static_cast<size_t>(nTaps - 1 + nLen), 77u * static_cast<uint64_t>(nLen) + 5u);
        // Prime the reference with the older samples, then filter the new ones.
        CShiftingFir ref(b);
        for (int j = 0; j < nTaps - 1; ++j) ref.Step(hist[static_cast<size_t>(j)]);
        std::vector<double> want(static_cast<size_t>(nLen)), got(static_cast<size_t>(nLen), -1.0);
        for (int i = 0; i < nLen; ++i)
          want[static_cast<size_t>(i)] = ref.Step(hist[static_cast<size_t>(nTaps - 1 + i)]);
        FirFilterBlock(b.data(), nTaps, hist.data(), got.data(), nLen, path);
        ASSERT_TRUE(SameBits(want, got)) << FirPathName(path) << " taps " << nTaps << " length " << nLen;
      }
    }
  }
}

// The comparison above can tell the orders apart: summing the same products
// from the top down changes some bits of this data.
TEST(FirKernel, TestDataIsSensitiveToTheSummationOrder) {
  const int nTaps = 32, nLen = 64;
  const auto b = Noise(nTaps, 1032);
  const auto hist = Noise(nTaps - 1 + nLen, 9);
  std::vector<double> fwd(nLen), rev(nLen);
  FirFilterBlock(b.data(), nTaps, hist.data(), fwd.data(), nLen, EFirPath::Plain);
  for (int i = 0; i < nLen; ++i) {
    double acc = b[nTaps - 1] * hist[static_cast<size_t>(i)];
    for (int k = nTaps - 2; k >= 0; --k)
      acc = acc + b[static_cast<size_t>(k)] * hist[static_cast<size_t>(nTaps - 1 + i - k)];
    rev[static_cast<size_t>(i)] = acc;
  }
  EXPECT_FALSE(SameBits(fwd, rev));
}

// The filter object cut into records of any size gives the bits of one
// continuous shifting loop, and leaves its delay line as that loop would.
TEST(FirKernel, FilterAcrossRecordsMatchesOneContinuousLoop) {
  for (EFirPath path : Paths()) {
    for (int nTaps : {8, 32, 128, 5}) {
      CFirFilter fir;
      fir.SetLength(nTaps);
      const auto b = Noise(static_cast<size_t>(nTaps), 42u + static_cast<uint64_t>(nTaps));
      std::copy(b.begin(), b.end(), fir.m_dCoef);
      CShiftingFir ref(b);
      const auto in = Noise(3000, 3);
      std::vector<double> want(in.size()), got(in.size());
      for (size_t i = 0; i < in.size(); ++i) want[i] = ref.Step(in[i]);
      std::mt19937 gen(nTaps);
      std::uniform_int_distribution<int> cut(0, 300);
      size_t pos = 0;
      while (pos < in.size()) {
        const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(cut(gen)), in.size() - pos));
        fir.Filter(in.data() + pos, got.data() + pos, n, path);
        pos += static_cast<size_t>(n);
      }
      ASSERT_TRUE(SameBits(want, got)) << FirPathName(path) << " taps " << nTaps;
      for (int k = 0; k < nTaps; ++k) EXPECT_EQ(fir.m_dDelay[k], ref.x[static_cast<size_t>(k)]) << "k = " << k;
      for (int k = nTaps; k < CFirFilter::kMaxTaps; ++k) EXPECT_EQ(fir.m_dDelay[k], 0.0) << "k = " << k;
    }
  }
}

TEST(FirKernel, ResetClearsCoefficientsAndDelayLine) {
  CFirFilter fir;
  fir.SetLength(8);
  fir.m_dCoef[0] = 1.0;
  double in[3] = {1.0, 2.0, 3.0}, out[3];
  fir.Filter(in, out, 3);
  EXPECT_EQ(fir.m_dDelay[0], 3.0);
  fir.Reset();
  for (int k = 0; k < CFirFilter::kMaxTaps; ++k) {
    EXPECT_EQ(fir.m_dCoef[k], 0.0);
    EXPECT_EQ(fir.m_dDelay[k], 0.0);
  }
}

TEST(FirKernel, NoTapsGiveSilenceAndTheBestPathIsAvailable) {
  double hist[4] = {1, 2, 3, 4}, out[4] = {9, 9, 9, 9};
  FirFilterBlock(nullptr, 0, hist, out, 4);
  for (double d : out) EXPECT_EQ(d, 0.0);
  EXPECT_TRUE(FirPathAvailable(FirBestPath()));
  EXPECT_NE(FirBestPath(), EFirPath::Auto);
}

}  // namespace
