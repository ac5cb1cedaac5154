#include "modules/audio/SigGenPhases.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr double k2Pi = 6.28318530718;
constexpr double kStepPerHz = 0.0005699034292226757;

// The recursion one step after the other, as the generator defines it.
double SerialStep(double phi, double d) {
  phi = phi + d;
  if (phi >= k2Pi) {
    phi -= k2Pi;
  } else if (phi < 0.0) {
    phi = std::fmod(phi, k2Pi);
    if (phi < 0.0) phi += k2Pi;
    if (phi >= k2Pi) phi = 0.0;
  }
  return phi;
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Runs nRecords records of the given lengths from phi through both and
// reports the first phase that differs. With pPeriods, what one call learns
// is used by the next.
::testing::AssertionResult MatchesSerial(double d, double phi, int nRecords, const std::vector<int32_t>& lengths,
                                         CSigGenPeriods* pPeriods = nullptr) {
  double got = phi, want = phi;
  std::vector<double> p;
  for (int r = 0; r < nRecords; ++r) {
    const int32_t n = lengths[static_cast<size_t>(r) % lengths.size()];
    p.assign(static_cast<size_t>(n), -7.0);
    SigGenPhases(got, d, p.data(), n, pPeriods);
    for (int32_t i = 0; i < n; ++i) {
      if (!SameBits(p[static_cast<size_t>(i)], want))
        return ::testing::AssertionFailure() << std::hexfloat << "d " << d << " from " << phi << ", record " << r
                                             << " phase " << i << ": " << p[static_cast<size_t>(i)] << " vs "
                                             << want;
      want = SerialStep(want, d);
    }
    if (!SameBits(got, want))
      return ::testing::AssertionFailure() << std::hexfloat << "d " << d << " from " << phi << ", after record " << r
                                           << ": " << got << " vs " << want;
  }
  return ::testing::AssertionSuccess();
}

// d with its lowest set bit at 2^(e-53): phi + d in [2^e, 2^(e+1)) is then
// midway between two doubles, and the rounding goes by phi's parity.
double TieIn(int e, double near) {
  const double unit = std::ldexp(1.0, e - 53);
  return (std::floor(near / (2.0 * unit)) * 2.0 + 1.0) * unit;
}

const std::vector<int32_t> kRecords = {512};
const std::vector<int32_t> kRagged = {512, 1, 7, 300, 8, 9, 511, 64, 2};

TEST(SigGenPhases, FrequenciesAndStartsGiveTheSerialBits) {
  const double kHz[] = {1e-300, 1e-9, 0.01, 1.0, 50.0, 100.0, 172.0, 440.0, 1000.0, 1000.1, 1500.0, 1900.0,
                        2300.0, 2756.25, 3509.0, 4000.0, 5512.5, 7000.123, 9999.0, 11000.0, 11025.0};
  const double kStarts[] = {0.0, 5e-324, 1e-300, 0x1p-50, 0.3, 1.0, 2.0, 4.0, 4.0 - 0x1p-51, 3.14159265359,
                            k2Pi - 0x1p-50, std::nextafter(k2Pi, 0.0)};
  for (double f : kHz) {
    CSigGenPeriods periods;  // what one start teaches serves the others
    for (double phi : kStarts) {
      EXPECT_TRUE(MatchesSerial(f * kStepPerHz, phi, 12, kRecords)) << f << " Hz";
      EXPECT_TRUE(MatchesSerial(f * kStepPerHz, phi, 12, kRecords, &periods)) << f << " Hz";
      EXPECT_TRUE(MatchesSerial(f * kStepPerHz, phi, 12, kRagged, &periods)) << f << " Hz, ragged";
    }
  }
}

TEST(SigGenPhases, StepsThatTieInEachBinade) {
  // The steps that round by parity where the phase reaches [2^e, 2^(e+1)),
  // with e from a quarter up to the wrap's binade, for short and long periods.
  for (int e = -2; e <= 2; ++e)
    for (double near : {0.004, 0.05, 0.13, 0.5699, 0.9, 1.7, 2.5, 3.9}) {
      if (near >= std::ldexp(1.0, e)) continue;  // the odd multiple must be a double
      const double d = TieIn(e, near);
      CSigGenPeriods periods;
      for (double phi : {0.0, 0.7, 4.5}) {
        EXPECT_TRUE(MatchesSerial(d, phi, 30, kRagged)) << "tie in 2^" << e << " near " << near;
        EXPECT_TRUE(MatchesSerial(d, phi, 30, kRagged, &periods)) << "tie in 2^" << e << " near " << near;
      }
    }
}

TEST(SigGenPhases, FallingStandingAndHugeSteps) {
  // Falling phases (negative frequencies, wrapped at the bottom), a phase
  // that stands still, and steps a caller did not reduce.
  for (double d : {-0.5699034292226757, -1e-9, -6.2, 0.0, 6.28318530718, 7.5, 1e300})
    for (double phi : {0.0, 1.0, 6.2})
      EXPECT_TRUE(MatchesSerial(d, phi, 4, kRagged)) << d;
  // A phase outside [0, 2pi) or not a number is stepped as the loop does it.
  for (double phi : {-1.0, 6.5, 20.0, HUGE_VAL, std::nan("")})
    EXPECT_TRUE(MatchesSerial(0.5699034292226757, phi, 2, kRagged)) << phi;
}

TEST(SigGenPhases, RandomStepsAndPhases) {
  // Steps from random frequencies and from random bit patterns with many
  // trailing zeros (ties somewhere), each from a random phase, with other
  // steps in between (what one period teaches must not be used for another).
  std::mt19937_64 rng(28);
  std::uniform_real_distribution<double> hz(0.0, 11025.0), phase(0.0, k2Pi);
  std::uniform_int_distribution<int> zeros(0, 52);
  CSigGenPeriods periods;  // one for all: a new step must forget the last one's
  for (int k = 0; k < 3000; ++k) {
    double d = hz(rng) * kStepPerHz;
    if (k % 2 == 1) {
      const uint64_t nMask = ~((uint64_t{1} << zeros(rng)) - 1);
      d = std::bit_cast<double>(std::bit_cast<uint64_t>(d) & nMask);
    }
    if (d <= 0.0) continue;
    ASSERT_TRUE(MatchesSerial(d, phase(rng), 3, kRagged, &periods));
    ASSERT_TRUE(MatchesSerial(d, 0.0, 2, kRecords, &periods));
  }
}

TEST(SigGenPhases, OneStepFromManyPhases) {
  // The same step taken up again from phases the last call did not leave,
  // many of them on coarse grids (as after a wrap) of either parity.
  std::mt19937_64 rng(3);
  std::uniform_int_distribution<int64_t> grid(0, int64_t{1} << 49);
  for (double f : {100.0, 1000.0, 1500.0, 2756.25, 3700.0, 5000.0, 9000.0}) {
    const double d = f * kStepPerHz;
    CSigGenPeriods periods;
    for (int k = 0; k < 300; ++k) {
      const double phi = static_cast<double>(grid(rng)) * 0x1p-50;
      ASSERT_TRUE(MatchesSerial(d, phi, 2, {200 + k % 13}, &periods));
    }
  }
}

TEST(SigGenPhases, StartsAtTheEdges) {
  // Starts shifted so that one of the first few hundred steps ends right at
  // 2pi or at 4 (where the trajectory changes), a few units of 2^-50 either
  // side, after the generator has met the unshifted start.
  for (double f : {440.0, 1000.0, 1500.0, 2300.0, 3700.0, 7000.0}) {
    const double d = f * kStepPerHz;
    CSigGenPeriods periods;
    ASSERT_TRUE(MatchesSerial(d, 0.0, 4, kRecords, &periods));
    // The serial phases from the first wrap on, and the sums of their steps.
    double phi = 0.0;
    while (phi + d < k2Pi) phi += d;
    const double w = SerialStep(phi, d);
    std::vector<double> shifts;
    double x = w;
    for (int j = 0; j < 300; ++j) {
      const double sum = x + d;
      if (sum >= k2Pi) shifts.push_back(k2Pi - sum);
      if (x < 4.0 && sum >= 4.0) shifts.push_back(4.0 - sum);
      x = SerialStep(x, d);
    }
    for (double shift : shifts)
      for (int k = -3; k <= 3; ++k) {
        const double start = w + shift + k * 0x1p-50;
        if (start < 0.0 || start >= d) continue;
        // From the phase whose step wraps to that start.
        const double before = start + k2Pi - d;
        if (before >= k2Pi || !SameBits(SerialStep(before, d), start)) continue;
        ASSERT_TRUE(MatchesSerial(d, before, 2, kRecords, &periods)) << f << " Hz, shift " << shift << " + " << k;
      }
  }
}

}  // namespace
