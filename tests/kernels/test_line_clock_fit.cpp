// The line clock from sync or pulse positions: slope and origin measured,
// wraps and outliers handled by each rule, weights followed, the nominal
// clock when there is too little to measure.
#include <gtest/gtest.h>

#include <cmath>

#include "kernels/LineClockFit.h"

namespace {

TEST(LineClockFitRobust, MeasuresThePeriodThroughWrapsAndAnOutlier) {
  const double dNominal = 2756.25;
  for (double dPpm : {-300.0, 0.0, 300.0, 5000.0}) {
    const double dPeriod = dNominal * (1 + dPpm * 1e-6);
    CLineClockFit e;
    for (int i = 0; i < 20; ++i) {
      double s = 2750.0 + dPeriod * i;
      // Given modulo the nominal line where the pulse crossed the period's end.
      if (i % 3 == 1) s -= dNominal;
      if (i == 7) s += 40.0;  // noise spoilt this one
      e.Add(i, s);
    }
    const CLineClock c = e.FitRobust(dNominal, true);
    EXPECT_NEAR(c.dPeriod, dPeriod, 1e-9 * dNominal) << dPpm;
    EXPECT_NEAR(c.dOrigin, 2750.0, 1e-6) << dPpm;
    EXPECT_EQ(c.nUsed, 19) << dPpm;
  }
}

TEST(LineClockFitRobust, FallsBackToTheNominalPeriod) {
  const double dNominal = 5512.5;
  CLineClockFit two;
  two.Add(3, 100.0 + 3 * dNominal);
  two.Add(4, 101.0 + 4 * dNominal);
  EXPECT_EQ(two.FitRobust(dNominal, true).dPeriod, dNominal);
  // Not measuring: the nominal period through the median start.
  CLineClockFit e;
  for (int i = 0; i < 9; ++i) e.Add(i, 50.0 + (i == 4 ? 30.0 : i % 2 * 0.5) + dNominal * i);
  const CLineClock c = e.FitRobust(dNominal, false);
  EXPECT_EQ(c.dPeriod, dNominal);
  EXPECT_NEAR(c.dOrigin, 50.0, 0.5);
  // A slope of 2 % is no sample clock.
  CLineClockFit wild;
  for (int i = 0; i < 9; ++i) wild.Add(i, dNominal * 1.02 * i);
  EXPECT_EQ(wild.FitRobust(dNominal, true).dPeriod, dNominal);
  EXPECT_EQ(CLineClockFit().FitRobust(dNominal, true).nUsed, 0);
}

TEST(LineClockFitDropping, DropsFalseSyncsAndFollowsTheWeights) {
  const double dNominal = 7000.0, dPeriod = 7000.0 * (1 + 800e-6);
  CLineClockFit e;
  for (int k = 0; k < 40; ++k) {
    double t = 1234.5 + dPeriod * k;
    if (k == 9) t += 300.0;         // noise taken for a sync
    if (k == 20 || k == 21) t -= 90.0;
    e.Add(k, t, k == 30 ? 0.01 : 1.0);
  }
  e.FitDropping(true, dNominal, 10.0);
  EXPECT_NEAR(e.Clock().dPeriod, dPeriod, 1e-9 * dPeriod);
  EXPECT_NEAR(e.At(0), 1234.5, 1e-6);
  EXPECT_EQ(e.Clock().nUsed, 37);
  EXPECT_LT(e.Clock().dRms, 1e-6);

  // A light position pulls the line less than a heavy one.
  CLineClockFit w;
  w.Add(0, 0.0, 1.0), w.Add(1, 100.0, 1.0), w.Add(2, 200.0, 1.0), w.Add(3, 306.0, 0.1);
  w.FitDropping(true, 100.0, 50.0);
  CLineClockFit u;
  u.Add(0, 0.0), u.Add(1, 100.0), u.Add(2, 200.0), u.Add(3, 306.0);
  u.FitDropping(true, 100.0, 50.0);
  EXPECT_LT(std::fabs(w.Clock().dPeriod - 100.0), std::fabs(u.Clock().dPeriod - 100.0));
  EXPECT_GT(w.Clock().dRms, 0.0);
}

TEST(LineClockFitDropping, KeepsTheNominalPeriodWithoutSlantOrSyncs) {
  CLineClockFit e;
  e.SetLine(500.0, 1000.0);
  e.FitDropping(true, 1000.0, 5.0);  // nothing to fit: the line set stays
  EXPECT_EQ(e.Clock().nUsed, 0);
  EXPECT_EQ(e.At(2), 2500.0);
  for (int k = 0; k < 6; ++k) e.Add(k, 503.0 + 1001.0 * k);
  e.FitDropping(false, 1000.0, 50.0);
  EXPECT_EQ(e.Clock().dPeriod, 1000.0);
  EXPECT_NEAR(e.At(0), 503.0 + 2.5, 1e-9);  // the origin through the mean line
  // Two syncs give no slope even when asked for one.
  CLineClockFit two;
  two.Add(0, 10.0), two.Add(1, 1015.0);
  two.FitDropping(true, 1000.0, 50.0);
  EXPECT_EQ(two.Clock().dPeriod, 1000.0);
  EXPECT_EQ(two.Clock().nUsed, 2);
}

}  // namespace
