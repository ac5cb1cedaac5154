// The detectors' sums four at a time give the plain loops' very bits, for
// lengths that do and do not fill whole lane groups.
#include <gtest/gtest.h>

#include <complex>
#include <cstring>
#include <random>
#include <vector>

#include "kernels/sstv/LaneSums.h"

namespace {

// Compares the representation, not the value: unlike ==, it tells -0.0 from 0.0 and accepts a NaN
// with the same bits.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool SameBits(const std::complex<double>& a, const std::complex<double>& b) {
  return SameBits(a.real(), b.real()) && SameBits(a.imag(), b.imag());
}

std::vector<std::complex<float>> Noise(size_t n, uint32_t nSeed) {
  std::mt19937 rng(nSeed);
  std::normal_distribution<float> g(0.0f, 1.0f);
  std::vector<std::complex<float>> v(n);
  for (auto& z : v) z = {g(rng), g(rng)};
  return v;
}

// Element k is exp(-i * w * k), built by repeated multiplication. The rounding that accumulates
// does not matter here, as both sides of each comparison read the same table.
std::vector<std::complex<double>> Phasors(double w, size_t n) {
  std::vector<std::complex<double>> r(n);
  std::complex<double> z(1, 0);
  const std::complex<double> step = std::polar(1.0, -w);
  for (auto& v : r) v = z, z *= step;
  return r;
}

}  // namespace

TEST(LaneSums, WindowsFourAtATimeAreEachTheToneSum) {
  const std::vector<std::complex<float>> x = Noise(700, 1);
  const std::vector<std::complex<double>> r = Phasors(0.37, 100), r2 = Phasors(-0.81, 100);
  for (int32_t nStride : {1, 3, 5}) {
    sstv::CWindowLanes lanes;
    lanes.Take(x.data(), static_cast<int32_t>(x.size()), nStride);
    for (int32_t n : {1, 7, 83, 100}) {
      // The last start is the highest that fits: with n = 100 and a stride of 5 it is 585, so
      // window 3 starts at 600 and ends with the 700 samples.
      for (int32_t a : {0, 13, 700 - n - 3 * nStride}) {
        ASSERT_TRUE(lanes.Holds(a, n));
        std::complex<double> s[4], s1[4], s2[4];
        lanes.Sums(a, n, r.data(), s);
        lanes.Sums2(a, n, r.data(), r2.data(), s1, s2);
        for (int j = 0; j < 4; ++j) {
          // Window j starts j strides after a, so the plain sum over it must equal lane j.
          const std::complex<float>* p = x.data() + a + j * nStride;
          EXPECT_TRUE(SameBits(s[j], sstv::ToneSum(p, n, r.data()))) << nStride << " " << n << " " << a << " " << j;
          EXPECT_TRUE(SameBits(s1[j], s[j]));
          EXPECT_TRUE(SameBits(s2[j], sstv::ToneSum(p, n, r2.data()))) << nStride << " " << n << " " << a << " " << j;
        }
      }
    }
    // One start too far: with a stride of 1 it is 688, and window 3 would need samples 691 to 700,
    // one more than there are.
    EXPECT_FALSE(lanes.Holds(700 - 10 - 3 * nStride + 1, 10));
    EXPECT_FALSE(lanes.Holds(-1, 10));
  }
}

TEST(LaneSums, BandPassNormsAreThePlainOnes) {
  const std::vector<std::complex<float>> x = Noise(600, 2);
  std::vector<float> re, im;
  for (const auto& z : x) re.push_back(z.real()), im.push_back(z.imag());
  const std::vector<std::complex<double>> taps = Phasors(0.2, 111);
  // 8 fills whole groups of four, while 1, 13 and 489 leave one over. 111 taps have 490 full
  // positions in 600 samples, so 489 stays inside.
  for (int32_t nOut : {1, 8, 13, 489}) {
    std::vector<double> a(static_cast<size_t>(nOut)), b(a.size());
    sstv::BandNorms(taps.data(), 111, re.data(), im.data(), nOut, a.data());
    sstv::plain::BandNorms(taps.data(), 111, re.data(), im.data(), nOut, b.data());
    for (int32_t i = 0; i < nOut; ++i) EXPECT_TRUE(SameBits(a[i], b[i])) << nOut << " " << i;
  }
}

TEST(LaneSums, BandPowersAreThePlainOnes) {
  std::mt19937 rng(3);
  std::normal_distribution<double> g(0.0, 1.0);
  std::vector<double> v(400);
  for (double& d : v) d = g(rng);
  // These blocks start 80 apart and at most 73 values are read from each, the last ending at 393
  // of 400. The pointers at odd distances from the start overlap other blocks, which does no harm
  // to inputs that are only read.
  const double *re = v.data(), *im = v.data() + 80, *re2 = v.data() + 160, *im2 = v.data() + 240;
  const double *pr = v.data() + 320, *pi = v.data() + 1;
  // Less than a group of four, exactly one, one with three left over, and eighteen with one left
  // over.
  for (size_t nTaps : {1, 4, 7, 73}) {
    const double p = sstv::BandPower(re, im, nTaps, pr, pi);
    double q = 0.0, q2 = 0.0;
    sstv::BandPowers2(re, im, re2, im2, nTaps, pr, pi, q, q2);
    EXPECT_TRUE(SameBits(p, sstv::plain::BandPower(re, im, nTaps, pr, pi))) << nTaps;
    EXPECT_TRUE(SameBits(q, p)) << nTaps;
    EXPECT_TRUE(SameBits(q2, sstv::plain::BandPower(re2, im2, nTaps, pr, pi))) << nTaps;
    double r[4];
    const double *qr = v.data() + 5, *qi = v.data() + 200;
    // The first two results use pr and pi, the last two qr and qi; within each pair re and im come
    // before re2 and im2.
    sstv::BandPowers2x2(re, im, re2, im2, nTaps, pr, pi, qr, qi, r);
    EXPECT_TRUE(SameBits(r[0], p) && SameBits(r[1], q2)) << nTaps;
    EXPECT_TRUE(SameBits(r[2], sstv::plain::BandPower(re, im, nTaps, qr, qi))) << nTaps;
    EXPECT_TRUE(SameBits(r[3], sstv::plain::BandPower(re2, im2, nTaps, qr, qi))) << nTaps;
  }
}
