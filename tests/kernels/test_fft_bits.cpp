// The fast transform against the one-at-a-time transform it replaced, kept
// here as the reference: every output bit must be the same, on every
// butterfly path the processor has, over sizes and kinds of input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "kernels/Complex.h"
#include "kernels/FFT.h"

namespace {

// The transform as it was: CComplex elements, swaps for the bit reversal and
// the twiddle carried along by u = u * w within each stage.
std::vector<double> ReferenceFFT(const std::vector<double>& s) {
  const int n = static_cast<int>(s.size());
  // M stays the base-2 logarithm of N while N is halved down to the sample count: 700 samples give
  // N = 512 and M = 9.
  int N = 1024, M = 10;
  if (n < 1024) {
    do {
      --M;
      N /= 2;
    } while (N > n);
  }
  std::vector<CComplex> x(static_cast<size_t>(N));
  for (int i = 0; i < N; ++i) x[static_cast<size_t>(i)] = CComplex(s[static_cast<size_t>(i)], 0.0);
  // j counts in bit-reversed order: one is added at the top bit and the carry runs downward. For N
  // = 8 it goes 0, 4, 2, 6, 1, 5, 3, 7. Swapping only where i < j exchanges each pair once;
  // without the test a second swap would undo the first. The check for k = 0 ends the carry after
  // the last index, when all bits of j are set.
  for (int i = 0, j = 0; i < N; ++i) {
    if (i < j) std::swap(x[static_cast<size_t>(i)], x[static_cast<size_t>(j)]);
    int k = N / 2;
    while (k != 0 && j >= k) {
      j -= k;
      k /= 2;
    }
    j += k;
  }
  const double pi = 4.0 * std::atan(1.0);
  for (int L = 1; L <= M; ++L) {
    const int le = 1 << L, le2 = le / 2;
    // The twiddle is built up by repeated multiplication, so its rounding errors accumulate from
    // one j to the next. Computing each one directly from a cosine and a sine would be closer to
    // the true value but would change low bits, and this reference is compared bit for bit.
    CComplex u(1.0, 0.0);
    const CComplex w(std::cos(pi / le2), -std::sin(pi / le2));
    for (int j = 0; j < le2; ++j) {
      for (int i = j; i < N; i += le) {
        const int ip = i + le2;
        const CComplex t = x[static_cast<size_t>(ip)] * u;
        // The lower element is written first because both results need the old value of the upper
        // one.
        x[static_cast<size_t>(ip)] = x[static_cast<size_t>(i)] - t;
        x[static_cast<size_t>(i)] = x[static_cast<size_t>(i)] + t;
      }
      u = u * w;
    }
  }
  std::vector<double> m(static_cast<size_t>(N / 2));
  for (int i = 0; i < N / 2; ++i) m[static_cast<size_t>(i)] = x[static_cast<size_t>(i)].Magnitude();
  return m;
}

// Comparing bits tells -0.0 from 0.0, which == treats as equal.
uint64_t Bits(double d) {
  uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  return u;
}

std::string PathName(EFFTPath e) {
  switch (e) {
    case EFFTPath::Plain:
      return "plain";
    case EFFTPath::SSE2:
      return "SSE2";
    case EFFTPath::AVX2:
      return "AVX2";
  }
  return "?";
}

// Kinds of input: each a function of the random generator and the index.
using Source = double (*)(std::mt19937_64&, int);
// Each kind strains the arithmetic differently. The wide range spreads exponents over 600 binades,
// so a changed order of additions shows in the low bits. Values scaled by 1e-310 are subnormal and
// would vanish if a path flushed them to zero. At 2^1000 a sum of 1024 samples stays within
// 2^1010, which is finite, though the squares of such values are not.
const std::pair<const char*, Source> kSources[] = {
    {"uniform", [](std::mt19937_64& g, int) { return std::uniform_real_distribution<double>(-1.0, 1.0)(g); }},
    {"wide range",
     [](std::mt19937_64& g, int) {
       return std::ldexp(std::uniform_real_distribution<double>(-1.0, 1.0)(g),
                         std::uniform_int_distribution<int>(-300, 300)(g));
     }},
    {"tiny", [](std::mt19937_64& g, int) { return std::uniform_real_distribution<double>(-1.0, 1.0)(g) * 1e-310; }},
    {"integers and signed zeros",
     [](std::mt19937_64& g, int i) {
       return i % 3 == 0 ? (i % 2 ? -0.0 : 0.0) : std::uniform_int_distribution<int>(-32768, 32767)(g) / 32768.0;
     }},
    {"a tone", [](std::mt19937_64&, int i) { return 0.9 * std::sin(0.31 * i); }},
    // Large, but with sums that stay finite.
    {"up to 2^1000",
     [](std::mt19937_64& g, int) { return std::ldexp(std::uniform_real_distribution<double>(-1.0, 1.0)(g), 1000); }},
};

// The path is a setting that outlives a test, so the fixture notes it before the body runs and
// puts it back in TearDown, which also runs after a failed ASSERT.
class FFTPaths : public ::testing::Test {
 protected:
  void TearDown() override { FFTSetPath(m_ePath); }
  EFFTPath m_ePath = FFTGetPath();
};

TEST_F(FFTPaths, EveryBitAsTheOneAtATimeTransform) {
  std::vector<EFFTPath> paths;
  // Setting a path doubles as the question whether the processor has it; those refused are left
  // out.
  for (EFFTPath e : {EFFTPath::Plain, EFFTPath::SSE2, EFFTPath::AVX2})
    if (FFTSetPath(e)) paths.push_back(e);
  ASSERT_FALSE(paths.empty());
  std::mt19937_64 gen(20261220);
  for (int n : {2, 3, 4, 5, 8, 15, 16, 31, 32, 64, 100, 128, 256, 511, 512, 700, 1023, 1024, 1500, 5000})
    for (const auto& [pszKind, source] : kSources)
      for (int nTrial = 0; nTrial < 3; ++nTrial) {
        std::vector<double> x(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) x[static_cast<size_t>(i)] = source(gen, i);
        const std::vector<double> want = ReferenceFFT(x);
        CDspRecordRef in, out;
        in.NewRecord();
        in->Allocate(n, dspDOUBLE);
        in->m_nCount = n;
        std::memcpy(in->Doubles(), x.data(), sizeof(double) * x.size());
        out.NewRecord();
        out->Allocate(512, dspDOUBLE);
        for (EFFTPath e : paths) {
          ASSERT_TRUE(FFTSetPath(e));
          ASSERT_TRUE(FFT(*in.Get(), out));
          ASSERT_EQ(out->m_nCount, static_cast<int32_t>(want.size()));
          for (size_t k = 0; k < want.size(); ++k)
            ASSERT_EQ(Bits(out->Doubles()[k]), Bits(want[k]))
                << PathName(e) << ", n = " << n << ", " << pszKind << ", bin " << k << ": " << out->Doubles()[k]
                << " for " << want[k];
        }
      }
}

TEST_F(FFTPaths, InfinitiesAndNaNsWhereTheReferenceHasThem) {
  std::vector<double> withBoth(256, 0.25);
  withBoth[3] = std::numeric_limits<double>::infinity();
  withBoth[77] = std::numeric_limits<double>::quiet_NaN();
  // Finite samples whose sums overflow in the first stages.
  std::vector<double> overflowing(1024);
  // The samples lie between 1.1 and 1.9 times 2^1022. Two of them add to at most 3.8 times 2^1022,
  // still below 2^1024, but four add to at least 4.4 times 2^1022 and overflow.
  for (size_t i = 0; i < overflowing.size(); ++i) overflowing[i] = std::ldexp(1.5 + 0.4 * std::sin(0.1 * i), 1022);
  for (const std::vector<double>& x : {withBoth, overflowing}) {
    const std::vector<double> want = ReferenceFFT(x);
    // Makes sure the input really drives the reference out of the finite range; otherwise the loop
    // below would compare ordinary numbers only.
    ASSERT_TRUE(std::isinf(want[0]) || std::isnan(want[0]));
    CDspRecordRef in, out;
    in.NewRecord();
    in->Allocate(static_cast<int32_t>(x.size()), dspDOUBLE);
    in->m_nCount = static_cast<int32_t>(x.size());
    std::memcpy(in->Doubles(), x.data(), sizeof(double) * x.size());
    out.NewRecord();
    out->Allocate(512, dspDOUBLE);
    for (EFFTPath e : {EFFTPath::Plain, EFFTPath::SSE2, EFFTPath::AVX2}) {
      if (!FFTSetPath(e)) continue;
      ASSERT_TRUE(FFT(*in.Get(), out));
      for (size_t k = 0; k < want.size(); ++k) {
        // A NaN's payload is not part of the result.
        if (std::isnan(want[k]))
          EXPECT_TRUE(std::isnan(out->Doubles()[k])) << PathName(e) << " " << x.size() << " " << k;
        else
          EXPECT_EQ(Bits(out->Doubles()[k]), Bits(want[k])) << PathName(e) << " " << x.size() << " " << k;
      }
    }
  }
}

TEST_F(FFTPaths, UnsupportedPathIsRefused) {
  // Plain is set first so that the path is known when AVX2 is refused: a refusal must leave the
  // current path in place.
  EXPECT_TRUE(FFTSetPath(EFFTPath::Plain));
  EXPECT_EQ(FFTGetPath(), EFFTPath::Plain);
  if (!__builtin_cpu_supports("avx2")) {
    EXPECT_FALSE(FFTSetPath(EFFTPath::AVX2));
    EXPECT_EQ(FFTGetPath(), EFFTPath::Plain);
  }
}

}  // namespace
