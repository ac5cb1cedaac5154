// Start and stop tones in the brightness: found where they begin, lost where
// they end, and never in noise, a steady level or a chart.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "kernels/fax/AptDetector.h"

namespace {

constexpr double kRate = 11025.0;

// dLead s of black, dSeconds of alternation at dHz, dLead s of black.
std::vector<double> Burst(double dHz, double dSeconds, double dLead, double dLow = 0.0, double dHigh = 1.0) {
  std::vector<double> v;
  for (int i = 0; i < static_cast<int>((2 * dLead + dSeconds) * kRate); ++i) {
    const double t = i / kRate - dLead;
    v.push_back(t >= 0 && t < dSeconds ? (std::fmod(t * dHz * 2, 2.0) < 1.0 ? dHigh : dLow) : dLow);
  }
  return v;
}

std::vector<CAptDetector::CEvent> Detect(const std::vector<double>& v, int nChunk = 1000) {
  CAptDetector d;
  d.Configure(kRate);
  std::vector<CAptDetector::CEvent> e;
  for (size_t i = 0; i < v.size(); i += static_cast<size_t>(nChunk)) {
    const int n = static_cast<int>(std::min(v.size() - i, static_cast<size_t>(nChunk)));
    d.Process(v.data() + i, n, static_cast<int64_t>(i), e);
  }
  return e;
}

class AptTone : public ::testing::TestWithParam<double> {};

TEST_P(AptTone, IsFoundWhereItBeginsAndLostWhereItEnds) {
  const double dHz = GetParam();
  // Offset by a carrier 50 Hz low: black -0.0625, white 0.9375.
  const auto e = Detect(Burst(dHz, 3.0, 1.0, -0.0625, 0.9375), 777);
  ASSERT_EQ(e.size(), 2u);
  EXPECT_TRUE(e[0].bFound);
  EXPECT_EQ(e[0].dToneHz, dHz);
  EXPECT_NEAR(e[0].nSample, kRate * 1.0, 0.05 * kRate + 1);
  EXPECT_NEAR(e[0].dMean, 0.4375, 0.02);
  EXPECT_FALSE(e[1].bFound);
  EXPECT_NEAR(e[1].nSample, kRate * 4.0, 0.05 * kRate + 1);
}

INSTANTIATE_TEST_SUITE_P(Tones, AptTone, ::testing::Values(300.0, 450.0, 675.0));

TEST(AptDetector, ATooShortBurstIsNoTone) { EXPECT_TRUE(Detect(Burst(300, 0.5, 1.0)).empty()); }

TEST(AptDetector, NoiseSteadyLevelsAndPicturesHoldNoTone) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-0.5, 1.5);
  std::vector<double> noise(static_cast<size_t>(kRate * 5)), level(static_cast<size_t>(kRate * 5), 0.7),
      chart(static_cast<size_t>(kRate * 5));
  for (double& v : noise) v = u(rng);
  // Ramps and blocks, line after line, as a chart gives.
  for (size_t i = 0; i < chart.size(); ++i) chart[i] = (i % 2756) < 300 ? 1.0 : ((i % 2756) % 900) / 900.0;
  EXPECT_TRUE(Detect(noise).empty());
  EXPECT_TRUE(Detect(level).empty());
  EXPECT_TRUE(Detect(chart).empty());
}

TEST(AptDetector, AWindowThatLooksLikeAToneDoesNotDelayTheNext) {
  // 60 ms of 300 Hz (one window's worth) right before a stop tone.
  std::vector<double> v = Burst(300, 0.06, 1.0);
  v.resize(static_cast<size_t>(kRate * 1.06));
  const std::vector<double> w = Burst(450, 2.0, 0.0);
  v.insert(v.end(), w.begin(), w.end());
  const auto e = Detect(v);
  ASSERT_GE(e.size(), 1u);
  EXPECT_EQ(e[0].dToneHz, 450.0);
  EXPECT_NEAR(e[0].nSample, kRate * 1.06, 0.05 * kRate + 1);
}

TEST(AptDetector, AToneFollowingAnotherIsFoundToo) {
  std::vector<double> v = Burst(675, 2.0, 0.5);
  std::vector<double> w = Burst(450, 2.0, 0.5);
  v.insert(v.end(), w.begin(), w.end());
  const auto e = Detect(v);
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[0].dToneHz, 675.0);
  EXPECT_EQ(e[2].dToneHz, 450.0);
  EXPECT_TRUE(e[2].bFound);
}

}  // namespace
