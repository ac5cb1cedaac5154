#include <gtest/gtest.h>

#include "tests/modules/dsp/DocumentRoundTrip.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/AvailableProcesses.h"
#include "app/DocumentArchive.h"
#include "controls/RegisterControls.h"
#include "controls/RotaryCtl.h"
#include "controls/UpDnCtl.h"
#include "engine/ActionEnd.h"
#include "engine/ActionList.h"
#include "framework/AppPalette.h"
#include "tests/TestPalette.h"
#include "framework/Archive.h"
#include "framework/HeadlessHost.h"
#include "modules/dsp/ActionTrigScope.h"
#include "modules/dsp/TrigScopeDialog.h"
#include "modules/dsp/WaveViewDialog.h"

namespace {

using testsupport::Palette;

constexpr int kW = 400, kH = 320;

// A triggered oscilloscope with its panel on a headless desktop, screen
// 400 x 320 (40 pixels a division), fed by a signal record by record.
class TrigScopeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterControlClasses();
    host->m_bQuiet = true;
    host->m_pPalette = Palette();
    view = std::make_unique<CActionTrigScope>();
    view->CreatePanel();
    ASSERT_TRUE(view->HasWindow());
    view->GetScreen().OnSize(kW, kH);
    ASSERT_TRUE(view->Start(1, true));
  }
  CUpDnCtl* Selector(int nID) { return dynamic_cast<CUpDnCtl*>(view->GetPanel()->GetCustom(nID)); }
  void Click(int nID) { view->OnCommand(nID, BN_CLICKED); }
  void TimeBase(const char* pszItem) {
    CUpDnCtl* p = Selector(IDC_WAVE_XSCALE);
    for (int i = 0; i <= p->GetLastIndex(); ++i) {
      p->SetIndex(i);
      if (p->GetWindowText() == pszItem) return;
    }
    FAIL() << pszItem;
  }
  void Pre(int nPos) {
    dynamic_cast<CRotaryCtl*>(view->GetPanel()->GetCustom(IDC_TRIG_PRE))->SetPos(nPos);
    view->OnHScroll(SB_THUMBPOSITION, nPos, IDC_TRIG_PRE);
  }
  // One record of 512 samples of f from sample m_nAt on; true when it passed.
  template <typename F>
  bool Feed(F f) {
    CDspRecordRef r;
    r.NewRecord();
    r->Allocate(512, dspDOUBLE);
    r->m_nCount = 512;
    for (int i = 0; i < 512; ++i) r->Doubles()[i] = f(m_nAt + i);
    m_nAt += 512;
    view->m_qIn.AddTail(r);
    EXPECT_TRUE(view->Process(0, 0));
    CDspRecordRef out;
    if (view->m_qOut.GetCount() != 1) return false;
    view->m_qOut.RemoveHead(out);
    return out.Get() == r.Get();
  }
  bool Green(int x, int y) {
    CSurfaceDC& dc = view->GetScreen().GetDC();
    return dc.GetPixel(x, y) == dc.MapColor(PALETTERGB(0, 255, 0));
  }
  std::vector<int> GreenRows(int x) {
    std::vector<int> rows;
    for (int y = 0; y < kH; ++y)
      if (Green(x, y)) rows.push_back(y);
    return rows;
  }
  CScopedHeadlessHost host;
  std::unique_ptr<CActionTrigScope> view;
  int64_t m_nAt = 0;
};

double Square(int64_t i) { return std::fmod(i * 1000.0 / 11025.0, 1.0) < 0.5 ? 0.75 : -0.75; }

TEST_F(TrigScopeTest, NamesPanelAndPlace) {
  EXPECT_STREQ(view->GetName(), "Triggered Oscilloscope");
  EXPECT_STREQ(view->GetTitle(), "Triggered Oscilloscope");
  ASSERT_EQ(host->m_windows.size(), 1u);
  EXPECT_EQ(host->m_windows[0]->m_nIconID, 143);
  EXPECT_EQ(host->m_windows[0]->m_strCaption, "Step 0 : Triggered Oscilloscope");
  EXPECT_TRUE(host->m_windows[0]->m_bResizable);
  // The oscilloscope's strip where it is, the trigger's beside it.
  const CDialogTemplate& t = view->GetPanel()->Template();
  for (const CDialogControl& c : kWaveViewDialog.controls)
    if (c.nID != -1) {
      ASSERT_TRUE(t.Find(c.nID));
      EXPECT_EQ(t.Find(c.nID)->x, c.x);
    }
  for (int nID = IDC_TRIG_LEVEL; nID <= IDC_CURSOR_LEVEL; ++nID) EXPECT_TRUE(t.Find(nID)) << nID;
  EXPECT_EQ(Selector(IDC_WAVE_XSCALE)->GetWindowText(), "1 ms/div");
  EXPECT_EQ(view->GetPanel()->GetText(IDC_TRIG_LEVEL), "0");
  EXPECT_EQ(view->GetPanel()->GetCheck(IDC_TRIG_AUTO), BST_CHECKED);
  EXPECT_EQ(view->GetPanel()->GetCheck(IDC_TRIG_RISING), BST_CHECKED);
  EXPECT_FALSE(view->GetPanel()->IsEnabled(IDC_TRIG_ARM));
  EXPECT_EQ(dynamic_cast<CRotaryCtl*>(view->GetPanel()->GetCustom(IDC_TRIG_PRE))->GetPos(), 50);
  // After the oscilloscope in Available Processes.
  const auto& list = AvailableProcesses();
  int nScope = -1, nTrig = -1;
  for (size_t i = 0; i < list.size(); ++i) {
    if (std::string(list[i].pszClass) == "CActionWaveView") nScope = static_cast<int>(i);
    if (std::string(list[i].pszClass) == "CActionTrigScope") nTrig = static_cast<int>(i);
  }
  EXPECT_EQ(nTrig, nScope + 1);
}

struct CEdgeCase {
  const char* pszName;
  int nSlopeButton;
  const char* pszTimeBase;
  int nPre;  // knob: percent of the screen before the trigger
};

class TrigScopeEdges : public TrigScopeTest, public ::testing::WithParamInterface<CEdgeCase> {};

TEST_P(TrigScopeEdges, SquareWaveEdgeStaysAtTheTriggerPosition) {
  const CEdgeCase& c = GetParam();
  Click(IDC_TRIG_NORMAL);
  Click(c.nSlopeButton);
  TimeBase(c.pszTimeBase);
  Pre(c.nPre);
  const bool bRising = c.nSlopeButton == IDC_TRIG_RISING;
  const int xT = kW * c.nPre / 100;
  // Pixels a sample period: the edge is one period wide; the levels are
  // looked at just beyond it.
  const double dPx = CActionTrigScope::kSamplePeriod / view->m_dXScale * 40.0;
  const int nOff = static_cast<int>(dPx * 1.2) + 2;
  // +0.75 at 500 mU/div: 1.5 divisions above the centre row 160.
  const int nHigh = 160 - 60, nLow = 160 + 60;
  int nChecked = 0;
  for (int nRecord = 0; nRecord < 40; ++nRecord) {
    const int64_t nBefore = view->GetSweepCount();
    ASSERT_TRUE(Feed(Square));
    if (view->GetSweepCount() == nBefore) continue;
    // Every sweep drawn: before the trigger position the level before the
    // edge, after it the level after, and the edge itself in between.
    const std::vector<int> left = GreenRows(xT - nOff), right = GreenRows(xT + nOff);
    ASSERT_FALSE(left.empty()) << nRecord;
    ASSERT_FALSE(right.empty()) << nRecord;
    EXPECT_EQ(left.front(), bRising ? nLow : nHigh) << nRecord;
    EXPECT_EQ(right.front(), bRising ? nHigh : nLow) << nRecord;
    // Around the trigger column (leaving out the graticule's): the edge
    // passes the zero level.
    int nTop = kH, nBottom = -1;
    for (int x = xT - 1; x <= xT + 1; ++x)
      if (x % 40 != 0)
        for (int y : GreenRows(x)) nTop = std::min(nTop, y), nBottom = std::max(nBottom, y);
    EXPECT_LT(nTop, 160) << nRecord;
    EXPECT_GT(nBottom, 160) << nRecord;
    ++nChecked;
  }
  EXPECT_GE(nChecked, 30);
  EXPECT_EQ(view->StatusText(), "Trig'd");
}

INSTANTIATE_TEST_SUITE_P(Module, TrigScopeEdges,
                         ::testing::Values(CEdgeCase{"Rising", IDC_TRIG_RISING, "1 ms/div", 50},
                                           CEdgeCase{"Falling", IDC_TRIG_FALLING, "1 ms/div", 50},
                                           CEdgeCase{"RisingFast", IDC_TRIG_RISING, "100 us/div", 25},
                                           CEdgeCase{"FallingEarly", IDC_TRIG_FALLING, "200 us/div", 10}),
                         [](const ::testing::TestParamInfo<CEdgeCase>& i) { return std::string(i.param.pszName); });

TEST_F(TrigScopeTest, SingleHoldsTheSweepUntilRearmed) {
  Click(IDC_TRIG_SINGLE);
  EXPECT_TRUE(view->GetPanel()->IsEnabled(IDC_TRIG_ARM));
  EXPECT_EQ(view->StatusText(), "Armed");
  ASSERT_TRUE(Feed(Square));
  EXPECT_EQ(view->GetSweepCount(), 1);
  EXPECT_EQ(view->StatusText(), "Stop");
  const std::vector<double> held = view->GetShownSweep().samples;
  // A different signal now: the held sweep stays on screen.
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(Feed([](int64_t n) { return -Square(n) * 0.5; }));
  EXPECT_EQ(view->GetSweepCount(), 1);
  EXPECT_EQ(view->GetShownSweep().samples, held);
  Click(IDC_TRIG_ARM);
  EXPECT_EQ(view->StatusText(), "Armed");
  ASSERT_TRUE(Feed([](int64_t n) { return -Square(n) * 0.5; }));
  EXPECT_EQ(view->GetSweepCount(), 2);
  EXPECT_NE(view->GetShownSweep().samples, held);
  EXPECT_EQ(view->StatusText(), "Stop");
}

TEST_F(TrigScopeTest, OneSecondPerDivisionFillsTheScreen) {
  TimeBase("1 s/div");
  Pre(10);
  // A 0.4 Hz sine: its first rising pass comes after 2.5 s, so the second
  // before it are there; ten seconds on the screen, gathered over 248 records.
  auto sine = [](int64_t i) { return 0.5 * std::sin(2 * M_PI * 0.4 * i / 11025.0); };
  int nRecords = 0;
  while (view->GetSweepCount() == 0 && nRecords < 300) {
    ASSERT_TRUE(Feed(sine));
    ++nRecords;
    // While it is gathered the sweep grows from the left: at 4.6 s of signal
    // 3.1 s of the screen are there.
    if (nRecords == 100) {
      EXPECT_FALSE(GreenRows(100).empty());
      EXPECT_TRUE(GreenRows(kW - 10).empty());
    }
  }
  ASSERT_EQ(view->GetSweepCount(), 1);
  EXPECT_EQ(nRecords, 248);
  // Every column but the graticule's vertical lines.
  for (int x = 0; x < kW; ++x) {
    if (x % 40 == 0) continue;
    ASSERT_FALSE(GreenRows(x).empty()) << x;
  }
  const CActionTrigScope::CMeasurement m = view->Measure();
  ASSERT_TRUE(m.bValid);
  EXPECT_NEAR(m.dFrequency, 0.4, 0.001);
  EXPECT_NEAR(m.dVpp, 1.0, 1e-3);
}

TEST_F(TrigScopeTest, MeasurementsOfTheTraceShown) {
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(Feed([](int64_t n) { return 0.1 + 0.8 * std::sin(2 * M_PI * 1000.0 * n / 11025.0); }));
  CActionTrigScope::CMeasurement m = view->Measure();
  ASSERT_TRUE(m.bValid);
  EXPECT_NEAR(m.dVpp, 1.6, 0.01);
  EXPECT_NEAR(m.dMean, 0.1, 0.01);
  EXPECT_NEAR(m.dRms, std::sqrt(0.01 + 0.32), 0.01);
  EXPECT_NEAR(m.dFrequency, 1000.0, 5.0);
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(Feed(Square));
  m = view->Measure();
  EXPECT_DOUBLE_EQ(m.dVpp, 1.5);
  EXPECT_NEAR(m.dRms, 0.75, 1e-12);
  // Its edges fall on whole samples: over nine periods that is 1 % either way.
  EXPECT_NEAR(m.dFrequency, 1000.0, 12.0);
  EXPECT_EQ(view->MeasurementText().substr(0, 30), "Vpp 1.500 U  RMS 750.0 mU  Mea");
  // Without a signal that crosses the mean twice there is no frequency.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(Feed([](int64_t) { return 0.25; }));
  m = view->Measure();
  EXPECT_EQ(m.dFrequency, 0.0);
  EXPECT_EQ(view->StatusText(), "Auto");
  const std::string s = view->MeasurementText();
  EXPECT_EQ(s.substr(s.size() - 5), "f ---");
}

TEST_F(TrigScopeTest, CursorReadouts) {
  // Off: the mouse moves nothing.
  view->OnScreenLButtonDown(CActionTrigScope::kScreenID, CScreenWnd::kLButton, CPoint{20, 20});
  EXPECT_EQ(view->m_dCursorT[0], 3.0);
  Click(IDC_CURSOR_TIME);
  EXPECT_EQ(view->m_nCursorMode, CActionTrigScope::kCursorsTime);
  // The nearer cursor follows the mouse: 3 and 7 divisions become 2.5 and 7.5.
  view->OnScreenLButtonDown(CActionTrigScope::kScreenID, CScreenWnd::kLButton, CPoint{100, 50});
  view->OnScreenLButtonDown(CActionTrigScope::kScreenID, CScreenWnd::kLButton, CPoint{260, 50});
  view->OnScreenMouseMove(CActionTrigScope::kScreenID, CScreenWnd::kLButton, CPoint{300, 50});
  view->OnScreenMouseMove(CActionTrigScope::kScreenID, 0, CPoint{390, 50});  // button up: ignored
  EXPECT_DOUBLE_EQ(view->m_dCursorT[0], 2.5);
  EXPECT_DOUBLE_EQ(view->m_dCursorT[1], 7.5);
  EXPECT_NEAR(view->CursorDeltaT(), 0.005, 1e-15);
  EXPECT_EQ(view->CursorText(), "\xCE\x94t 5.000 ms  1/\xCE\x94t 200.0 Hz  \xCE\x94V 1.000 U");
  // Level cursors from the zero level (row 160), 40 pixels a division.
  Click(IDC_CURSOR_LEVEL);
  view->OnScreenLButtonDown(CActionTrigScope::kScreenID, CScreenWnd::kLButton, CPoint{10, 80});   // +2 divisions
  view->OnScreenLButtonDown(CActionTrigScope::kScreenID, CScreenWnd::kLButton, CPoint{10, 230});  // -1.75
  EXPECT_DOUBLE_EQ(view->m_dCursorV[1], 2.0);
  EXPECT_DOUBLE_EQ(view->m_dCursorV[0], -1.75);
  EXPECT_NEAR(view->CursorDeltaV(), 1.875, 1e-12);
  // Another time base and scale: the same places read anew.
  TimeBase("20 us/div");
  Selector(IDC_WAVE_YSCALE)->SetIndex(6);  // 100 mU/div
  EXPECT_EQ(view->CursorText(), "\xCE\x94t 100.0 us  1/\xCE\x94t 10.00 kHz  \xCE\x94V 375.0 mU");
  // The cursors are drawn: a yellow column at 2.5 divisions.
  CSurfaceDC& dc = view->GetScreen().GetDC();
  EXPECT_EQ(dc.GetPixel(100, 5), dc.MapColor(PALETTERGB(255, 255, 0)));
}

TEST_F(TrigScopeTest, DocumentBlockAndRoundTrip) {
  Click(IDC_TRIG_SINGLE);
  Click(IDC_TRIG_FALLING);
  view->GetPanel()->SetText(IDC_TRIG_LEVEL, "-0.25");
  Click(IDC_TRIG_SET);
  Pre(20);
  view->m_nPower = 0;
  CArchive base;
  view->CAction::Serialize(base);
  CArchive st;
  view->Serialize(st);
  // The base block, power, then mode, level, slope and pre-trigger fraction.
  ASSERT_EQ(st.Buffer().size(), base.Buffer().size() + 4 + 4 + 8 + 4 + 8);
  std::vector<uint8_t> want = base.Buffer();
  CArchive tail;
  tail << int32_t{0} << int32_t{kTrigSingle} << -0.25 << int32_t{kSlopeFalling} << 0.2;
  want.insert(want.end(), tail.Buffer().begin(), tail.Buffer().end());
  EXPECT_EQ(st.Buffer(), want);

  auto* p = new CActionTrigScope;
  CArchive ld(st.Buffer());
  p->Serialize(ld);
  EXPECT_FALSE(ld.Failed());
  CActionList loaded;
  ASSERT_TRUE(StoreAndLoadAlone(p, loaded));
  auto* p2 = dynamic_cast<CActionTrigScope*>(loaded.GetAt(0));
  ASSERT_TRUE(p2);
  EXPECT_EQ(p2->m_nPower, 0);
  EXPECT_EQ(p2->m_nTrigMode, kTrigSingle);
  EXPECT_EQ(p2->m_dTrigLevel, -0.25);
  EXPECT_EQ(p2->m_nTrigSlope, kSlopeFalling);
  EXPECT_EQ(p2->m_dPreTrigger, 0.2);
  // Its panel shows them.
  p2->CreatePanel();
  EXPECT_EQ(p2->GetPanel()->GetText(IDC_TRIG_LEVEL), "-0.25");
  EXPECT_EQ(p2->GetPanel()->GetCheck(IDC_TRIG_SINGLE), BST_CHECKED);
  EXPECT_EQ(p2->GetPanel()->GetCheck(IDC_TRIG_FALLING), BST_CHECKED);

  // Values no panel can set come back as ones it can.
  CArchive bad;
  view->CAction::Serialize(bad);
  bad << int32_t{1} << int32_t{7} << std::nan("") << int32_t{-3} << 4.0;
  CActionTrigScope q;
  CArchive ldBad(bad.Buffer());
  q.Serialize(ldBad);
  EXPECT_EQ(q.m_nTrigMode, kTrigAuto);
  EXPECT_EQ(q.m_dTrigLevel, 0.0);
  EXPECT_EQ(q.m_nTrigSlope, kSlopeRising);
  EXPECT_EQ(q.m_dPreTrigger, 1.0);
}

TEST(TrigScopeFormat, FiguresAndPrefixes) {
  EXPECT_EQ(FormatWithPrefix(0.001, "s"), "1.000 ms");
  EXPECT_EQ(FormatWithPrefix(9.0703e-5, "s"), "90.70 us");
  EXPECT_EQ(FormatWithPrefix(1103.0, "Hz"), "1.103 kHz");
  EXPECT_EQ(FormatWithPrefix(0.99999, "U"), "1.000 U");
  EXPECT_EQ(FormatWithPrefix(-0.25, "U"), "-250.0 mU");
  EXPECT_EQ(FormatWithPrefix(0.0, "U"), "0.000 U");
  EXPECT_EQ(FormatWithPrefix(std::nan(""), "U"), "---");
}

}  // namespace
