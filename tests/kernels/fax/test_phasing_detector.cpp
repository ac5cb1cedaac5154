// The phasing pulse placed to a fraction of a sample wherever it falls in
// the period, and lines that are not phasing lines refused.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kernels/fax/PhasingDetector.h"

namespace {

// A period of dLine samples holding a phasing pulse from dStart (cyclic),
// edges smoothed over a few samples as the demodulator gives them. The
// buffer has the margin on both sides; returns a pointer to the period.
struct CPeriod {
  std::vector<double> v;
  int32_t nMargin = 0, nLine = 0;
  const double* Line() const { return v.data() + nMargin; }
};

double SmoothStep(double x) { return 0.5 + 0.5 * std::tanh(x / 1.5); }

CPeriod PhasingPeriod(double dLine, double dStart, double dBlack = 0.0, double dWhite = 1.0) {
  CPeriod p;
  p.nLine = static_cast<int32_t>(dLine);
  p.nMargin = PhasingMargin(dLine);
  const double w = dLine * 0.05;
  for (int32_t i = -p.nMargin; i < p.nLine + p.nMargin; ++i) {
    double best = 0.0;
    for (int k = -2; k <= 2; ++k) {  // pulses of the neighbouring lines too
      const double s = dStart + k * dLine;
      // Sample n stands for [n - 0.5, n + 0.5): the pulse covers [s, s + w).
      best = std::max(best, SmoothStep(i - s) - SmoothStep(i - s - w));
    }
    p.v.push_back(dBlack + (dWhite - dBlack) * best);
  }
  return p;
}

TEST(PhasingDetector, PlacesThePulseToATenthOfASampleAnywhereInTheLine) {
  const double dLine = 2756.25;
  for (double dStart : {0.0, 0.3, 17.71, 1000.5, 2600.25, 2700.9, 2750.0}) {
    const CPeriod p = PhasingPeriod(dLine, dStart);
    const CPhasingLine r = FindPhasingPulse(p.Line(), p.nLine, p.nMargin, dLine);
    ASSERT_TRUE(r.bPhasing) << "start " << dStart;
    double d = r.dStart - dStart;
    d -= dLine * std::round(d / dLine);
    EXPECT_NEAR(d, 0.0, 0.1) << "start " << dStart;
    EXPECT_NEAR(r.dBlack, 0.0, 0.01);
  }
}

TEST(PhasingDetector, AnOffsetCarrierMovesBlackButNotThePulse) {
  const double dLine = 5512.5;
  const CPeriod p = PhasingPeriod(dLine, 321.4, 0.0625, 1.0625);
  const CPhasingLine r = FindPhasingPulse(p.Line(), p.nLine, p.nMargin, dLine);
  ASSERT_TRUE(r.bPhasing);
  EXPECT_NEAR(r.dStart, 321.4, 0.1);
  EXPECT_NEAR(r.dBlack, 0.0625, 0.01);
}

TEST(PhasingDetector, ChartsAndSteadyLevelsAreNoPhasing) {
  const double dLine = 2756.25;
  const int32_t nMargin = PhasingMargin(dLine), nLine = 2756;
  std::vector<double> black(static_cast<size_t>(nLine + 2 * nMargin), 0.0), white(black.size(), 1.0),
      chart(black.size());
  for (size_t i = 0; i < chart.size(); ++i) chart[i] = i < 400 ? 1.0 : (i % 700) / 700.0;
  for (const auto* v : {&black, &white, &chart})
    EXPECT_FALSE(FindPhasingPulse(v->data() + nMargin, nLine, nMargin, dLine).bPhasing);
  // A pulse three times too wide is not a phasing pulse either.
  CPeriod wide = PhasingPeriod(dLine, 100.0);
  for (int i = 100; i < 500; ++i) wide.v[static_cast<size_t>(i + nMargin)] = 1.0;
  EXPECT_FALSE(FindPhasingPulse(wide.Line(), nLine, nMargin, dLine).bPhasing);
}

}  // namespace
