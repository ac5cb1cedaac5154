// The line clock from pulse starts: slope and origin measured, wraps and an
// outlier handled, the nominal clock when there is too little to measure.
#include <gtest/gtest.h>

#include <cmath>

#include "kernels/fax/ClockEstimator.h"

namespace {

TEST(ClockEstimator, MeasuresThePeriodThroughWrapsAndAnOutlier) {
  const double dNominal = 2756.25;
  for (double dPpm : {-300.0, 0.0, 300.0, 5000.0}) {
    const double dPeriod = dNominal * (1 + dPpm * 1e-6);
    CClockEstimator e;
    for (int i = 0; i < 20; ++i) {
      double s = 2750.0 + dPeriod * i;
      // Given modulo the nominal line where the pulse crossed the period's end.
      if (i % 3 == 1) s -= dNominal;
      if (i == 7) s += 40.0;  // noise spoilt this one
      e.Add(i, s);
    }
    const CLineClock c = e.Fit(dNominal, true);
    EXPECT_NEAR(c.dPeriod, dPeriod, 1e-9 * dNominal) << dPpm;
    EXPECT_NEAR(c.dOrigin, 2750.0, 1e-6) << dPpm;
    EXPECT_EQ(c.nUsed, 19) << dPpm;
  }
}

TEST(ClockEstimator, FallsBackToTheNominalPeriod) {
  const double dNominal = 5512.5;
  CClockEstimator two;
  two.Add(3, 100.0 + 3 * dNominal);
  two.Add(4, 101.0 + 4 * dNominal);
  EXPECT_EQ(two.Fit(dNominal, true).dPeriod, dNominal);
  // Not measuring: the nominal period through the median start.
  CClockEstimator e;
  for (int i = 0; i < 9; ++i) e.Add(i, 50.0 + (i == 4 ? 30.0 : i % 2 * 0.5) + dNominal * i);
  const CLineClock c = e.Fit(dNominal, false);
  EXPECT_EQ(c.dPeriod, dNominal);
  EXPECT_NEAR(c.dOrigin, 50.0, 0.5);
  // A slope of 2 % is no sample clock.
  CClockEstimator wild;
  for (int i = 0; i < 9; ++i) wild.Add(i, dNominal * 1.02 * i);
  EXPECT_EQ(wild.Fit(dNominal, true).dPeriod, dNominal);
  EXPECT_EQ(CClockEstimator().Fit(dNominal, true).nUsed, 0);
}

}  // namespace
