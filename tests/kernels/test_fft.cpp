/*
 * Checks the magnitude transform FFT against a sum taken straight from the definition, against
 * small cases worked by hand and against sines that fall on one bin. Samples wraps values in an
 * input record and Output makes a marked record to receive the result; FFT writes N/2 magnitudes
 * there and sets the count, N following from the number of samples. Other tests cover what FFT
 * refuses and leaves untouched, and the arithmetic and archiving of CComplex.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "framework/Archive.h"
#include "kernels/Complex.h"
#include "kernels/FFT.h"

namespace {

CDspRecordRef Samples(const std::vector<double>& v) {
  CDspRecordRef r;
  r.NewRecord();
  r->Allocate(static_cast<int32_t>(v.size()), dspDOUBLE);
  r->m_nCount = static_cast<int32_t>(v.size());
  for (size_t i = 0; i < v.size(); ++i) r->Doubles()[i] = v[i];
  return r;
}

CDspRecordRef Output(int32_t nSize = 512) {
  CDspRecordRef r;
  r.NewRecord();
  r->Allocate(nSize, dspDOUBLE);
  r->m_nCount = 0;
  // A magnitude cannot be negative, so an element still at -7 was not written.
  for (int32_t i = 0; i < nSize; ++i) r->Doubles()[i] = -7.0;
  return r;
}

// The transform straight from its definition, for the first N samples.
std::vector<double> DftMagnitudes(const std::vector<double>& x, int N) {
  const double pi = 4.0 * std::atan(1.0);
  std::vector<double> m(static_cast<size_t>(N / 2));
  for (int k = 0; k < N / 2; ++k) {
    std::complex<double> s = 0.0;
    for (int n = 0; n < N; ++n) s += x[static_cast<size_t>(n)] * std::polar(1.0, -2.0 * pi * k * n / N);
    m[static_cast<size_t>(k)] = std::abs(s);
  }
  return m;
}

// The largest power of two not above n, capped at 1024: 1000 gives 512, 1025 and 5000 both give
// 1024.
int ExpectedPoints(int n) {
  int N = 1;
  while (N * 2 <= n && N < 1024) N *= 2;
  return N;
}

TEST(Complex, ArithmeticAndArchive) {
  const CComplex a(3.0, -4.0), b(0.5, 2.0);
  EXPECT_EQ(CComplex().m_dReal, 0.0);
  EXPECT_EQ(CComplex(2.5).m_dImag, 0.0);
  CComplex c = a + b;
  EXPECT_EQ(c.m_dReal, 3.5);
  EXPECT_EQ(c.m_dImag, -2.0);
  c = a - b;
  EXPECT_EQ(c.m_dReal, 2.5);
  EXPECT_EQ(c.m_dImag, -6.0);
  c = a * b;  // (1.5 + 8, 6 - 2)
  EXPECT_EQ(c.m_dReal, 9.5);
  EXPECT_EQ(c.m_dImag, 4.0);
  // Traced through: a * b is (9.5, 4), less b is (9, 2), plus (1, 1) is (10, 3).
  c = a;
  c *= b;
  c -= b;
  c += CComplex(1.0, 1.0);
  EXPECT_EQ(c.m_dReal, 10.0);
  EXPECT_EQ(c.m_dImag, 3.0);
  EXPECT_EQ((-a).m_dReal, -3.0);
  EXPECT_EQ(a.Magnitude(), 5.0);
  EXPECT_DOUBLE_EQ(CComplex(0.0, 1.0).Phase(), 2.0 * std::atan(1.0));
  c = 7.0;
  EXPECT_EQ(c.m_dImag, 0.0);

  CArchive st;
  CComplex(1.25, -0.5).Serialize(st);
  ASSERT_EQ(st.Buffer().size(), 16u);
  // Real part first, as a little-endian IEEE double (1.25 = 0x3FF4000000000000).
  EXPECT_EQ(st.Buffer()[7], 0x3F);
  EXPECT_EQ(st.Buffer()[6], 0xF4);
  CArchive ld(st.Buffer());
  CComplex d;
  d.Serialize(ld);
  EXPECT_FALSE(ld.Failed());
  EXPECT_EQ(d.m_dReal, 1.25);
  EXPECT_EQ(d.m_dImag, -0.5);
}

TEST(FFT, AgreesWithThePlainTransformOverSizes) {
  std::mt19937 gen(11);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int n : {2,   3,   4,   5,   7,   8,   9,   15,   16,   17,   31,   32,   64,
                100, 128, 255, 256, 511, 512, 513, 1000, 1023, 1024, 1025, 2048, 5000}) {
    std::vector<double> x(static_cast<size_t>(n));
    for (auto& v : x) v = u(gen);
    // A fresh output for each size, so that the marker beyond N/2 is not overwritten by a longer
    // transform before it.
    CDspRecordRef in = Samples(x), out = Output();
    ASSERT_TRUE(FFT(*in.Get(), out)) << n;
    const int N = ExpectedPoints(n);
    ASSERT_EQ(out->m_nCount, N / 2) << n;
    EXPECT_EQ(out->m_nSize, 512);
    EXPECT_EQ(out->m_nType, dspDOUBLE);
    const auto ref = DftMagnitudes(x, N);
    for (int k = 0; k < N / 2; ++k)
      ASSERT_NEAR(out->Doubles()[k], ref[static_cast<size_t>(k)], 1e-9 * N) << n << " " << k;
    // Nothing beyond N/2 is written.
    if (N / 2 < 512) {
      // From 1024 samples up the magnitudes fill all 512 elements, and this index would lie past
      // the end.
      EXPECT_EQ(out->Doubles()[N / 2], -7.0);
    }
  }
  EXPECT_EQ(FFTWorkspaceSize(), 1024u);
}

TEST(FFT, TooFewSamplesLeaveTheOutputAlone) {
  for (int n : {0, 1}) {
    CDspRecordRef in = Samples(std::vector<double>(static_cast<size_t>(n), 1.0)), out = Output();
    // A stale count, neither 0 nor a possible result, shows that a refused call does not reset it.
    out->m_nCount = 3;
    EXPECT_FALSE(FFT(*in.Get(), out));
    EXPECT_EQ(out->m_nCount, 3);
    EXPECT_EQ(out->Doubles()[0], -7.0);
  }
}

TEST(FFT, SmallKnownTransforms) {
  CDspRecordRef out = Output();
  ASSERT_TRUE(FFT(*Samples({0.25, -2.0}).Get(), out));
  ASSERT_EQ(out->m_nCount, 1);
  // With N = 2 the only bin is the plain sum, 0.25 - 2 = -1.75, and the magnitude drops its sign.
  EXPECT_DOUBLE_EQ(out->Doubles()[0], 1.75);

  ASSERT_TRUE(FFT(*Samples(std::vector<double>(8, 1.0)).Get(), out));
  ASSERT_EQ(out->m_nCount, 4);
  EXPECT_EQ(out->Doubles()[0], 8.0);
  for (int k = 1; k < 4; ++k) EXPECT_NEAR(out->Doubles()[k], 0.0, 1e-12);

  std::vector<double> c(8);
  const double pi = 4.0 * std::atan(1.0);
  for (int i = 0; i < 8; ++i) c[static_cast<size_t>(i)] = std::cos(2.0 * pi * i / 8);
  ASSERT_TRUE(FFT(*Samples(c).Get(), out));
  // One cosine period over 8 samples splits into bins 1 and 7 with 8 / 2 = 4 in each; bin 7 is in
  // the upper half, which is not output.
  const double expect[4] = {0.0, 4.0, 0.0, 0.0};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(out->Doubles()[k], expect[k], 1e-12) << k;
}

TEST(FFT, OnlyTheFirstPowerOfTwoSamplesCount) {
  // 1000 samples: N = 512, so a change at sample 600 changes nothing.
  std::vector<double> x(1000, 0.0);
  for (int i = 0; i < 512; ++i) x[static_cast<size_t>(i)] = std::sin(i * 0.3);
  CDspRecordRef a = Output(), b = Output();
  ASSERT_TRUE(FFT(*Samples(x).Get(), a));
  x[600] = 100.0;
  ASSERT_TRUE(FFT(*Samples(x).Get(), b));
  ASSERT_EQ(a->m_nCount, 256);
  // Compared exactly, not within a tolerance: the same 512 samples must give the same values.
  for (int k = 0; k < 256; ++k) ASSERT_EQ(a->Doubles()[k], b->Doubles()[k]);
}

TEST(FFT, SineLandsInItsBin) {
  // A sine on bin k of amplitude A gives A * N / 2 there and nearly nothing elsewhere.
  const double pi = 4.0 * std::atan(1.0);
  for (int N : {16, 512, 1024})
    for (int k : {1, 3, N / 4, N / 2 - 1}) {
      std::vector<double> x(static_cast<size_t>(N));
      for (int i = 0; i < N; ++i) x[static_cast<size_t>(i)] = 0.8 * std::sin(2.0 * pi * k * i / N);
      CDspRecordRef out = Output();
      ASSERT_TRUE(FFT(*Samples(x).Get(), out));
      for (int j = 0; j < N / 2; ++j)
        ASSERT_NEAR(out->Doubles()[j], j == k ? 0.8 * N / 2 : 0.0, 1e-9 * N) << N << " " << k << " " << j;
    }
}

TEST(FFT, RefusesWhatItCannotReadOrWrite) {
  CDspRecordRef in = Samples(std::vector<double>(64, 0.5));
  CDspRecordRef small = Output(16);
  EXPECT_FALSE(FFT(*in.Get(), small));  // 32 magnitudes do not fit
  EXPECT_EQ(small->m_nCount, 0);
  CDspRecordRef none;
  EXPECT_FALSE(FFT(*in.Get(), none));
  CDspRecordRef pic;
  pic.NewRecord();
  pic->Allocate(64, dspRGBQUAD);
  pic->m_nCount = 64;
  CDspRecordRef out = Output();
  EXPECT_FALSE(FFT(*pic.Get(), out));
  EXPECT_EQ(out->m_nCount, 0);
  // A count beyond the capacity is not read past the buffer.
  in->m_nCount = 5000;
  ASSERT_TRUE(FFT(*in.Get(), out));
  // The count is cut to the 64 elements allocated, so N is 64 and 32 magnitudes come out.
  EXPECT_EQ(out->m_nCount, 32);
}

}  // namespace
