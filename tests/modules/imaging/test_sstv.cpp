/*
 * Feeds the SSTV converter tone frequencies in kHz and checks the picture lines, states, panel
 * texts and stored settings that come out. Most tests build a CSSTVRun, which starts the
 * converter, feed it a low tone until it leaves SyncSearch, then feed pixel tones and collect the
 * finished lines from its output queue. The converter measures time by counting samples, so the
 * sample counts in the tests are durations in units of kDt. The remaining tests use CActionSSTV
 * directly, for its settings, check boxes and refusals, or within an action list.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "controls/RegisterControls.h"
#include "controls/RotaryCtl.h"
#include "controls/UpDnCtl.h"
#include "engine/ActionList.h"
#include "engine/RunState.h"
#include "framework/Archive.h"
#include "framework/HeadlessHost.h"
#include "modules/imaging/ActionSSTV.h"
#include "modules/imaging/SSTVDialog.h"

namespace {

constexpr double kDt = 1000.0 / 11025.0;  // ms per sample at skew 1.0

// Counts only notifications with hint 1 and ignores the others.
class CCountingObserver : public CActionObserver {
 public:
  void OnActionChange(int32_t nHint) override {
    if (nHint == 1) ++m_nChanges;
  }
  int m_nChanges = 0;
};

// A converter that has been started, fed frequency samples (kHz) in records.
struct CSSTVRun {
  // Declared before the converter, so it is created first and still exists while the converter is
  // destroyed.
  CScopedHeadlessHost host;
  CActionSSTV sstv;
  explicit CSSTVRun(int32_t nMode = 1, bool bPanel = false) {
    host->m_bQuiet = true;
    // Done before CreatePanel, because the panel contains custom controls of the RotaryCtl and
    // UpDownCtl classes.
    RegisterControlClasses();
    sstv.m_nMode = nMode;
    sstv.m_nStep = 2;
    if (bPanel) sstv.CreatePanel();
    // The ASSERT macros return from the function and cannot be used in a constructor, so a refused
    // start is reported but the test goes on.
    EXPECT_TRUE(sstv.Start(2, true));
  }
  // Each call queues one record and processes it at once. The converter keeps its state from one
  // record to the next, so a sync or a line may be spread over several calls. The result is that
  // of Process.
  bool Feed(const std::vector<double>& f, double dRate = 11025.0) {
    CDspRecordRef r;
    r.NewRecord();
    r->Allocate(static_cast<int32_t>(f.size()), dspDOUBLE);
    r->m_nCount = static_cast<int32_t>(f.size());
    r->m_dSampleRate = dRate;
    std::copy(f.begin(), f.end(), r->Doubles());
    sstv.m_qIn.AddTail(r);
    return sstv.Process(2, 0);
  }
  void Feed(double f, int n) { Feed(std::vector<double>(static_cast<size_t>(n), f)); }
  // Empties the output queue, oldest line first, so a second call returns only what was put out
  // since. The returned references keep the records alive while a test reads their pixels.
  std::vector<CDspRecordRef> Lines() {
    std::vector<CDspRecordRef> v;
    while (!sstv.m_qOut.IsEmpty()) {
      CDspRecordRef r;
      sstv.m_qOut.RemoveHead(r);
      v.push_back(r);
    }
    return v;
  }
};

// Pairs a mode with the longest low tone that must still leave the converter searching. One more
// sample has to bring it to nStateAfter.
struct CSyncCase {
  int32_t nMode;
  int nNotYet;  // low samples that do not yet make a sync
  int32_t nStateAfter;
};

TEST(SSTV, SyncIsTakenAfterMoreThanHalfThePorch) {
  // Scottie 1: 2.5 ms is 27.56 samples; 27 give 2.449 ms. Scottie 2: 5 ms is
  // 55.125 samples.
  for (CSyncCase c : {CSyncCase{1, 27, CActionSSTV::RedScan}, CSyncCase{2, 55, CActionSSTV::RedScan},
                      CSyncCase{3, 27, CActionSSTV::GreyScan}, CSyncCase{4, 27, CActionSSTV::GreyScan}}) {
    CSSTVRun run(c.nMode);
    run.Feed(1.2, c.nNotYet);
    EXPECT_EQ(run.sstv.m_nState, CActionSSTV::SyncSearch) << "mode " << c.nMode;
    // The 28th sample gives 2.540 ms for a limit of 2.5, and in Scottie 2 the 56th gives 5.079 ms
    // for a limit of 5.
    run.Feed(1.2, 1);
    EXPECT_EQ(run.sstv.m_nState, c.nStateAfter) << "mode " << c.nMode;
    // The line clock starts at exactly half the porch, 2.5 ms in mode 1, and not at the 2.540 ms
    // of low tone actually counted.
    EXPECT_EQ(run.sstv.m_dClock, run.sstv.m_dPorch * 0.5);
    // Colour lines take their first pixel a porch after the line start, test
    // lines at once.
    EXPECT_EQ(run.sstv.m_dNextPixel, c.nMode <= 2 ? run.sstv.m_dPorch : run.sstv.m_dPorch * 0.5);
    ASSERT_TRUE(run.sstv.m_line.Get());
    // The record is already held at its full count when the sync is taken, before any pixel has
    // been written.
    EXPECT_EQ(run.sstv.m_line->m_nCount, c.nMode <= 2 ? 340 : 1024);
  }
}

TEST(SSTV, ToneOfExactly1400HzCountsAsHigh) {
  CSSTVRun run;
  run.Feed(1.4, 200);
  EXPECT_EQ(run.sstv.m_nState, CActionSSTV::SyncSearch);
  // 1.4 kHz is the boundary itself. All 200 samples, 18.14 ms, must go to the high time and none
  // to the low time.
  EXPECT_EQ(run.sstv.m_dSyncLow, 0.0);
  EXPECT_NEAR(run.sstv.m_dSyncHigh, 200 * kDt, 1e-9);
}

TEST(SSTV, BriefHighTonesEarlyInASearchDoNotBreakASync) {
  // Scottie 1 allows a fifth of the 5 ms porch: 11 samples (0.998 ms) of high
  // tone in total; the 12th clears the low count.
  {
    CSSTVRun run;
    run.Feed(1.2, 10);
    run.Feed(2.0, 11);
    // The 10 low samples before the high tone still count: 10 + 17 = 27 is one too few, and the
    // next sample completes the sync.
    run.Feed(1.2, 17);
    EXPECT_EQ(run.sstv.m_nState, CActionSSTV::SyncSearch);
    run.Feed(1.2, 1);
    EXPECT_EQ(run.sstv.m_nState, CActionSSTV::RedScan);
  }
  {
    CSSTVRun run;
    run.Feed(1.2, 10);
    run.Feed(2.0, 12);
    EXPECT_EQ(run.sstv.m_dSyncLow, 0.0);
    // The 12th high sample, at 1.088 ms, passed the 1 ms allowance and wiped the first 10. These
    // 27 therefore start from zero and fall short, although 37 low samples have been fed in all.
    run.Feed(1.2, 27);
    EXPECT_EQ(run.sstv.m_nState, CActionSSTV::SyncSearch);
    // Once past the allowance, a single high sample clears the count again.
    run.Feed(2.0, 1);
    // Had the single high sample not cleared the count, the first of these 27 would have completed
    // the sync.
    run.Feed(1.2, 27);
    EXPECT_EQ(run.sstv.m_nState, CActionSSTV::SyncSearch);
    run.Feed(1.2, 1);
    EXPECT_EQ(run.sstv.m_nState, CActionSSTV::RedScan);
  }
}

// Samples for one converter line after the sync, giving each pixel j (0 ..
// 3 * 340 - 1, or 1024 in the test modes) the samples the converter averages
// for it: pixel j is taken at the first sample whose line time reaches
// start + j * pixel time, and that sample is part of it. The line time is
// kept the way the converter keeps it, by adding, so the edges fall alike.
std::vector<double> LineSamples(const CActionSSTV& s, double dClock0, int nSamples, const std::vector<double>& pixels) {
  std::vector<double> v;
  double c = dClock0, dNext = s.m_nScanKind == 1 ? s.m_dPorch : dClock0;
  size_t j = 0;
  for (int i = 0; i < nSamples; ++i) {
    c += kDt;
    // Samples beyond the last pixel repeat its tone, so the index stays in range. pixels must not
    // be empty.
    v.push_back(pixels[std::min(j, pixels.size() - 1)]);
    // The sample is stored before j moves on, so the one that reaches the edge still belongs to
    // the old pixel. One step per sample is enough, since the shortest pixel time, 0.262 ms, is
    // longer than kDt.
    if (c >= dNext) {
      dNext += s.m_dPixelTime;
      ++j;
    }
  }
  return v;
}

// Gives the tone in the middle of brightness step v, so that rounding in the average cannot tip it
// into a neighbour. For v = 200 it is 1.5 + 200.5 / 318.75 = 2.129 kHz, and scaling back gives
// 200.5, cut to 200.
double FreqOf(int v) { return 1.5 + (v + 0.5) / 318.75; }

// Brightness rises from 0 at 1.5 kHz by 318.75 per kHz, is cut to a whole number and is held
// between 0 and 254. At 1.9 kHz, 0.4 * 318.75 = 127.5 gives 127. A steady tone fills all three
// scans, so each pixel must come out grey.
TEST(SSTV, BrightnessLaw) {
  struct {
    double f;
    uint8_t v;
  } cases[] = {{1.2, 0}, {1.5, 0}, {1.9, 127}, {2.3, 254}, {2.6, 254}, {FreqOf(200), 200}};
  for (auto c : cases) {
    CSSTVRun run;
    run.Feed(1.2, 28);
    run.Feed(c.f, 4741);  // one line period (430 ms) and a little more
    auto lines = run.Lines();
    ASSERT_EQ(lines.size(), 1u) << "f = " << c.f;
    const RGBQUAD* q = lines[0]->Quads();
    for (int k = 0; k < 340; ++k) {
      ASSERT_EQ(q[k].rgbRed, c.v) << "f = " << c.f << " k = " << k;
      ASSERT_EQ(q[k].rgbGreen, c.v) << "f = " << c.f << " k = " << k;
      ASSERT_EQ(q[k].rgbBlue, c.v) << "f = " << c.f << " k = " << k;
      ASSERT_EQ(q[k].rgbReserved, 0);
    }
  }
}

TEST(SSTV, ScottieLineTakesRedGreenBlueFromTheThreeScans) {
  for (int32_t nMode : {1, 2}) {
    CSSTVRun run(nMode);
    run.Feed(1.2, nMode == 1 ? 28 : 56);
    std::vector<double> pixels;
    std::vector<int> want;
    for (int j = 0; j < 3 * 340; ++j) {
      // The term in j / 340 shifts the pattern from scan to scan. The first pixels of the three
      // scans are 0, 140 and 30, so scans taken in the wrong order would show. The remainder by
      // 250 keeps v below the 254 limit.
      int v = (j * 37 + j / 340 * 60) % 250;
      want.push_back(v);
      pixels.push_back(FreqOf(v));
    }
    const CActionSSTV& s = run.sstv;
    // The clock already stands at half the porch, so only the rest of the line is fed. In mode 1
    // that is 427.5 ms or 4713 samples, and the 2 extra make up for the truncation and carry the
    // clock past the line's end.
    int nSamples = static_cast<int>((s.m_dLineTime - s.m_dClock) / kDt) + 2;
    run.Feed(LineSamples(s, s.m_dClock, nSamples, pixels));
    auto lines = run.Lines();
    ASSERT_EQ(lines.size(), 1u);
    const CDspRecord& r = *lines[0].Get();
    EXPECT_EQ(r.m_nType, dspRGBQUAD);
    EXPECT_EQ(r.m_nCount, 340);
    EXPECT_EQ(r.m_nSize, 340);
    EXPECT_EQ(r.m_dSampleRate, 11025.0);
    for (int k = 0; k < 340; ++k) {
      // want holds the scans one after another in sending order: red from 0, green from 340 and
      // blue from 680.
      EXPECT_EQ(r.Quads()[k].rgbRed, want[static_cast<size_t>(k)]) << "mode " << nMode << " k " << k;
      EXPECT_EQ(r.Quads()[k].rgbGreen, want[static_cast<size_t>(340 + k)]) << "mode " << nMode << " k " << k;
      EXPECT_EQ(r.Quads()[k].rgbBlue, want[static_cast<size_t>(680 + k)]) << "mode " << nMode << " k " << k;
      EXPECT_EQ(r.Quads()[k].rgbReserved, 0);
    }
    // The next line runs on the converter's own clock, a line period later.
    EXPECT_EQ(run.sstv.m_nState, CActionSSTV::RedScan);
    // The clock has started over for the new line instead of running on past the line period.
    EXPECT_LT(run.sstv.m_dClock, run.sstv.m_dPorch);
  }
}

TEST(SSTV, TestModeLineIsOneGreyScanOf1024Pixels) {
  CSSTVRun run(3);
  run.Feed(1.2, 28);
  std::vector<double> pixels;
  // The remainder by 255 covers every brightness the converter can give, 0 to 254.
  for (int j = 0; j < 1024; ++j) pixels.push_back(FreqOf(j % 255));
  const CActionSSTV& s = run.sstv;
  // Test lines take pixel 0 at once, at 2.5 ms, so the last of the 1024 pixels falls at about
  // 432.1 ms on the line clock. A whole 430 ms has to follow the sync, not 430 less the clock as
  // for colour lines.
  run.Feed(LineSamples(s, s.m_dClock, static_cast<int>(430.0 / kDt) + 2, pixels));
  auto lines = run.Lines();
  ASSERT_EQ(lines.size(), 1u);
  ASSERT_EQ(lines[0]->m_nCount, 1024);
  for (int k = 0; k < 1024; ++k) {
    const RGBQUAD& q = lines[0]->Quads()[k];
    ASSERT_EQ(q.rgbRed, k % 255) << k;
    ASSERT_EQ(q.rgbGreen, k % 255) << k;
    ASSERT_EQ(q.rgbBlue, k % 255) << k;
    ASSERT_EQ(q.rgbReserved, 0);
  }
  EXPECT_EQ(run.sstv.m_nState, CActionSSTV::GreyScan);
}

TEST(SSTV, LinesFollowOnTheOwnClockWithoutNewSyncs) {
  CSSTVRun run;
  run.Feed(1.2, 28);
  run.Feed(1.9, 11025 * 2);  // 2 s: four lines of 430 ms, the fifth begun
  // The clock begins at 2.5 ms and 2000 ms are fed: 2002.5 / 430 = 4.66, so four lines are
  // complete and the fifth is still held.
  EXPECT_EQ(run.Lines().size(), 4u);
}

TEST(SSTV, StopPutsOutTheHalfLineAndShowsStopped) {
  CSSTVRun run(1, true);
  CDialogModel* p = run.sstv.GetPanel();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->GetText(IDC_SSTV_STATUS), "Running");
  run.Feed(1.2, 28);
  // The clock reaches 93.2 ms. Less the 5 ms porch, that is about 212 red pixels of 0.4167 ms, so
  // pixel 150 is filled and pixel 339 is not.
  run.Feed(2.3, 1000);  // about 90 ms: into the red scan only
  run.sstv.Stop();
  EXPECT_EQ(p->GetText(IDC_SSTV_STATUS), "Stopped");
  auto lines = run.Lines();
  ASSERT_EQ(lines.size(), 1u);
  const RGBQUAD* q = lines[0]->Quads();
  EXPECT_EQ(q[0].rgbRed, 254);
  EXPECT_EQ(q[150].rgbRed, 254);
  EXPECT_EQ(q[339].rgbRed, 0);
  // The green and blue scans were never reached, so their bytes must be zero and not left over
  // from earlier memory.
  for (int k = 0; k < 340; ++k) ASSERT_EQ(q[k].rgbGreen | q[k].rgbBlue, 0) << k;
  EXPECT_FALSE(run.sstv.m_line.Get());
  run.sstv.Stop();  // nothing held: nothing more
  EXPECT_TRUE(run.Lines().empty());
}

// A later module that refuses the run stops the converter it followed.
TEST(SSTV, ARefusedRunShowsStopped) {
  CScopedHeadlessHost host;
  host->m_bQuiet = true;
  RegisterControlClasses();
  struct CRefuser : CAction {
    bool Start(int32_t, bool) override { return false; }
  };
  CActionList list;
  auto* pSstv = new CActionSSTV;
  // Stands in front so that the converter has an input. As the first module it would itself refuse
  // to start.
  list.AddTail(new CAction);
  list.AddTail(pSstv);
  list.AddTail(new CRefuser);
  list.Renumber();
  pSstv->CreatePanel();
  CRunState run(&list);
  EXPECT_FALSE(run.Run());
  EXPECT_EQ(pSstv->GetPanel()->GetText(IDC_SSTV_STATUS), "Stopped");
}

TEST(SSTV, SetStepDropsTheHeldLine) {
  CSSTVRun run;
  run.Feed(1.2, 28);
  run.Feed(2.0, 100);
  // Unlike Stop, a mode change or Resync, SetStep discards the half-finished line without putting
  // it out.
  run.sstv.SetStep(0);
  EXPECT_FALSE(run.sstv.m_line.Get());
  EXPECT_TRUE(run.Lines().empty());
}

TEST(SSTV, SkewKnobAndSampleRateText) {
  CSSTVRun run(1, true);
  CRotaryCtl* pKnob = run.sstv.FindKnob();
  ASSERT_TRUE(pKnob);
  CDialogModel* p = run.sstv.GetPanel();
  EXPECT_EQ(pKnob->GetRangeMin(), 0);
  EXPECT_EQ(pKnob->GetRangeMax(), 100);
  // The middle of the knob is skew 1.0. The range 0 to 100 covers 0.999 to 1.001, so one position
  // is a skew of 0.00002.
  EXPECT_EQ(pKnob->GetPos(), 50);
  EXPECT_EQ(p->GetText(IDC_SSTV_RATE), "Sample Rate: 11.025 kHz");
  // Shown again, a position comes from the skew by truncation: 1.001 is
  // stored a little below, so position 100 shows as 99.
  struct {
    int nPos;
    double dSkew;
    const char* pszText;
    int nShown;
  } cases[] = {{100, 1.001, "Sample Rate: 11.036 kHz", 99},
               {0, 0.999, "Sample Rate: 11.014 kHz", 0},
               {50, 1.0, "Sample Rate: 11.025 kHz", 50}};
  for (auto c : cases) {
    pKnob->SetPos(c.nPos);
    // The test passes on the scroll message itself after moving the knob. Skew and rate must
    // follow at once, before another record arrives.
    run.sstv.OnHScroll(SB_THUMBPOSITION, c.nPos, IDC_SSTV_SKEW);
    EXPECT_DOUBLE_EQ(run.sstv.m_dSkew, c.dSkew);
    EXPECT_DOUBLE_EQ(run.sstv.m_dRate, c.dSkew * 11025.0);
    run.Feed(1.9, 10);
    EXPECT_EQ(p->GetText(IDC_SSTV_RATE), c.pszText);
    EXPECT_EQ(CActionSSTV::PosFromSkew(run.sstv.m_dSkew), c.nShown);
  }
  // The rate is the skew times the record's own rate.
  run.Feed(std::vector<double>(10, 1.9), 8000.0);
  // The loop's last case left the skew at 1.0, which this and the next check rely on. The number
  // is padded to six characters, hence the two spaces before 8.000.
  EXPECT_EQ(p->GetText(IDC_SSTV_RATE), "Sample Rate:  8.000 kHz");
  EXPECT_EQ(run.sstv.m_dMsPerSample, 1000 / 8000.0);
}

TEST(SSTV, ModeChangeMidLinePutsTheLineOutAndSearchesAgain) {
  CSSTVRun run(1, true);
  CCountingObserver obs;
  run.sstv.SetObserver(&obs);
  CUpDnCtl* pSel = run.sstv.FindSelector();
  ASSERT_TRUE(pSel);
  EXPECT_EQ(pSel->GetWindowText(), "Scottie 1");
  EXPECT_EQ(pSel->GetButton(0).strCaption, "Prev");
  EXPECT_EQ(pSel->GetButton(1).strCaption, "Next");
  run.Feed(1.2, 28);
  run.Feed(2.0, 500);
  ASSERT_EQ(run.sstv.m_nState, CActionSSTV::RedScan);
  // Stands for a click on Next, which steps the mode from 1 to 2 while a red scan is under way.
  pSel->OnButtonClicked(CUpDnCtl::kSecondButtonID);
  EXPECT_EQ(run.sstv.m_nMode, 2);
  EXPECT_STREQ(run.sstv.GetTitle(), "SSTV - Scottie2");
  EXPECT_GE(obs.m_nChanges, 1);
  EXPECT_EQ(run.sstv.m_nState, CActionSSTV::SyncSearch);
  EXPECT_EQ(run.sstv.m_dPorch, 10.0);
  // The interrupted line comes out at the old mode's full count of 340, although only about 45 ms
  // of it was received.
  auto lines = run.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]->m_nCount, 340);
  EXPECT_FALSE(run.sstv.m_line.Get());
  // Scottie 2 now needs more than 5 ms of low tone.
  run.Feed(1.2, 55);
  EXPECT_EQ(run.sstv.m_nState, CActionSSTV::SyncSearch);
  run.Feed(1.2, 1);
  EXPECT_EQ(run.sstv.m_nState, CActionSSTV::RedScan);
}

// Colour modes divide the line less its porch among three scans: (430 - 5) / 1020 = 0.41667 ms per
// pixel. Test modes spend the whole line on one scan: 430 / 1024 = 0.41992 ms. They also carry the
// titles of the colour modes whose line time they use.
TEST(SSTV, ModeTableAndTitles) {
  struct {
    int32_t nMode;
    const char* pszTitle;
    int32_t nPixels;
    double dLine, dPixel, dPorch;
    int32_t nKind;
  } cases[] = {
      {1, "SSTV - Scottie1", 340, 430.0, 0.41666666666666663, 5.0, 1},
      {2, "SSTV - Scottie2", 340, 277.7, 0.26245098039215686, 10.0, 1},
      {3, "SSTV - Scottie1", 1024, 430.0, 0.419921875, 5.0, 2},
      {4, "SSTV - Scottie2", 1024, 277.7, 0.27119140625, 5.0, 2},
      // A damaged document: titled so, decoded with the timing of mode 1.
      {7, "SSTV - Barf!", 340, 430.0, 0.41666666666666663, 5.0, 1},
      {0, "SSTV - Barf!", 340, 430.0, 0.41666666666666663, 5.0, 1},
  };
  for (auto c : cases) {
    CSSTVRun run(c.nMode);
    EXPECT_STREQ(run.sstv.GetTitle(), c.pszTitle);
    EXPECT_EQ(run.sstv.m_nPixelsPerLine, c.nPixels) << c.nMode;
    EXPECT_EQ(run.sstv.m_dLineTime, c.dLine) << c.nMode;
    EXPECT_EQ(run.sstv.m_dPixelTime, c.dPixel) << c.nMode;
    EXPECT_EQ(run.sstv.m_dPorch, c.dPorch) << c.nMode;
    EXPECT_EQ(run.sstv.m_nScanKind, c.nKind) << c.nMode;
  }
  CActionSSTV s;
  EXPECT_STREQ(s.GetName(), "SSTV Image Converter");
  EXPECT_STREQ(s.GetDescription(),
               "This performs conversion of a DSP waveform containing baseband video data to DSP records containing "
               "video data.");
}

TEST(SSTV, SettingsBlock) {
  CScopedHeadlessHost host;
  CActionSSTV s;
  s.m_rcPanel = CRect(1, 2, 3, 4);
  s.m_nMode = 3;
  s.m_dSkew = 1.0005;
  s.m_bWaitFrameSync = 0;
  s.m_bWaitLineSync = 1;
  s.m_bStopAtLastLine = 0;
  s.m_bUsePalette = 1;
  CArchive out;
  s.Serialize(out);
  // The rectangle takes 16 bytes, the mode 4, the skew 8 and the four flags 4 each, 44 in all.
  // Stored documents depend on this layout.
  ASSERT_EQ(out.Buffer().size(), 16u + 4 + 8 + 16);
  // Reads the raw fields one by one, which pins their order. A round trip alone would not notice
  // two fields swapped in both directions.
  CArchive check(out.Buffer());
  EXPECT_EQ(check.ReadRect(), CRect(1, 2, 3, 4));
  EXPECT_EQ(check.ReadInt32(), 3);
  EXPECT_EQ(check.ReadDouble(), 1.0005);
  EXPECT_EQ(check.ReadInt32(), 0);
  EXPECT_EQ(check.ReadInt32(), 1);
  EXPECT_EQ(check.ReadInt32(), 0);
  EXPECT_EQ(check.ReadInt32(), 1);

  CArchive in(out.Buffer());
  CActionSSTV t;
  t.Serialize(in);
  EXPECT_FALSE(in.Failed());
  EXPECT_EQ(t.m_nMode, 3);
  EXPECT_EQ(t.m_dSkew, 1.0005);
  EXPECT_EQ(t.m_bWaitFrameSync, 0);
  EXPECT_EQ(t.m_bUsePalette, 1);
  // Pixel count and rate are not stored. Loading has to work them out again from the mode and the
  // skew.
  EXPECT_EQ(t.m_nPixelsPerLine, 1024);
  EXPECT_DOUBLE_EQ(t.m_dRate, 1.0005 * 11025.0);
}

TEST(SSTV, CheckBoxesAreStoredAndShown) {
  CScopedHeadlessHost host;
  RegisterControlClasses();
  CActionSSTV s;
  s.m_bUsePalette = 1;
  s.m_bWaitLineSync = 0;
  s.CreatePanel();
  CDialogModel* p = s.GetPanel();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->GetCheck(IDC_SSTV_FRAMESYNC), 1);
  EXPECT_EQ(p->GetCheck(IDC_SSTV_LINESYNC), 0);
  // This flag is not set above, so the check shows that a new converter starts with it on.
  EXPECT_EQ(p->GetCheck(IDC_SSTV_STOPATLAST), 1);
  EXPECT_EQ(p->GetCheck(IDC_SSTV_USEPALETTE), 1);
  p->UserClick(IDC_SSTV_FRAMESYNC);
  p->UserClick(IDC_SSTV_LINESYNC);
  p->UserClick(IDC_SSTV_USEPALETTE);
  EXPECT_EQ(s.m_bWaitFrameSync, 0);
  EXPECT_EQ(s.m_bWaitLineSync, 1);
  // The one box that was not clicked keeps its value, so a click changes only its own flag.
  EXPECT_EQ(s.m_bStopAtLastLine, 1);
  EXPECT_EQ(s.m_bUsePalette, 0);
  ASSERT_EQ(host->m_windows.size(), 1u);
  EXPECT_EQ(host->m_windows[0]->m_nIconID, 118);
  EXPECT_EQ(s.GetDialogID(), 119);
  EXPECT_EQ(kSSTVDialog.cx, 129);
  EXPECT_EQ(kSSTVDialog.cy, 100);
}

TEST(SSTV, ResyncPutsOutTheLineAndSearches) {
  CSSTVRun run(1, true);
  run.Feed(1.2, 28);
  run.Feed(2.0, 300);
  run.sstv.GetPanel()->UserClick(IDC_SSTV_RESYNC);
  EXPECT_EQ(run.sstv.m_nState, CActionSSTV::SyncSearch);
  // Like a mode change, Resync puts out the half-finished line before it searches again.
  EXPECT_EQ(run.Lines().size(), 1u);
}

TEST(SSTV, StartAndRecordChecks) {
  CScopedHeadlessHost host;
  host->m_bQuiet = true;
  CActionSSTV s;
  EXPECT_FALSE(s.Start(1, false));
  ASSERT_EQ(host->m_messages.size(), 1u);
  EXPECT_EQ(host->m_messages[0], "This module requires an input.");
  // The refusal above leaves the converter usable: the same object starts once it has an input.
  ASSERT_TRUE(s.Start(2, true));
  CDspRecordRef r;
  r.NewRecord();
  r->Allocate(8, dspRGBQUAD);
  r->m_nCount = 8;
  s.m_qIn.AddTail(r);
  // A record that does not hold doubles makes Process fail with a message and yields no output.
  // The record is still taken off the queue, so the call at the end finds nothing and succeeds.
  EXPECT_FALSE(s.Process(1, 0));
  ASSERT_EQ(host->m_messages.size(), 2u);
  EXPECT_EQ(host->m_messages[1], "The SSTV Image Converter requires a DSP DOUBLE data.");
  EXPECT_TRUE(s.m_qOut.IsEmpty());
  EXPECT_TRUE(s.Process(1, 0));  // nothing queued
}

}  // namespace
