// The receiver kernel measured against the test transmitter through the
// channel model: picture quality, alignment, tones found, clock and offset
// corrected, and input that holds no chart.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "kernels/fax/FaxReceiverCore.h"
#include "tests/ChannelModel.h"
#include "tests/FaxTestEncoder.h"

namespace {

using faxtest::CChart;
using faxtest::CSent;
using faxtest::CTransmission;

// Charts are turned into audio by the test transmitter, spoilt by the channel model, and decoded
// by CFaxReceiverCore, whose rows are then compared with the pixels sent. The core is configured
// once, fed in chunks, and its event queue is emptied after each chunk and again after Finish.
// ChartBegun opens a list of rows, Line adds to it, and the remaining event ends the chart.
// ChartPsnr judges the grey values and WorstEdge the alignment, so a picture that is right but
// shifted is told from one that is noisy. Other tests feed signals without a chart or check
// settings alone.
struct CReceived {
  int nBegun = 0, nEnded = 0, nByStopTone = 0;
  std::vector<std::vector<std::vector<uint8_t>>> charts;
  double dClock = 0.0, dOffsetHz = 0.0;
  int nIoc = 0;
};

// With bBrightness the samples are taken as brightness already and go in past the demodulator.
// Finish comes before the last take because a chart still open at the end of the input gets its
// end there.
CReceived Receive(const std::vector<double>& x, const CFaxSettings& s, int nChunk = 512, double dRate = 11025.0,
                  bool bBrightness = false) {
  CFaxReceiverCore core;
  EXPECT_EQ(CFaxReceiverCore::CheckSettings(s, dRate), EFaxSettingsError::None);
  core.Configure(s, dRate);
  CReceived r;
  auto take = [&] {
    CFaxEvent e;
    while (core.PopEvent(e)) {
      if (e.eKind == CFaxEvent::ChartBegun) {
        ++r.nBegun;
        r.charts.emplace_back();
      } else if (e.eKind == CFaxEvent::Line) {
        EXPECT_FALSE(r.charts.empty());
        // A failed EXPECT does not stop the test, so the check is repeated to keep back() off an
        // empty list.
        if (!r.charts.empty()) r.charts.back().push_back(std::move(e.pixels));
      } else {
        ++r.nEnded;
        if (e.bStopTone) ++r.nByStopTone;
      }
    }
    // Clock, offset and IOC are read only while a chart is open or being received. The values that
    // remain are therefore those of the last chart, not those of a core that has gone back to
    // waiting.
    if (core.IsChartOpen() || core.GetState() == EFaxState::Receiving) {
      r.dClock = core.GetClock();
      r.dOffsetHz = core.GetOffsetHz();
      r.nIoc = core.GetIoc();
    }
  };
  for (size_t i = 0; i < x.size(); i += static_cast<size_t>(nChunk)) {
    const int32_t n = static_cast<int32_t>(std::min(x.size() - i, static_cast<size_t>(nChunk)));
    if (bBrightness) core.ProcessBrightness(x.data() + i, n);
    else core.Process(x.data() + i, n);
    take();
  }
  core.Finish();
  take();
  return r;
}

// PSNR of the chart's rows against the first rows received.
double ChartPsnr(const CChart& c, const std::vector<std::vector<uint8_t>>& rows) {
  // Too few rows or a wrong width give 0 dB, which fails every threshold used here without reading
  // past a row. Rows beyond the chart's height are ignored, so callers that need an exact count
  // check it themselves.
  if (rows.size() < static_cast<size_t>(c.nHeight)) return 0.0;
  std::vector<uint8_t> got;
  for (int y = 0; y < c.nHeight; ++y) {
    if (rows[static_cast<size_t>(y)].size() != static_cast<size_t>(c.nWidth)) return 0.0;
    got.insert(got.end(), rows[static_cast<size_t>(y)].begin(), rows[static_cast<size_t>(y)].end());
  }
  return channel::Psnr(c.pixels, got);
}

double WorstEdge(const std::vector<std::vector<uint8_t>>& rows, int nWidth) {
  double d = 0.0;
  // The absolute value makes a shift to the left count as much as one to the right.
  for (const auto& r : rows) d = std::max(d, std::fabs(faxtest::LeftEdge(r.data(), nWidth)));
  return d;
}

// The other settings keep their defaults. A zero for either argument leaves that value to be found
// from the signal.
CFaxSettings Settings(int nLpm, int nIoc) {
  CFaxSettings s;
  s.nLinesPerMinute = nLpm;
  s.nIoc = nIoc;
  return s;
}

// A line has IOC times pi pixels: 288 gives 904.8, rounded to 905, and 576 gives 1809.6, rounded
// to 1810. The start tone goes with the IOC, 675 Hz for 288 and 300 Hz for 576.
struct CModeCase {
  int nLpm, nIoc, nPixels;
  double dToneHz;
  int nPhasing, nLines;
};

class FaxReceiverMode : public ::testing::TestWithParam<CModeCase> {};

TEST_P(FaxReceiverMode, ReceivesACleanChartAlignedAndWhole) {
  const CModeCase& c = GetParam();
  const CChart chart = faxtest::TestChart(c.nPixels, c.nLines);
  CTransmission tx;
  tx.nLinesPerMinute = c.nLpm;
  tx.dStartToneHz = c.dToneHz;
  tx.nPhasingLines = c.nPhasing;
  const CSent sent = faxtest::Transmit(tx, chart);
  // The IOC is passed as 0, so the right width in the rows and the check of nIoc both depend on
  // the start tone being recognised.
  const CReceived r = Receive(sent.samples, Settings(c.nLpm, 0), 333);
  ASSERT_EQ(r.nBegun, 1);
  EXPECT_EQ(r.nByStopTone, 1);
  EXPECT_EQ(r.nIoc, c.nIoc);
  ASSERT_EQ(r.charts[0].size(), static_cast<size_t>(c.nLines));
  EXPECT_GE(ChartPsnr(chart, r.charts[0]), 30.0);
  EXPECT_LE(WorstEdge(r.charts[0], c.nPixels), 2.0);
  EXPECT_NEAR(r.dClock, 1.0, 20e-6);
  EXPECT_NEAR(r.dOffsetHz, 0.0, 3.0);
  // However the input is cut into records, the chart is the same.
  const CReceived r2 = Receive(sent.samples, Settings(c.nLpm, 0), 4096);
  EXPECT_EQ(r2.charts, r.charts);
}

// Slow modes send fewer lines to keep the signals short: 24 lines at 240 a minute last 6 s, and 5
// lines at 60 a minute last 5 s.
INSTANTIATE_TEST_SUITE_P(Modes, FaxReceiverMode,
                         ::testing::Values(CModeCase{240, 288, 905, 675.0, 10, 24},
                                           CModeCase{120, 576, 1810, 300.0, 8, 10},
                                           CModeCase{90, 288, 905, 675.0, 6, 6},
                                           CModeCase{60, 576, 1810, 300.0, 5, 5}),
                         [](const auto& i) {
                           return "Lpm" + std::to_string(i.param.nLpm) + "Ioc" + std::to_string(i.param.nIoc);
                         });

// Transmissions the way stations send them, and the ways listeners catch
// them: each case gives one chart per transmission, aligned to within two
// pixels, at its line rate.
struct CStationCase {
  const char* pszName;
  int nLpm, nIoc;          // sent
  int nSetLpm, nSetIoc;    // the receiver's settings (0: from the signal)
  bool bStartTone, bStopTone, bInverted;
  double dCutLines;        // the recording begins this many lines into the phasing
  int nCharts;             // transmissions, 12 s of silence between them
  double dSnrDb;           // 0: clean; else noise up to Nyquist at this SNR in 3 kHz
  double dPpm;             // the sound card's clock error
};

class FaxReceiverStation : public ::testing::TestWithParam<CStationCase> {};

TEST_P(FaxReceiverStation, GivesEachChartAlignedAtItsLineRate) {
  const CStationCase& c = GetParam();
  const int nPixels = c.nIoc == 576 ? 1810 : 905;
  const CChart chart = faxtest::TestChart(nPixels, 8);
  CTransmission tx;
  tx.nLinesPerMinute = c.nLpm;
  tx.dStartToneHz = c.nIoc == 576 ? 300.0 : 675.0;
  tx.nPhasingLines = 12;
  tx.bStartTone = c.bStartTone;
  tx.bStopTone = c.bStopTone;
  tx.bInvertedPhasing = c.bInverted;
  // The lead is dropped so that the cut below is counted from the phasing and not from what comes
  // before it.
  if (!c.bStartTone) tx.dLeadSeconds = 0.0;
  const double dLine = 11025.0 * 60.0 / c.nLpm;
  std::vector<double> x;
  for (int k = 0; k < c.nCharts; ++k) {
    std::vector<double> one = faxtest::Transmit(tx, chart).samples;
    // At 120 lines a minute a line is 5512.5 samples, so a cut of 2.3 lines starts the recording
    // 1.15 s in, partway through a phasing line.
    if (c.dCutLines > 0.0) one = faxtest::From(one, c.dCutLines * dLine / 11025.0, 11025.0);
    if (k > 0) x.insert(x.end(), static_cast<size_t>(12 * 11025), 0.0);
    x.insert(x.end(), one.begin(), one.end());
  }
  // The clock error comes before the noise. The other way round, the resampling would act on the
  // noise too and could change its level and width.
  if (c.dPpm != 0.0) x = channel::SoundCardSamples(x, channel::SSoundCard{c.dPpm});
  if (c.dSnrDb > 0.0) x = channel::AddWideNoise(x, 11025.0, c.dSnrDb, 7);
  CFaxSettings s = Settings(c.nSetLpm, c.nSetIoc);
  CFaxReceiverCore core;
  core.Configure(s, 11025.0);
  CReceived r;
  std::vector<int> lpm;
  CFaxEvent e;
  auto take = [&] {
    while (core.PopEvent(e)) {
      if (e.eKind == CFaxEvent::ChartBegun) {
        r.charts.emplace_back();
        // The line rate is read at the moment the chart begins, which Receive does not do. This
        // keeps lpm[k] in step with charts[k], even when one chunk yields several events.
        lpm.push_back(core.GetLinesPerMinute());
      } else if (e.eKind == CFaxEvent::Line) {
        r.charts.back().push_back(std::move(e.pixels));
      } else if (e.bStopTone) {
        ++r.nByStopTone;
      }
    }
  };
  for (size_t i = 0; i < x.size(); i += 1024) {
    core.Process(x.data() + i, static_cast<int32_t>(std::min<size_t>(1024, x.size() - i)));
    take();
  }
  core.Finish();
  take();
  ASSERT_EQ(r.charts.size(), static_cast<size_t>(c.nCharts));
  EXPECT_EQ(r.nByStopTone, c.bStopTone ? c.nCharts : 0);
  for (size_t k = 0; k < r.charts.size(); ++k) {
    SCOPED_TRACE("chart " + std::to_string(k));
    EXPECT_EQ(lpm[k], c.nLpm);
    // Without a stop tone the chart runs on to the silence or the end.
    ASSERT_GE(r.charts[k].size(), 8u);
    // Only the eight rows sent are compared. Without a stop tone the receiver cannot know at once
    // that the chart is over, and up to four further rows are allowed.
    const std::vector<std::vector<uint8_t>> rows(r.charts[k].begin(), r.charts[k].begin() + 8);
    EXPECT_GE(ChartPsnr(chart, rows), c.dSnrDb > 0.0 ? 20.0 : 30.0);
    EXPECT_LE(WorstEdge(rows, nPixels), 2.0);
    if (!c.bStopTone) {
      EXPECT_LE(r.charts[k].size(), 8u + 4u);
    }
  }
}

// The cases without a start tone all set the IOC by hand, as nothing else in the signal names it.
// The line rate may still be 0 there, because the phasing repeats once a line and so gives it
// away.
INSTANTIATE_TEST_SUITE_P(
    Cases, FaxReceiverStation,
    ::testing::Values(
        CStationCase{"InvertedPhasing", 240, 288, 240, 0, true, true, true, 0.0, 1, 0.0, 0.0},
        CStationCase{"FromTheMiddleOfThePhasing", 120, 576, 120, 576, false, true, false, 2.3, 1, 0.0, 0.0},
        CStationCase{"InvertedFromTheMiddleOfThePhasing", 120, 288, 120, 288, false, true, true, 4.6, 1, 0.0, 0.0},
        CStationCase{"NoStopTone", 240, 576, 240, 0, true, false, false, 0.0, 1, 0.0, 0.0},
        CStationCase{"LineRateFromThePhasing", 100, 288, 0, 0, true, true, false, 0.0, 1, 0.0, 0.0},
        CStationCase{"LineRateFromThePhasingWithoutTone", 60, 576, 0, 576, false, true, false, 1.5, 1, 0.0, 0.0},
        CStationCase{"SeveralChartsWithoutTones", 240, 288, 240, 288, false, false, false, 0.0, 3, 0.0, 0.0},
        CStationCase{"SeveralChartsWithoutStopTones", 120, 576, 120, 0, true, false, false, 0.0, 2, 0.0, 0.0},
        CStationCase{"TenDecibelsWideNoiseAndASoundCardClock", 120, 576, 120, 0, true, true, false, 0.0, 1, 10.0,
                     120.0},
        CStationCase{"TenDecibelsWithoutStartToneInverted", 240, 288, 240, 288, false, true, true, 1.5, 1, 10.0,
                     -80.0}),
    [](const auto& i) { return std::string(i.param.pszName); });

// A weather chart is thin lines and text: on a clean signal they come out
// black and sharp; at 10 dB in 3 kHz (noise up to Nyquist) the smoothing the
// measured SNR chooses keeps the chart readable.
struct CResolutionCase {
  int nLpm, nIoc;
};

class FaxReceiverResolution : public ::testing::TestWithParam<CResolutionCase> {};

// Darkness of the chart's vertical lines two pixels wide, 1 as black as sent.
double VerticalLineDarkness(const CChart& c, const std::vector<std::vector<uint8_t>>& rows) {
  // The columns visited start at a tenth of the width and go on in steps of a ninth, where the
  // line chart is expected to have its vertical lines; for 905 pixels these are 90, 190 and so on
  // up to 790.
  double dSum = 0.0;
  int n = 0;
  for (int x = c.nWidth / 10; x < c.nWidth - c.nWidth / 32 - 2; x += c.nWidth / 9) {
    for (int y = 0; y < c.nHeight; ++y) {
      // A row counts only where the chart sent has white, black, black, white around x. Rows where
      // text or a line across touches the vertical line would blur the measure.
      if (c.At(x, y) != 0 || c.At(x + 1, y) != 0 || c.At(x - 1, y) != 255 || c.At(x + 2, y) != 255) continue;
      dSum += (255 - rows[static_cast<size_t>(y)][static_cast<size_t>(x)]) +
              (255 - rows[static_cast<size_t>(y)][static_cast<size_t>(x + 1)]);
      n += 2;
    }
  }
  // With no line found the result is 0, so a chart without lines fails the threshold instead of
  // passing unseen. Received pixels of 51 give 204 / 255 = 0.8, the least the test accepts.
  return n > 0 ? dSum / n / 255.0 : 0.0;
}

TEST_P(FaxReceiverResolution, KeepsThinLinesBlackAndNoiseDown) {
  const CResolutionCase& c = GetParam();
  const int nPixels = c.nIoc == 576 ? 1810 : 905;
  CTransmission tx;
  tx.nLinesPerMinute = c.nLpm;
  tx.dStartToneHz = c.nIoc == 576 ? 300.0 : 675.0;
  const CChart lines = faxtest::LineChart(nPixels, 30);
  const CReceived r = Receive(faxtest::Transmit(tx, lines).samples, Settings(c.nLpm, 0), 2048);
  ASSERT_EQ(r.charts.size(), 1u);
  EXPECT_GE(ChartPsnr(lines, r.charts[0]), 30.0);
  EXPECT_GE(VerticalLineDarkness(lines, r.charts[0]), 0.8);
  std::vector<std::vector<uint8_t>> edged;  // rows that begin white (no line across)
  for (int y = 0; y < lines.nHeight; ++y)
    if (lines.At(0, y) == 255) edged.push_back(r.charts[0][static_cast<size_t>(y)]);
  // Enough rows must be left after the selection, or the edge check below would pass on next to
  // nothing.
  ASSERT_GE(edged.size(), 20u);
  EXPECT_LE(WorstEdge(edged, nPixels), 2.0);
  const CChart grey = faxtest::TestChart(nPixels, 8);
  const std::vector<double> x = faxtest::Transmit(tx, grey).samples;
  // Three seeds keep the result from hanging on one lucky run of noise.
  for (uint32_t nSeed : {1u, 2u, 3u}) {
    const CReceived n = Receive(channel::AddWideNoise(x, 11025.0, 10.0, nSeed), Settings(c.nLpm, 0), 2048);
    ASSERT_EQ(n.charts.size(), 1u) << nSeed;
    EXPECT_GE(ChartPsnr(grey, n.charts[0]), 20.0) << nSeed;
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, FaxReceiverResolution,
                         ::testing::Values(CResolutionCase{120, 576}, CResolutionCase{120, 288},
                                           CResolutionCase{60, 576}, CResolutionCase{60, 288}),
                         [](const auto& i) {
                           return "Lpm" + std::to_string(i.param.nLpm) + "Ioc" + std::to_string(i.param.nIoc);
                         });

TEST(FaxReceiver, AtTenDecibelsFindsTheTonesAndKeepsTheChart) {
  const CChart chart = faxtest::TestChart(905, 8);
  CTransmission tx;
  const CSent sent = faxtest::Transmit(tx, chart);
  int nFound = 0;
  double dWorst = 99.0;
  for (uint32_t nSeed = 1; nSeed <= 20; ++nSeed) {
    const CReceived r = Receive(channel::AddNoise(sent.samples, 11025.0, 10.0, nSeed), Settings(240, 0));
    // Quality is judged only for runs in which both tones and the IOC were found. The others count
    // against nFound, of which one miss in twenty is allowed.
    if (r.nBegun == 1 && r.nByStopTone == 1 && r.nIoc == 288) {
      ++nFound;
      dWorst = std::min(dWorst, ChartPsnr(chart, r.charts[0]));
    }
  }
  EXPECT_GE(nFound, 19);
  EXPECT_GE(dWorst, 20.0);
}

TEST(FaxReceiver, MeasuresTheSampleClockFromPhasing) {
  const CChart chart = faxtest::TestChart(905, 10);
  CTransmission tx;
  // More phasing lines put the first and last pulse further apart, so the same error in a pulse
  // start tilts the measured clock less.
  tx.nPhasingLines = 20;
  const CSent sent = faxtest::Transmit(tx, chart);
  for (double dPpm : {-300.0, 300.0}) {
    const CReceived r = Receive(channel::ClockError(sent.samples, dPpm), Settings(240, 288), 4096);
    ASSERT_EQ(r.nBegun, 1) << dPpm;
    ASSERT_EQ(r.charts[0].size(), 10u) << dPpm;
    // Within 2 ppm: at most 1.8 pixels over 1000 lines of 905.
    EXPECT_NEAR(r.dClock, 1.0 + dPpm * 1e-6, 2e-6) << dPpm;
    EXPECT_LE(WorstEdge(r.charts[0], 905), 2.0) << dPpm;
    EXPECT_GE(ChartPsnr(chart, r.charts[0]), 30.0) << dPpm;
  }
}

// A thousand lines, kept quick: the brightness itself instead of the
// subcarrier, and the clock error made by the transmitter (sampling at the
// rate a clock off by that much gives) instead of by resampling.
TEST(FaxReceiver, KeepsAThousandLinesStraightAtThreeHundredPpm) {
  const CChart chart = faxtest::TestChart(905, 1000);
  for (double dPpm : {-300.0, 300.0}) {
    CTransmission tx;
    tx.nPhasingLines = 20;
    tx.dStopSeconds = 2.0;
    tx.bBrightness = true;
    // The transmitter samples at about 11028.3 Hz for +300 ppm while the receiver is told 11025,
    // so a line lasts about 2757.08 samples instead of 2756.25. Left alone, that would shift each
    // line by 0.27 pixels, about 271 over the whole chart.
    tx.dRate = 11025.0 * (1.0 + dPpm * 1e-6);
    const CSent sent = faxtest::Transmit(tx, chart);
    const CReceived r = Receive(sent.samples, Settings(240, 288), 8192, 11025.0, true);
    ASSERT_EQ(r.nBegun, 1) << dPpm;
    ASSERT_EQ(r.charts[0].size(), 1000u) << dPpm;
    EXPECT_NEAR(r.dClock, 1.0 + dPpm * 1e-6, 2e-6) << dPpm;
    // The last row is set against the first, which shows a slope even if both lie within the limit
    // for the position itself.
    const double dDrift = faxtest::LeftEdge(r.charts[0][999].data(), 905) - faxtest::LeftEdge(r.charts[0][0].data(), 905);
    EXPECT_LE(std::fabs(dDrift), 2.0) << dPpm;
    EXPECT_LE(WorstEdge(r.charts[0], 905), 2.0) << dPpm;
    EXPECT_GE(ChartPsnr(chart, r.charts[0]), 30.0) << dPpm;
  }
}

TEST(FaxReceiver, WithoutPhasingTheManualClockStraightensTheChart) {
  const CChart chart = faxtest::TestChart(905, 200);
  CTransmission tx;
  tx.nPhasingLines = 0;
  const CSent sent = faxtest::Transmit(tx, chart);
  const std::vector<double> x = channel::ClockError(sent.samples, 300.0);
  CFaxSettings s = Settings(240, 288);
  // Without phasing the core has no pulses to measure, so the clock must come from dClock. The
  // value set below matches the 300 ppm put on the samples; at 1.0 the 200 lines would lean by
  // about 54 pixels.
  s.bPhasing = false;
  auto drift = [](const std::vector<std::vector<uint8_t>>& rows) {
    // Edge of the last row against the first, wrapped to half a line.
    double d = faxtest::LeftEdge(rows.back().data(), 905) - faxtest::LeftEdge(rows.front().data(), 905);
    return std::fabs(d);
  };
  s.dClock = 1.0003;
  const CReceived r = Receive(x, s, 4096);
  ASSERT_EQ(r.nBegun, 1);
  ASSERT_GE(r.charts[0].size(), 200u);
  // The edge sits somewhere (no phasing), but the same place in every row.
  std::vector<std::vector<uint8_t>> rows;
  for (auto& row : r.charts[0]) {
    std::vector<uint8_t> v(row);
    rows.push_back(v);
  }
  double dFirst = 0.0, dMax = 0.0;
  // Find the chart's edge column in the first chart row by its sharpest rise.
  int nEdge = 0, nRise = -1;
  for (int i = 0; i < 905; ++i) {
    const int d = rows[1][static_cast<size_t>((i + 1) % 905)] - rows[1][static_cast<size_t>(i)];
    // nEdge is the column just after the largest rise. The index wraps at 905, so an edge between
    // the last column and the first is found too.
    if (d > nRise) nRise = d, nEdge = (i + 1) % 905;
  }
  for (size_t y = 1; y < 200; ++y) {
    std::vector<uint8_t> rot(905);
    // The row is turned until the edge lies at column 0, where LeftEdge measures it in the other
    // tests. With nEdge at 900, rot[0] is column 900 and rot[5] is column 0.
    for (int i = 0; i < 905; ++i) rot[static_cast<size_t>(i)] = rows[y][static_cast<size_t>((i + nEdge) % 905)];
    const double e = faxtest::LeftEdge(rot.data(), 905);
    if (y == 1) dFirst = e;
    // Each row is compared with row 1, the one the edge was found in, so only movement counts and
    // not where the edge lies.
    dMax = std::max(dMax, std::fabs(e - dFirst));
  }
  EXPECT_LE(dMax, 2.0);
  (void)drift;
  // The tolerance is far below any measuring error: the clock set by hand must come back as it was
  // given.
  EXPECT_NEAR(r.dClock, 1.0003, 1e-12);
}

TEST(FaxReceiver, MeasuresAndTakesOffAFrequencyOffset) {
  const CChart chart = faxtest::TestChart(905, 12);
  CTransmission tx;
  const CSent sent = faxtest::Transmit(tx, chart);
  for (double dHz : {-50.0, 50.0}) {
    const CReceived r = Receive(channel::FrequencyOffset(sent.samples, 11025.0, dHz), Settings(240, 0));
    ASSERT_EQ(r.nBegun, 1) << dHz;
    // An offset of 50 Hz is 50 / 800 = 0.0625 of the range. If it stayed in, black would be about
    // 16 of 255 at +50 Hz, well over the mean of 3 allowed in the margin, and white would fall to
    // about 239 at -50 Hz.
    EXPECT_NEAR(r.dOffsetHz, dHz, 3.0) << dHz;
    ASSERT_EQ(r.charts[0].size(), 12u) << dHz;
    EXPECT_GE(ChartPsnr(chart, r.charts[0]), 30.0) << dHz;
    // The black margin stays black.
    double dSum = 0.0;
    int n = 0;
    // The margin is the last eighth of the line, columns 795 to 900 here. Four pixels are left off
    // at both ends so that the edges beside it do not count.
    for (const auto& row : r.charts[0])
      for (int x = 905 * 7 / 8 + 4; x < 905 - 4; ++x) dSum += row[static_cast<size_t>(x)], ++n;
    EXPECT_LE(dSum / n, 3.0) << dHz;
  }
}

TEST(FaxReceiver, FadingAndNoiseTogetherLeaveTheChartUsable) {
  const CChart chart = faxtest::TestChart(905, 12);
  const CSent sent = faxtest::Transmit(CTransmission{}, chart);
  // Fades of 12 dB at about 0.5 Hz on top of noise at 20 dB: a frequency
  // demodulator does not care about the level.
  const std::vector<double> x =
      channel::AddNoise(channel::Fade(sent.samples, 11025.0, 12.0, 0.5, 9), 11025.0, 20.0, 9);
  const CReceived r = Receive(x, Settings(240, 0));
  ASSERT_EQ(r.nBegun, 1);
  EXPECT_EQ(r.nByStopTone, 1);
  ASSERT_EQ(r.charts[0].size(), 12u);
  // The limit lies between the 30 dB asked of undisturbed charts and the 20 dB asked at an SNR of
  // 10 dB.
  EXPECT_GE(ChartPsnr(chart, r.charts[0]), 25.0);
  EXPECT_LE(WorstEdge(r.charts[0], 905), 2.0);
}

TEST(FaxReceiver, SilenceNoiseACarrierAndNumbersThatAreNotGiveNoChart) {
  const int n = static_cast<int>(11025 * 8);
  std::vector<double> silence(static_cast<size_t>(n), 0.0), noise(silence.size()), carrier(silence.size()),
      black(silence.size()), nan(silence.size(), std::numeric_limits<double>::quiet_NaN());
  std::mt19937 rng(3);
  std::normal_distribution<double> g(0.0, 0.3);
  for (int i = 0; i < n; ++i) {
    noise[static_cast<size_t>(i)] = g(rng);
    carrier[static_cast<size_t>(i)] = 0.5 * std::sin(6.283185307179586 * 1900.0 * i / 11025);
    black[static_cast<size_t>(i)] = 0.5 * std::sin(6.283185307179586 * 1500.0 * i / 11025);
  }
  // The 1900 Hz and 1500 Hz sines come out as steady grey and steady black, which have a valid
  // subcarrier but neither tones nor phasing pulses in them. A strong signal alone must not open a
  // chart.
  for (const auto* x : {&silence, &noise, &carrier, &black, &nan}) {
    const CReceived r = Receive(*x, Settings(120, 0));
    EXPECT_EQ(r.nBegun, 0);
    EXPECT_EQ(r.nEnded, 0);
  }
}

TEST(FaxReceiver, ABurstOfBadSamplesInAChartCostsOnlyItsLines) {
  const CChart chart = faxtest::TestChart(905, 16);
  CTransmission tx;
  CSent sent = faxtest::Transmit(tx, chart);
  const size_t nAt = static_cast<size_t>(sent.dChartStart + 8.5 * sent.dLineSamples);
  for (size_t i = nAt; i < nAt + 50; ++i) sent.samples[i] = std::numeric_limits<double>::quiet_NaN();
  sent.samples[nAt + 60] = std::numeric_limits<double>::infinity();
  const CReceived r = Receive(sent.samples, Settings(240, 288));
  ASSERT_EQ(r.nBegun, 1);
  ASSERT_EQ(r.charts[0].size(), 16u);
  // Apart from line 8, the chart is as sent.
  std::vector<std::vector<uint8_t>> rows = r.charts[0];
  // The row as sent takes the place of the spoilt one, so the PSNR speaks for the other 15 only.
  // The row count was checked before, so a lost line cannot hide behind this.
  rows[8] = std::vector<uint8_t>(chart.pixels.begin() + 8 * 905, chart.pixels.begin() + 9 * 905);
  EXPECT_GE(ChartPsnr(chart, rows), 30.0);
}

TEST(FaxReceiver, WithoutAutomaticStartItReceivesFromTheFirstSample) {
  const CChart chart = faxtest::TestChart(905, 10);
  CTransmission tx;
  tx.bStartTone = false;
  tx.bStopTone = false;
  const CSent sent = faxtest::Transmit(tx, chart);
  CFaxSettings s = Settings(240, 288);
  s.bAutoStartStop = false;
  const CReceived r = Receive(sent.samples, s);
  ASSERT_EQ(r.nBegun, 1);
  // No stop tone is sent, so it is the end of the input that must close the chart.
  EXPECT_EQ(r.nEnded, 1);
  ASSERT_GE(r.charts[0].size(), 10u);
  // The chart is matched against the first rows received, so phasing lines given out as picture
  // rows would fail here.
  EXPECT_GE(ChartPsnr(chart, r.charts[0]), 30.0);
  EXPECT_LE(WorstEdge({r.charts[0].begin(), r.charts[0].begin() + 10}, 905), 2.0);
}

TEST(FaxReceiver, AChartLongerThanItsLimitGoesOnAsANewChart) {
  const CChart chart = faxtest::TestChart(905, 12);
  const CSent sent = faxtest::Transmit(CTransmission{}, chart);
  CFaxSettings s = Settings(240, 288);
  s.nMaxChartLines = 5;
  const CReceived r = Receive(sent.samples, s);
  // Twelve lines with a limit of five make charts of 5, 5 and 2 lines. No line may be lost or
  // doubled where one chart passes into the next, and each part gets its own end event.
  ASSERT_EQ(r.nBegun, 3);
  EXPECT_EQ(r.nEnded, 3);
  EXPECT_EQ(r.charts[0].size(), 5u);
  EXPECT_EQ(r.charts[1].size(), 5u);
  EXPECT_EQ(r.charts[2].size(), 2u);
}

TEST(FaxReceiver, TwoTransmissionsGiveTwoCharts) {
  // The widths differ, so the second start tone has to replace the IOC taken from the first. With
  // the old one kept, rows of 905 pixels would give 0 dB against a chart of 1810.
  const CChart a = faxtest::TestChart(905, 6), b = faxtest::TestChart(1810, 4);
  CTransmission tx;
  CSent s1 = faxtest::Transmit(tx, a);
  tx.dStartToneHz = 300.0;
  const CSent s2 = faxtest::Transmit(tx, b);
  s1.samples.insert(s1.samples.end(), s2.samples.begin(), s2.samples.end());
  const CReceived r = Receive(s1.samples, Settings(240, 0));
  ASSERT_EQ(r.nBegun, 2);
  EXPECT_EQ(r.nByStopTone, 2);
  EXPECT_GE(ChartPsnr(a, r.charts[0]), 30.0);
  EXPECT_GE(ChartPsnr(b, r.charts[1]), 30.0);
}

TEST(FaxReceiver, RefusesSettingsItCannotUse) {
  using E = EFaxSettingsError;
  EXPECT_EQ(CFaxReceiverCore::CheckSettings(Settings(120, 576), 11025.0), E::None);
  EXPECT_EQ(CFaxReceiverCore::CheckSettings(Settings(100, 0), 11025.0), E::None);
  // Zero for both is accepted while phasing is on, since the signal can then supply them.
  EXPECT_EQ(CFaxReceiverCore::CheckSettings(Settings(0, 0), 11025.0), E::None);
  EXPECT_EQ(CFaxReceiverCore::CheckSettings(Settings(120, 500), 11025.0), E::Ioc);
  EXPECT_EQ(CFaxReceiverCore::CheckSettings(Settings(110, 576), 11025.0), E::LinesPerMinute);
  CFaxSettings s = Settings(120, 576);
  // NaN makes every ordering comparison false, so a test that only asks whether the clock is too
  // low or too high would let it through.
  s.dClock = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(CFaxReceiverCore::CheckSettings(s, 11025.0), E::Clock);
  // The clock is put right again first, so that the carrier is the only thing left to refuse. With
  // 400 Hz on either side, 5300 Hz reaches 5700 Hz, above half the sample rate at 5512.5 Hz.
  s.dClock = 1.0;
  s.dCentreHz = 5300.0;
  EXPECT_EQ(CFaxReceiverCore::CheckSettings(s, 11025.0), E::Carrier);
  EXPECT_EQ(CFaxReceiverCore::CheckSettings(Settings(120, 576), 0.0), E::Rate);
  // A line rate of 0 is to be measured from the phasing, so it cannot be combined with phasing
  // switched off.
  s = Settings(0, 576);
  s.bPhasing = false;
  EXPECT_EQ(CFaxReceiverCore::CheckSettings(s, 11025.0), E::NoPhasing);
}

}  // namespace
