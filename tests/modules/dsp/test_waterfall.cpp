// The waterfall module on a headless desktop: records pass unchanged, lines
// follow time at the record's rate, the display zooms, pans, reads out and
// marks, and the settings block survives a save and reopen and bad values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unistd.h>
#include <filesystem>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "app/AvailableProcesses.h"
#include "app/DocumentArchive.h"
#include "app/QuibDoc.h"
#include "controls/RegisterControls.h"
#include "engine/ActionClasses.h"
#include "engine/ActionEnd.h"
#include "framework/AppPalette.h"
#include "tests/TestPalette.h"
#include "framework/Archive.h"
#include "framework/Format.h"
#include "framework/HeadlessHost.h"
#include "modules/dsp/ActionWaterfall.h"
#include "modules/dsp/WaterfallDialog.h"
#include "tests/ChannelModel.h"

namespace {

using testsupport::Palette;

// The phase runs on from nStart, so records made at 0, 512, 1024 and so on join into one unbroken
// sine with no step at their edges. The rate stamped on the record is the one the tone was
// computed with, unless the caller overwrites it.
CDspRecordRef Tone(double dAmplitude, double dHz, double dRate, int32_t n, int64_t nStart = 0) {
  CDspRecordRef r;
  r.NewRecord();
  r->Allocate(n, dspDOUBLE);
  r->m_nCount = n;
  r->m_dSampleRate = dRate;
  for (int32_t i = 0; i < n; ++i)
    r->Doubles()[i] = dAmplitude * std::sin(2.0 * std::numbers::pi * dHz * static_cast<double>(nStart + i) / dRate);
  return r;
}

// At 8000 samples a second the band is 0 to 4000 Hz, so 400 columns make 10 Hz a pixel, and the
// expected values in the mouse tests come out whole.
constexpr int kW = 400, kH = 300;

class WaterfallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterControlClasses();
    host->m_bQuiet = true;
    host->m_pPalette = Palette();
    wf = std::make_unique<CActionWaterfall>();
    wf->CreatePanel();
    // A fatal failure in SetUp keeps the test body from running, so the tests need not check for
    // the window again.
    ASSERT_TRUE(wf->HasWindow());
    Display().OnSize(kW, kH);
  }
  CWaterfallWnd& Display() { return wf->GetDisplay(); }
  CDialogModel* Panel() { return wf->GetPanel(); }
  // Runs a record through; true when the same record came out.
  bool Pass(const CDspRecordRef& r) {
    // Compares the record's address, not its samples: a module that altered them in place would
    // still pass here. A test that cares about the contents has to copy them first.
    wf->m_qIn.AddTail(r);
    EXPECT_TRUE(wf->Process(0, 0));
    if (wf->m_qOut.GetCount() != 1) return false;
    CDspRecordRef out;
    wf->m_qOut.RemoveHead(out);
    return out.Get() == r.Get();
  }
  // nSeconds of a tone in records of 512.
  void Run(double dSeconds, double dAmplitude, double dHz, double dRate) {
    // Rounds up to whole records: 0.1 s at 8000 is 800 samples, fed as two records or 1024
    // samples. A failed ASSERT_TRUE leaves only this method, and the calling test carries on.
    const int64_t n = static_cast<int64_t>(dSeconds * dRate);
    for (int64_t i = 0; i < n; i += 512) ASSERT_TRUE(Pass(Tone(dAmplitude, dHz, dRate, 512, i)));
  }
  // Goes through the current view, so the column follows any zoom or pan made before the call.
  int PixelOf(double dHz) { return Display().GetView().ColumnOf(dHz, kW); }
  uint8_t Pixel(int x, int y) { return *Display().GetSurface().GetPixelPtr(x, y); }
  // The surface holds palette indices, so colours are compared by the nearest entry. Two colours
  // that share a nearest entry cannot be told apart here.
  uint8_t Index(COLORREF cr) { return static_cast<uint8_t>(Palette()->GetNearestPaletteIndex(cr)); }
  void Settle(CWaterfallSettings s) { wf->ApplySettings(s); }

  // Declared before wf, so it is destroyed after it: the module is taken down while the headless
  // host still exists.
  CScopedHeadlessHost host;
  std::unique_ptr<CActionWaterfall> wf;
};

TEST_F(WaterfallTest, NamesPanelAndDefaults) {
  EXPECT_STREQ(wf->GetName(), "Waterfall");
  EXPECT_STREQ(wf->GetTitle(), "Waterfall");
  ASSERT_EQ(host->m_windows.size(), 1u);
  CHeadlessPanelWindow* w = host->m_windows[0];
  EXPECT_TRUE(w->m_bResizable);
  EXPECT_EQ(w->m_nIconID, 142);
  EXPECT_EQ(w->m_strCaption, "Step 0 : Waterfall");
  EXPECT_EQ(w->m_pClientWnd, &Display());
  ASSERT_EQ(w->m_bars.size(), 1u);
  EXPECT_TRUE(w->m_bars[0].second);

  const CWaterfallSettings& s = wf->GetSettings();
  EXPECT_EQ(s, CWaterfallSettings());
  EXPECT_EQ(Panel()->GetCount(IDC_WATERFALL_SIZE), 7);
  EXPECT_EQ(Panel()->GetItemText(IDC_WATERFALL_SIZE, Panel()->GetCurSel(IDC_WATERFALL_SIZE)), "2048");
  EXPECT_EQ(Panel()->GetItemText(IDC_WATERFALL_WINDOW, Panel()->GetCurSel(IDC_WATERFALL_WINDOW)), "Hann");
  EXPECT_EQ(Panel()->GetItemText(IDC_WATERFALL_SPEED, Panel()->GetCurSel(IDC_WATERFALL_SPEED)), "10 lines/s");
  EXPECT_EQ(Panel()->GetItemText(IDC_WATERFALL_MARKERS, Panel()->GetCurSel(IDC_WATERFALL_MARKERS)), "None");
  EXPECT_EQ(Panel()->GetCheck(IDC_WATERFALL_AUTO), 1);
  // The floor field is disabled while automatic levels are on;
  // PanelSetsLevelsAveragingSizeAndWindow checks that it opens when they go off.
  EXPECT_FALSE(Panel()->IsEnabled(IDC_WATERFALL_FLOOR));
  EXPECT_EQ(Panel()->GetText(IDC_WATERFALL_SPAN), "0");
  // The whole band of the default rate until a record says otherwise.
  EXPECT_EQ(Display().GetView().dLow, 0.0);
  EXPECT_EQ(Display().GetView().dHigh, 11025.0 / 2);

  // A refused start reports one message and leaves the module usable: the same object starts just
  // below.
  EXPECT_FALSE(wf->Start(1, false));
  ASSERT_EQ(host->m_messages.size(), 1u);
  EXPECT_EQ(host->m_messages[0], "This module requires an input.");
  EXPECT_TRUE(wf->Start(2, true));
}

TEST_F(WaterfallTest, RecordsPassUnchangedAndLinesFollowTheRecordsRate) {
  ASSERT_TRUE(wf->Start(2, true));
  // A record of colour values is not a signal: it has to come out like any other but must not
  // reach the analyser, hence the spectrum count of 0.
  CDspRecordRef picture;
  picture.NewRecord();
  picture->Allocate(64, dspRGBQUAD);
  picture->m_nCount = 64;
  EXPECT_TRUE(Pass(picture));
  EXPECT_EQ(wf->GetAnalyser().GetSpectrumCount(), 0);

  const CDspRecordRef r = Tone(0.5, 1000.0, 48000.0, 512);
  // Copied beforehand because Pass only shows that the same object came out, not that its samples
  // were left alone.
  const std::vector<double> before(r->Doubles(), r->Doubles() + 512);
  EXPECT_TRUE(Pass(r));
  EXPECT_EQ(std::vector<double>(r->Doubles(), r->Doubles() + 512), before);
  EXPECT_EQ(wf->GetAnalyser().GetRate(), 48000.0);
  // With no span set the view covers the whole band and follows the record's rate: half of 48000.
  EXPECT_EQ(Display().GetView().dHigh, 24000.0);

  // Two seconds at 10 lines a second, at 8000 and then 44100 samples a second.
  for (double dRate : {8000.0, 44100.0}) {
    // Lines are counted in signal time, not in samples or records. At 8000 the two seconds become
    // 32 records, or 2.048 s, and at 44100 they become 173 records, or about 2.009 s; both should
    // give about 20 lines, and the tolerance of one covers the rounding.
    Run(2.0, 0.5, 1000.0, dRate);
    EXPECT_NEAR(Display().GetLineCount(), 20, 1) << dRate;
    // This is a single record of 512 samples, about 11 ms at 48000. That is far short of the 100
    // ms between lines, so the count stays at 0 once the change of rate has cleared the history.
    Run(0.01, 0.5, 1000.0, 48000.0);  // a new rate starts afresh
    EXPECT_EQ(Display().GetLineCount(), 0);
  }
  Panel()->UserSelect(IDC_WATERFALL_SPEED, 5);
  EXPECT_EQ(wf->GetLinesPerSecond(), 50.0);
  // The rate is still 48000 from the end of the loop, where the count was 0, so the lines counted
  // here all come from this run at the new speed.
  Run(1.0, 0.5, 1000.0, 48000.0);
  EXPECT_NEAR(Display().GetLineCount(), 50, 1);
}

// A minute of a sound card's records, each stamped with the rate Wave Input
// Device measures: the history grows line by line and is never cleared.
TEST_F(WaterfallTest, ASoundCardsWanderingRateKeepsTheHistory) {
  ASSERT_TRUE(wf->Start(2, true));
  channel::CMeasuredRate rate(11025.0);
  int32_t nLast = 0;
  bool bMoved = false;
  for (int64_t i = 0; i < 60 * 11025; i += 512) {
    const double dRate = rate.At(static_cast<size_t>(i));
    // Remembers whether the stamped rate ever left 11025. Without that the test could pass without
    // having tried a wandering rate at all.
    bMoved = bMoved || dRate != 11025.0;
    CDspRecordRef r = Tone(0.5, 1000.0, 11025.0, 512, i);
    // Only the stamp wanders; the samples themselves are still computed at 11025.
    r->m_dSampleRate = dRate;
    ASSERT_TRUE(Pass(r));
    ASSERT_GE(Display().GetLineCount(), nLast) << "cleared at sample " << i << ", rate " << dRate;
    nLast = Display().GetLineCount();
  }
  EXPECT_TRUE(bMoved);
  // A minute at 10 lines a second makes about 600, and 590 leaves some margin. When the display
  // has fewer rows than that, a full display is enough.
  EXPECT_GE(nLast, std::min(590, Display().GetWaterfallRows()));
  // The analyser stays at exactly 11025 although the stamps moved: small deviations are not taken
  // over as a new rate.
  EXPECT_EQ(wf->GetAnalyser().GetRate(), 11025.0);
  // Five records, about 58 ms at 44100, are too short for a new line, so a count of 0 shows that
  // the old history is gone.
  Run(0.05, 0.5, 1000.0, 44100.0);  // another source: a real change
  EXPECT_EQ(Display().GetLineCount(), 0);
}

TEST_F(WaterfallTest, DrawsTheToneInTheNewestLineAndTheTrace) {
  CWaterfallSettings s;
  // Fixed levels make the expected colour and trace height computable; automatic ones would depend
  // on the signal.
  s.nAutoLevels = 0;
  s.dFloorDb = -100.0;
  s.dRangeDb = 100.0;
  Settle(s);
  ASSERT_TRUE(wf->Start(2, true));
  // 1000 Hz falls exactly on bin 256 of 2048 at 8000, so the tone shows its full level: amplitude
  // 0.5 is 20 log10(0.5), or -6.02 dBFS.
  Run(1.0, 0.5, 1000.0, 8000.0);
  Display().Render();
  const int x = PixelOf(1000.0), y = Display().GetWaterfallTop();
  // -6 dBFS on a 100 dB range from -100: the colour step near the top.
  EXPECT_EQ(Pixel(x, y), Display().ColourIndex(Display().ColourStep(-6.02)));
  EXPECT_GE(Display().ColourStep(-6.02), 55);
  // Sixty columns on is 1600 Hz, well clear of the tone, where the level lies below the floor and
  // takes the lowest colour.
  EXPECT_EQ(Pixel(x + 60, y), Display().ColourIndex(0));
  EXPECT_EQ(Pixel(x, kH - 1), Display().ColourIndex(0));  // no line down there yet
  // The trace reaches 6 % below the top of its area at the tone only.
  const int yTrace = Display().GetTraceHeight() - 1 - static_cast<int>(0.9398 * (Display().GetTraceHeight() - 1));
  bool bHit = false;
  // One row either side allows for rounding. 0.9398 is (100 - 6.02) / 100, the tone's place within
  // the range.
  for (int yy = yTrace - 1; yy <= yTrace + 1; ++yy) bHit |= Pixel(x, yy) == Index(PALETTERGB(255, 255, 0));
  EXPECT_TRUE(bHit);
  EXPECT_NE(Pixel(x + 60, yTrace), Index(PALETTERGB(255, 255, 0)));
}

TEST_F(WaterfallTest, WheelZoomsAboutThePointerAndDragPans) {
  Run(0.1, 0.5, 1000.0, 8000.0);  // the band is 0 to 4000 Hz
  // One notch narrows the span to 0.8 of itself and holds the frequency under the pointer. Column
  // 100 is 1000 Hz, a quarter of the way across, so the new 3200 Hz span runs from 200 to 3400 Hz
  // with its centre at 1800.
  ASSERT_TRUE(Display().OnMouseWheel(CPoint{100, 200}, 120));
  CFrequencyView v = Display().GetView();
  EXPECT_DOUBLE_EQ(v.Span(), 3200.0);
  EXPECT_DOUBLE_EQ(v.FrequencyAt(100, kW), 1000.0);
  EXPECT_EQ(Panel()->GetText(IDC_WATERFALL_SPAN), "3200");
  EXPECT_EQ(Panel()->GetText(IDC_WATERFALL_CENTRE), "1800");

  // Dragging 50 pixels to the left shows 400 Hz further up.
  Display().OnLButtonDown(CPoint{200, 150});
  // The drag comes in two moves, 30 and then 20 pixels, at 8 Hz a pixel. Their sum must be 400 Hz;
  // counting each move from the button press would give 80 pixels.
  Display().OnMouseMove(CPoint{170, 150});
  Display().OnMouseMove(CPoint{150, 150});
  Display().OnLButtonUp(CPoint{150, 150});
  EXPECT_DOUBLE_EQ(Display().GetView().dLow, v.dLow + 400.0);
  // Not beyond the band's edge.
  Display().OnLButtonDown(CPoint{300, 150});
  // 300 pixels would be 2400 Hz and take the upper edge from 3800 to 6200 Hz. The view stops at
  // 4000 instead.
  Display().OnMouseMove(CPoint{0, 150});
  Display().OnLButtonUp(CPoint{0, 150});
  EXPECT_DOUBLE_EQ(Display().GetView().dHigh, 4000.0);
  // Moves without the button only move the readout.
  Display().OnMouseMove(CPoint{300, 150});
  EXPECT_DOUBLE_EQ(Display().GetView().dHigh, 4000.0);

  // Zooming in stops at the narrowest span; out, at the whole band.
  for (int i = 0; i < 60; ++i) Display().OnMouseWheel(CPoint{200, 200}, 120);
  // Sixty notches of 0.8 would leave under 0.01 Hz of the 4000, so the limit, which depends on the
  // bin width, is what holds here.
  EXPECT_NEAR(Display().GetView().Span(), MinimumSpan(wf->GetAnalyser().GetBinWidth()), 1e-9);
  // Eighty notches arrive in a single event. The setting then becomes 0, which stands for the
  // whole band, rather than 4000, so the view can go on following the rate.
  Display().OnMouseWheel(CPoint{200, 200}, -120 * 80);
  EXPECT_EQ(wf->GetSettings().dSpanHz, 0.0);
  EXPECT_EQ(Display().GetView().Span(), 4000.0);
  EXPECT_EQ(Panel()->GetText(IDC_WATERFALL_SPAN), "0");

  // The panel sets them too; Full returns to the whole band.
  Panel()->UserEditText(IDC_WATERFALL_SPAN, "1000");
  Panel()->UserEditText(IDC_WATERFALL_CENTRE, "1500");
  v = Display().GetView();
  EXPECT_EQ(v.dLow, 1000.0);
  EXPECT_EQ(v.dHigh, 2000.0);
  Panel()->UserEditText(IDC_WATERFALL_CENTRE, "15x");  // not a number yet
  EXPECT_EQ(Display().GetView().dLow, 1000.0);
  Panel()->UserClick(IDC_WATERFALL_FULL);
  EXPECT_EQ(Display().GetView().Span(), 4000.0);
}

TEST_F(WaterfallTest, ReadoutGivesFrequencyToOneHertzAndTheLevelUnderThePointer) {
  ASSERT_TRUE(wf->Start(2, true));
  Run(1.0, 0.5, 1500.0, 8000.0);  // 1500 Hz is bin 384 of 2048 at 8000
  // 400 Hz about 1500 puts 1300 Hz at column 0, so column x reads 1300 + x Hz.
  Panel()->UserEditText(IDC_WATERFALL_SPAN, "400");
  Panel()->UserEditText(IDC_WATERFALL_CENTRE, "1500");  // 1 Hz a pixel
  EXPECT_EQ(Display().ReadoutText(), "");
  Display().OnMouseMove(CPoint{200, 10});  // over the trace
  EXPECT_EQ(Display().ReadoutText(), "1500 Hz  -6.0 dBFS");
  // One pixel on, the frequency changes but the level does not: a bin is about 3.9 Hz wide, so
  // 1501 Hz still belongs to the tone's bin.
  Display().OnMouseMove(CPoint{201, Display().GetWaterfallTop()});  // the newest line
  EXPECT_EQ(Display().ReadoutText(), "1501 Hz  -6.0 dBFS");
  Display().OnMouseMove(CPoint{150, kH - 1});  // below the lines made so far
  EXPECT_EQ(Display().ReadoutText(), "1450 Hz");
  Display().OnMouseLeave();
  EXPECT_EQ(Display().ReadoutText(), "");
}

TEST_F(WaterfallTest, MarkersArePlacedRemovedAndPresetsShown) {
  Run(0.1, 0.5, 1000.0, 8000.0);  // 10 Hz a pixel
  // Column 123 at 10 Hz a pixel is 1230 Hz, and column 300 is 3000 Hz.
  Display().OnLButtonDblClk(CPoint{123, 200});
  Display().OnLButtonDblClk(CPoint{300, 200});
  ASSERT_EQ(wf->GetSettings().userMarkers, (std::vector<double>{1230.0, 3000.0}));
  EXPECT_TRUE(Panel()->IsEnabled(IDC_WATERFALL_CLEAR));
  Display().Render();
  const uint8_t nUser = Index(PALETTERGB(0, 255, 0));
  EXPECT_EQ(Pixel(123, 5), nUser);
  EXPECT_EQ(Pixel(123, Display().GetWaterfallTop()), nUser);
  EXPECT_NE(Pixel(124, 5), nUser);

  // Four pixels from the marker at column 123 is close enough to remove it; column 200 below is
  // 100 pixels from the one that is left.
  Display().OnRButtonDown(CPoint{127, 50});  // within reach of 1230 Hz
  EXPECT_EQ(wf->GetSettings().userMarkers, (std::vector<double>{3000.0}));
  Display().OnRButtonDown(CPoint{200, 50});  // nothing near
  EXPECT_EQ(wf->GetSettings().userMarkers.size(), 1u);
  // One marker is still there, so forty more at different columns go past the limit, and the
  // surplus is dropped.
  for (int i = 0; i < 40; ++i) Display().OnLButtonDblClk(CPoint{i, 200});
  EXPECT_EQ(wf->GetSettings().userMarkers.size(), CWaterfallSettings::kMaxUserMarkers);
  Panel()->UserClick(IDC_WATERFALL_CLEAR);
  EXPECT_TRUE(wf->GetSettings().userMarkers.empty());
  EXPECT_FALSE(Panel()->IsEnabled(IDC_WATERFALL_CLEAR));

  struct {
    int nItem;
    std::vector<double> marks;
  } presets[] = {{1, {1200.0, 1500.0, 1900.0, 2300.0}}, {2, {1500.0, 1900.0, 2300.0}}};
  const uint8_t nPreset = Index(PALETTERGB(255, 0, 255));
  for (const auto& p : presets) {
    Panel()->UserSelect(IDC_WATERFALL_MARKERS, p.nItem);
    EXPECT_EQ(PresetMarkers(wf->GetSettings().nMarkerPreset), p.marks);
    Display().Render();
    int nColumns = 0;
    // Counting the whole row also shows that no marker of the previous preset was left behind.
    for (int x = 0; x < kW; ++x) nColumns += Pixel(x, 5) == nPreset;
    EXPECT_EQ(nColumns, static_cast<int>(p.marks.size())) << p.nItem;
    for (double f : p.marks) EXPECT_EQ(Pixel(PixelOf(f), 5), nPreset) << f;
  }
  EXPECT_EQ(Pixel(PixelOf(1200.0), 5) == nPreset, false);  // FAX has no 1200 Hz
}

TEST_F(WaterfallTest, PanelSetsLevelsAveragingSizeAndWindow) {
  Run(0.5, 0.5, 1000.0, 8000.0);
  // Taking the levels over keeps the automatic ones.
  const double dFloor = Display().GetFloorDb(), dRange = Display().GetRangeDb();
  // Switching automatic levels off copies the levels on display into the settings, so the picture
  // does not jump when the user takes over.
  Panel()->UserClick(IDC_WATERFALL_AUTO);
  EXPECT_EQ(wf->GetSettings().nAutoLevels, 0);
  EXPECT_EQ(wf->GetSettings().dFloorDb, dFloor);
  EXPECT_EQ(wf->GetSettings().dRangeDb, dRange);
  EXPECT_TRUE(Panel()->IsEnabled(IDC_WATERFALL_FLOOR));
  // A lone minus sign is a number half typed: the old floor stays until the text can be read.
  Panel()->UserEditText(IDC_WATERFALL_FLOOR, "-");
  EXPECT_EQ(wf->GetSettings().dFloorDb, dFloor);
  Panel()->UserEditText(IDC_WATERFALL_FLOOR, "-90");
  Panel()->UserEditText(IDC_WATERFALL_RANGE, "3");  // below the least range
  EXPECT_EQ(Display().GetFloorDb(), -90.0);
  EXPECT_EQ(Display().GetRangeDb(), CWaterfallSettings::kMinRangeDb);

  Panel()->UserEditText(IDC_WATERFALL_AVERAGE, "8");
  EXPECT_EQ(wf->GetAnalyser().GetAveraging(), 8);
  Panel()->UserClick(IDC_WATERFALL_PEAK);
  EXPECT_TRUE(wf->GetAnalyser().GetPeakHold());
  // A new size or window clears the history, but the rate learned from the records and the
  // averaging must carry over to the analyser.
  Panel()->UserSelect(IDC_WATERFALL_SIZE, 5);
  Panel()->UserSelect(IDC_WATERFALL_WINDOW, 1);
  EXPECT_EQ(wf->GetAnalyser().GetSize(), 8192);
  EXPECT_EQ(wf->GetAnalyser().GetWindow(), kWaterfallBlackmanHarris);
  EXPECT_EQ(wf->GetAnalyser().GetRate(), 8000.0);  // kept from the records
  EXPECT_EQ(wf->GetAnalyser().GetAveraging(), 8);
  EXPECT_EQ(Display().GetLineCount(), 0);

  const int nTop = Display().GetWaterfallTop();
  Panel()->UserClick(IDC_WATERFALL_TRACE);
  // With the trace hidden only the frequency scale is left above the waterfall, which moves up to
  // take the space.
  EXPECT_EQ(Display().GetWaterfallTop(), CWaterfallWnd::kScaleHeight);
  EXPECT_LT(Display().GetWaterfallTop(), nTop);
}

TEST_F(WaterfallTest, AutomaticLevelsBracketNoiseAndTone) {
  ASSERT_TRUE(wf->Start(2, true));
  // A tone at -20 dBFS over a noise floor.
  uint32_t nSeed = 1;
  for (int64_t i = 0; i < 8000 * 2; i += 512) {
    CDspRecordRef r = Tone(0.1, 1000.0, 8000.0, 512, i);
    for (int j = 0; j < 512; ++j) {
      // A fixed seed and unsigned wrap-around give the same noise on every run. The top 16 bits
      // scale to -1 up to just under 1, so the noise stays within 0.001 of the tone.
      nSeed = nSeed * 1103515245u + 12345u;
      r->Doubles()[j] += 1e-3 * ((nSeed >> 16) / 32768.0 - 1.0);
    }
    ASSERT_TRUE(Pass(r));
  }
  // The tone's amplitude of 0.1 is -20 dBFS; the top of the range must not cut it off, nor lie
  // above full scale.
  const double dTop = Display().GetFloorDb() + Display().GetRangeDb();
  EXPECT_GE(dTop, -20.0);
  EXPECT_LE(dTop, 0.0);
  // The noise: the median level of the bins above the tone.
  std::vector<double> upper(wf->GetAnalyser().GetLevels().begin() + 400, wf->GetAnalyser().GetLevels().end());
  // Bin 400 is about 1560 Hz and the tone sits at bin 256, so these bins hold noise only. The
  // median is not upset by single high or low bins.
  std::nth_element(upper.begin(), upper.begin() + upper.size() / 2, upper.end());
  const double dNoise = upper[upper.size() / 2];
  EXPECT_LE(Display().GetFloorDb(), dNoise - 5.0);
  EXPECT_GE(Display().GetFloorDb(), dNoise - 25.0);
  EXPECT_EQ(Panel()->GetText(IDC_WATERFALL_FLOOR), std::to_string(static_cast<int>(Display().GetFloorDb())));
}

// The settings block a document stores, field for field.
CArchive Block(const CRect& rc, int32_t nSize, int32_t nWindow, double dFloor, double dRange, int32_t nAuto,
               int32_t nAverage, int32_t nPeak, double dSpan, double dCentre, int32_t nPreset, int32_t nCount,
               const std::vector<double>& marks) {
  // nCount is written apart from marks, so a test can store a count that does not match the
  // markers that follow.
  CArchive ar;
  ar << rc << nSize << nWindow << dFloor << dRange << nAuto << nAverage << nPeak << dSpan << dCentre << nPreset
     << nCount;
  for (double f : marks) ar << f;
  return ar;
}

TEST_F(WaterfallTest, StoresItsBlockFieldForField) {
  CWaterfallSettings s;
  s.nFFTSize = 8192;
  s.nWindow = kWaterfallBlackmanHarris;
  s.dFloorDb = -90.5;
  s.dRangeDb = 60.0;
  s.nAutoLevels = 0;
  s.nAveraging = 8;
  s.nPeakHold = 1;
  s.dSpanHz = 1200.0;
  s.dCentreHz = 1750.0;
  s.nMarkerPreset = kMarkersSSTV;
  s.userMarkers = {1234.0, 2100.0};
  Settle(s);
  wf->m_rcPanel = CRect(1, 2, 300, 400);
  CArchive out;
  wf->Serialize(out);
  // Compared byte for byte, so a change in the order or width of a field shows up even if saving
  // and loading still agree with each other.
  EXPECT_EQ(out.Buffer(), Block(CRect(1, 2, 300, 400), 8192, 1, -90.5, 60.0, 0, 8, 1, 1200.0, 1750.0, 1, 2,
                                {1234.0, 2100.0})
                              .Buffer());
  EXPECT_EQ(out.Buffer().size(), 16u + 4 + 4 + 8 + 8 + 4 + 4 + 4 + 8 + 8 + 4 + 4 + 16);

  CArchive in(out.Buffer());
  // This module has no panel: the settings must load, and reach its analyser, without a window.
  CActionWaterfall back;
  back.Serialize(in);
  EXPECT_FALSE(in.Failed());
  EXPECT_EQ(in.Remaining(), 0u);
  EXPECT_EQ(back.GetSettings(), s);
  EXPECT_EQ(back.m_rcPanel, CRect(1, 2, 300, 400));
  EXPECT_EQ(back.GetAnalyser().GetSize(), 8192);
  EXPECT_EQ(back.GetAnalyser().GetAveraging(), 8);
}

TEST_F(WaterfallTest, BadValuesInADocumentAreHandled) {
  const CRect rc(0, 0, 10, 10);
  const double kNaN = std::nan("");
  // Values out of range fall back or are brought into range.
  {
    // Each field is bad in its own way. An unknown size, window or preset and a floor that is not
    // a number fall back to the default; -5 dB and 5000 averages go to the nearest limit; the
    // flags 3 and -2 become 1; of the markers only 1500 is kept.
    CArchive in(Block(rc, 1000, 7, kNaN, -5.0, 3, 5000, -2, -3.0, INFINITY, 9, 3, {kNaN, 1500.0, -1.0}).Buffer());
    CActionWaterfall w;
    w.Serialize(in);
    ASSERT_FALSE(in.Failed());
    const CWaterfallSettings& s = w.GetSettings();
    EXPECT_EQ(s.nFFTSize, 2048);
    EXPECT_EQ(s.nWindow, kWaterfallHann);
    EXPECT_EQ(s.dFloorDb, -100.0);
    EXPECT_EQ(s.dRangeDb, CWaterfallSettings::kMinRangeDb);
    EXPECT_EQ(s.nAutoLevels, 1);
    EXPECT_EQ(s.nAveraging, CWaterfallAnalyser::kMaxAveraging);
    EXPECT_EQ(s.nPeakHold, 1);
    EXPECT_EQ(s.dSpanHz, 0.0);
    EXPECT_EQ(s.dCentreHz, 0.0);
    EXPECT_EQ(s.nMarkerPreset, kMarkersNone);
    EXPECT_EQ(s.userMarkers, std::vector<double>{1500.0});
    EXPECT_EQ(w.GetAnalyser().GetSize(), 2048);
  }
  // A marker count the file cannot hold fails the document before anything
  // is made of it; one it holds is read through, keeping the first markers.
  for (int32_t nCount : {-1, 0x7FFFFFFF, 3}) {
    // A negative count, a huge one, and 3 with only two markers stored. Even in the last case the
    // two that could be read are not kept.
    CArchive in(Block(rc, 2048, 0, -100.0, 80.0, 1, 0, 0, 0.0, 0.0, 0, nCount, {1.0, 2.0}).Buffer());
    CActionWaterfall w;
    w.Serialize(in);
    EXPECT_TRUE(in.Failed()) << nCount;
    EXPECT_TRUE(w.GetSettings().userMarkers.empty());
  }
  std::vector<double> many(1000);
  for (size_t i = 0; i < many.size(); ++i) many[i] = 100.0 + static_cast<double>(i);
  CArchive tail = Block(rc, 2048, 0, -100.0, 80.0, 1, 0, 0, 0.0, 0.0, 0, 1000, many);
  // Reading 77 back at the end proves that all 1000 markers were consumed, though only the first
  // are kept. Stopping at the limit would leave the next module reading marker bytes.
  tail << int32_t{77};  // what the next module would read
  CArchive in(tail.Buffer());
  CActionWaterfall w;
  w.Serialize(in);
  ASSERT_FALSE(in.Failed());
  EXPECT_EQ(w.GetSettings().userMarkers.size(), CWaterfallSettings::kMaxUserMarkers);
  // The markers start at 100 and go up by 1, so 131 is the 32nd.
  EXPECT_EQ(w.GetSettings().userMarkers.back(), 131.0);
  EXPECT_EQ(in.ReadInt32(), 77);
}

TEST_F(WaterfallTest, MarkersAndSpanSurviveASaveAndReopen) {
  // Loading creates the steps of a document from their class names, so the classes must be
  // registered first.
  RegisterAllActionClasses();
  ASSERT_NE(FindActionClass("CActionWaterfall"), nullptr);
  CQuibDoc doc;
  ASSERT_TRUE(doc.OnNewDocument());
  auto* p = new CActionWaterfall;
  doc.m_list.Insert(p, doc.m_list.GetAt(0));
  p->CreatePanel();
  p->GetDisplay().OnSize(kW, kH);
  p->GetDisplay().OnMouseWheel(CPoint{100, 100}, 240);
  p->GetDisplay().OnLButtonDblClk(CPoint{150, 100});
  p->GetDisplay().OnLButtonDblClk(CPoint{250, 100});
  p->GetPanel()->UserSelect(IDC_WATERFALL_MARKERS, 2);
  const CWaterfallSettings s = p->GetSettings();
  // Makes sure there is something to lose: with default settings the comparison after loading
  // would prove little.
  ASSERT_GT(s.dSpanHz, 0.0);
  ASSERT_EQ(s.userMarkers.size(), 2u);

  const std::string strPath =
      (std::filesystem::temp_directory_path() / ("waterfall-" + std::to_string(::getpid()) + ".quib")).string();
  ASSERT_TRUE(doc.SaveToFile(strPath));
  CQuibDoc reopened;
  ASSERT_TRUE(reopened.LoadFromFile(strPath));
  // Removed before the checks that follow, so a failure there does not leave the file behind.
  std::filesystem::remove(strPath);
  auto* q = dynamic_cast<CActionWaterfall*>(reopened.m_list.GetAt(0));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->GetSettings(), s);
  // No CreatePanel call was made for this one: loading the document opened the panel itself.
  EXPECT_TRUE(q->HasWindow());
  EXPECT_EQ(q->GetPanel()->GetText(IDC_WATERFALL_SPAN), p->GetPanel()->GetText(IDC_WATERFALL_SPAN));
  EXPECT_EQ(q->GetPanel()->GetCurSel(IDC_WATERFALL_MARKERS), 2);
}

}  // namespace

// The levels at the top and bottom of the trace stay readable when the trace
// runs through them: noise a few dB over the floor puts it in the lower one.
TEST_F(WaterfallTest, TheLevelLabelsAreNotOverdrawnByTheTrace) {
  // A fixed seed keeps the noise, and with it the trace, alike from run to run.
  std::mt19937 gen(7);
  std::normal_distribution<double> noise(0.0, 0.01);
  auto RunNoise = [&](double dSeconds) {
    for (int64_t i = 0; i < static_cast<int64_t>(dSeconds * 8000); i += 512) {
      CDspRecordRef r = Tone(0.0, 1000.0, 8000.0, 512, i);
      // The record comes from Tone with amplitude 0 only for its size and rate; the samples are
      // all replaced by noise.
      for (int32_t k = 0; k < 512; ++k) r->Doubles()[k] = noise(gen);
      ASSERT_TRUE(Pass(r));
    }
  };
  ASSERT_TRUE(wf->Start(2, true));
  RunNoise(0.5);
  ASSERT_GT(Display().GetLineCount(), 0);
  std::vector<float> line(Display().GetHistoryLine(0), Display().GetHistoryLine(0) + 100);
  // Partial sorting puts the median of the first 100 bins at index 50, a fair estimate of the
  // noise level.
  std::nth_element(line.begin(), line.begin() + 50, line.end());
  CWaterfallSettings s = wf->GetSettings();
  s.nAutoLevels = 0;
  // Puts the floor 4 to 5 dB under the noise: a median of -52.3 gives -57. On a 100 dB range the
  // trace then runs about a twentieth of the way up, at the height of the lower label.
  s.dFloorDb = std::floor(line[50]) - 4.0;
  s.dRangeDb = 100.0;
  Settle(s);
  RunNoise(0.3);
  Display().Render();

  const int Ht = Display().GetTraceHeight();
  ASSERT_GT(Ht, 40);
  const uint8_t nTrace = Index(PALETTERGB(255, 255, 0));
  // The trace is there, low in its area...
  int nLow = 0;
  for (int x = 0; x < kW / 2; ++x)
    for (int y = Ht - 18; y < Ht; ++y) nLow += Pixel(x, y) == nTrace;
  // Without this check the test below would also pass with no trace drawn. Only the left half is
  // counted, as the label stands at the right.
  ASSERT_GT(nLow, 50);
  // ...but not under the lower label (headless text is 8 x 16 a character).
  const int nTextW = static_cast<int>(FormatLimited(63, "%.0f dBFS", s.dFloorDb).size()) * kNominalCharWidth;
  int nUnder = 0;
  // The label's box ends two pixels short of the right and bottom edges. A text such as "-57 dBFS"
  // has 8 characters and so covers columns 334 to 397.
  for (int x = kW - 2 - nTextW; x < kW - 2; ++x)
    for (int y = Ht - 2 - kNominalCharHeight; y < Ht - 2; ++y) nUnder += Pixel(x, y) == nTrace;
  EXPECT_EQ(nUnder, 0);
}
