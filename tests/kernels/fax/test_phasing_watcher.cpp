// Runs of phasing lines found at their own line rate and at no other, in
// either polarity, and never in a chart.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kernels/fax/FaxMode.h"
#include "kernels/fax/PhasingWatcher.h"
#include "tests/FaxTestEncoder.h"

namespace {

constexpr double kRate = 11025.0;

// The brightness of dLead seconds of black and nLines phasing lines at nLpm.
std::vector<double> Phasing(int nLpm, int nLines, double dLead, bool bInverted) {
  faxtest::CTransmission tx;
  tx.nLinesPerMinute = nLpm;
  tx.bStartTone = tx.bStopTone = false;
  tx.dLeadSeconds = dLead;
  tx.dTailSeconds = 0.0;
  tx.nPhasingLines = nLines;
  tx.bBrightness = true;
  tx.bInvertedPhasing = bInverted;
  return faxtest::Transmit(tx, faxtest::CChart{}).samples;
}

class PhasingWatcherRate : public ::testing::TestWithParam<int> {};

TEST_P(PhasingWatcherRate, FindsTheRunOnlyAtItsLineRate) {
  const int nLpm = GetParam();
  for (bool bInverted : {false, true}) {
    const double dLead = 0.37;
    const std::vector<double> x = Phasing(nLpm, 9, dLead, bInverted);
    for (int32_t nWatch : kFaxLinesPerMinute) {
      CPhasingWatcher w;
      w.Configure(kRate * 60.0 / nWatch, 0);
      const bool bFound = w.Scan(x.data(), 0, static_cast<int64_t>(x.size()), 5);
      EXPECT_EQ(bFound, nWatch == nLpm) << "sent " << nLpm << " watched " << nWatch << " inverted " << bInverted;
      if (!bFound) continue;
      EXPECT_EQ(w.IsInverted(), bInverted);
      // The first pulse measured whole is a line boundary of the phasing.
      const double dLine = kRate * 60.0 / nLpm;
      double d = (w.GetFirstCentre() - dLead * kRate) / dLine;
      EXPECT_NEAR(d - std::round(d), 0.0, 0.5 / dLine) << nLpm;
      EXPECT_GE(w.GetRunStart(), 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, PhasingWatcherRate, ::testing::ValuesIn(kFaxLinesPerMinute),
                         [](const auto& i) { return "Lpm" + std::to_string(i.param); });

TEST(PhasingWatcher, AChartIsNoPhasing) {
  faxtest::CTransmission tx;
  tx.nLinesPerMinute = 120;
  tx.bStartTone = tx.bStopTone = false;
  tx.nPhasingLines = 0;
  tx.bBrightness = true;
  for (const faxtest::CChart& c : {faxtest::TestChart(1810, 12), faxtest::LineChart(1810, 12)}) {
    const std::vector<double> x = faxtest::Transmit(tx, c).samples;
    for (int32_t nWatch : kFaxLinesPerMinute) {
      CPhasingWatcher w;
      w.Configure(kRate * 60.0 / nWatch, 0);
      EXPECT_FALSE(w.Scan(x.data(), 0, static_cast<int64_t>(x.size()), 5)) << nWatch;
    }
  }
}

}  // namespace
