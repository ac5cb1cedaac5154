// The phasing pulse's centre placed to a fraction of a sample wherever it
// falls in the period, in either polarity, and lines that are not phasing
// lines refused.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kernels/fax/PhasingDetector.h"

namespace {

// A period of dLine samples holding a phasing pulse centred on dCentre (cyclic),
// edges smoothed over a few samples as the demodulator gives them. The
// buffer has the margin on both sides; returns a pointer to the period.
struct CPeriod {
  std::vector<double> v;
  int32_t nMargin = 0, nLine = 0;
  const double* Line() const { return v.data() + nMargin; }
};

double SmoothStep(double x) { return 0.5 + 0.5 * std::tanh(x / 1.5); }

CPeriod PhasingPeriod(double dLine, double dCentre, double dBlack = 0.0, double dWhite = 1.0, bool bInverted = false) {
  CPeriod p;
  p.nLine = static_cast<int32_t>(dLine);
  p.nMargin = PhasingMargin(dLine);
  const double w = dLine * 0.05;
  for (int32_t i = -p.nMargin; i < p.nLine + p.nMargin; ++i) {
    double best = 0.0;
    for (int k = -2; k <= 2; ++k) {  // pulses of the neighbouring lines too
      const double s = dCentre - w / 2 + k * dLine;
      // Sample n stands for [n - 0.5, n + 0.5): the pulse covers [s, s + w).
      best = std::max(best, SmoothStep(i - s) - SmoothStep(i - s - w));
    }
    if (bInverted) best = 1.0 - best;
    p.v.push_back(dBlack + (dWhite - dBlack) * best);
  }
  return p;
}

TEST(PhasingDetector, PlacesThePulseCentreToATenthOfASampleAnywhereInTheLineInEitherPolarity) {
  const double dLine = 2756.25;
  for (bool bInverted : {false, true}) {
    for (double dCentre : {0.0, 0.3, 17.71, 70.0, 1000.5, 2600.25, 2700.9, 2750.0, 2756.0}) {
      const CPeriod p = PhasingPeriod(dLine, dCentre, 0.0, 1.0, bInverted);
      const CPhasingLine r = FindPhasingPulse(p.Line(), p.nLine, p.nMargin, dLine);
      ASSERT_TRUE(r.bPhasing) << "centre " << dCentre << " inverted " << bInverted;
      EXPECT_EQ(r.bInverted, bInverted);
      EXPECT_GE(r.dCentre, -0.05 * dLine);
      EXPECT_LT(r.dCentre, 1.05 * dLine);
      double d = r.dCentre - dCentre;
      d -= dLine * std::round(d / dLine);
      EXPECT_NEAR(d, 0.0, 0.1) << "centre " << dCentre << " inverted " << bInverted;
      EXPECT_NEAR(r.dBlack, 0.0, 0.01);
      EXPECT_NEAR(r.dWhite, 1.0, 0.05);
    }
  }
}

TEST(PhasingDetector, AnOffsetCarrierMovesBlackButNotThePulse) {
  const double dLine = 5512.5;
  for (bool bInverted : {false, true}) {
    const CPeriod p = PhasingPeriod(dLine, 321.4, 0.0625, 1.0625, bInverted);
    const CPhasingLine r = FindPhasingPulse(p.Line(), p.nLine, p.nMargin, dLine);
    ASSERT_TRUE(r.bPhasing);
    EXPECT_NEAR(r.dCentre, 321.4, 0.1);
    EXPECT_NEAR(r.dBlack, 0.0625, 0.01);
  }
}

TEST(PhasingDetector, ChartsAndSteadyLevelsAreNoPhasing) {
  const double dLine = 2756.25;
  const int32_t nMargin = PhasingMargin(dLine), nLine = 2756;
  std::vector<double> black(static_cast<size_t>(nLine + 2 * nMargin), 0.0), white(black.size(), 1.0),
      chart(black.size());
  for (size_t i = 0; i < chart.size(); ++i) chart[i] = i < 400 ? 1.0 : (i % 700) / 700.0;
  for (const auto* v : {&black, &white, &chart})
    EXPECT_FALSE(FindPhasingPulse(v->data() + nMargin, nLine, nMargin, dLine).bPhasing);
  // A pulse three times too wide is not a phasing pulse either, in either polarity.
  for (bool bInverted : {false, true}) {
    CPeriod wide = PhasingPeriod(dLine, 100.0, 0.0, 1.0, bInverted);
    for (int i = 100; i < 500; ++i) wide.v[static_cast<size_t>(i + nMargin)] = bInverted ? 0.0 : 1.0;
    EXPECT_FALSE(FindPhasingPulse(wide.Line(), nLine, nMargin, dLine).bPhasing) << bInverted;
  }
  // Nor are two pulses in one period (a line rate of half the real one).
  CPeriod two = PhasingPeriod(dLine, 100.0);
  const CPeriod other = PhasingPeriod(dLine, 1500.0);
  for (size_t i = 0; i < two.v.size(); ++i) two.v[i] = std::max(two.v[i], other.v[i]);
  EXPECT_FALSE(FindPhasingPulse(two.Line(), nLine, nMargin, dLine).bPhasing);
}

}  // namespace
