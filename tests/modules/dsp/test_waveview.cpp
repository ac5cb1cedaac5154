#include <gtest/gtest.h>

#include "tests/modules/dsp/DocumentRoundTrip.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "framework/AppPalette.h"
#include "tests/TestPalette.h"
#include "app/AvailableProcesses.h"
#include "app/DocumentArchive.h"
#include "controls/IBtnCtl.h"
#include "controls/RegisterControls.h"
#include "controls/RotaryCtl.h"
#include "controls/UpDnCtl.h"
#include "modules/dsp/ActionWaveView.h"
#include "modules/dsp/WaveViewDialog.h"
#include "engine/ActionClasses.h"
#include "engine/ActionEnd.h"
#include "engine/ActionList.h"
#include "framework/Archive.h"
#include "framework/HeadlessHost.h"

namespace {

using testsupport::Palette;

CDspRecordRef Record(const std::vector<double>& v) {
  CDspRecordRef r;
  r.NewRecord();
  r->Allocate(static_cast<int32_t>(v.size()), dspDOUBLE);
  r->m_nCount = static_cast<int32_t>(v.size());
  for (size_t i = 0; i < v.size(); ++i) r->Doubles()[i] = v[i];
  return r;
}

// An oscilloscope with its panel on a headless desktop, screen 400 x 320.
class WaveViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterControlClasses();
    host->m_bQuiet = true;
    host->m_pPalette = Palette();
    view = std::make_unique<CActionWaveView>();
    view->CreatePanel();
    ASSERT_TRUE(view->HasWindow());
    view->GetScreen().OnSize(400, 320);
  }
  CUpDnCtl* Selector(int nID) { return dynamic_cast<CUpDnCtl*>(view->GetPanel()->GetCustom(nID)); }
  CRotaryCtl* Knob(int nID) { return dynamic_cast<CRotaryCtl*>(view->GetPanel()->GetCustom(nID)); }
  CIBtnCtl* Button(int nID) { return dynamic_cast<CIBtnCtl*>(view->GetPanel()->GetCustom(nID)); }
  void Turn(int nID, int nPos) {
    Knob(nID)->SetPos(nPos);
    view->OnHScroll(SB_THUMBPOSITION, nPos, nID);
  }
  bool Pass(const CDspRecordRef& r) {
    view->m_qIn.AddTail(r);
    EXPECT_TRUE(view->Process(0, 0));
    if (view->m_qOut.GetCount() != 1) return false;
    CDspRecordRef out;
    view->m_qOut.RemoveHead(out);
    return out.Get() == r.Get();
  }
  bool Green(int x, int y) {
    CSurfaceDC& dc = view->GetScreen().GetDC();
    return dc.GetPixel(x, y) == dc.MapColor(PALETTERGB(0, 255, 0));
  }
  // Rows of column x that are green.
  std::vector<int> GreenRows(int x) {
    std::vector<int> rows;
    for (int y = 0; y < 320; ++y)
      if (Green(x, y)) rows.push_back(y);
    return rows;
  }
  int CountGreen() {
    int n = 0;
    for (int y = 0; y < 320; ++y)
      for (int x = 0; x < 400; ++x) n += Green(x, y);
    return n;
  }
  CScopedHeadlessHost host;
  std::unique_ptr<CActionWaveView> view;
};

TEST_F(WaveViewTest, NamesFrameAndPanel) {
  EXPECT_STREQ(view->GetName(), "Oscilloscope");
  EXPECT_STREQ(view->GetTitle(), "Oscilloscope");
  EXPECT_STREQ(view->GetDescription(),
               "This module shows the value of the incoming DSP records. The values are shown plotted against time. "
               "The module's output is the same as its input.");
  CActionWaveView fresh;
  EXPECT_EQ(fresh.m_rcPanel, CRect(100, 100, 415, 400));
  EXPECT_EQ(fresh.m_dYScale, 1.0);
  EXPECT_EQ(fresh.m_dXScale, 0.001);
  EXPECT_EQ(fresh.m_dSamplePeriod, 1.0);
  ASSERT_EQ(host->m_windows.size(), 1u);
  CHeadlessPanelWindow* w = host->m_windows[0];
  EXPECT_TRUE(w->m_bResizable);
  EXPECT_EQ(w->m_nIconID, 106);
  EXPECT_EQ(w->m_strCaption, "Step 0 : Oscilloscope");
  EXPECT_EQ(w->m_pClientWnd, &view->GetScreen());
  EXPECT_EQ(view->GetPanel()->Template().nID, 107);

  CScreenWnd& s = view->GetScreen();
  EXPECT_EQ(s.GetXDivisions(), 10);
  EXPECT_EQ(s.GetYDivisions(), 8);
  EXPECT_EQ(s.GetXAxis(), 4);
  EXPECT_EQ(s.GetYAxis(), 5);

  ASSERT_TRUE(Selector(IDC_WAVE_YSCALE) && Selector(IDC_WAVE_XSCALE));
  EXPECT_EQ(Selector(IDC_WAVE_YSCALE)->GetWindowText(), "500 mU/div");
  EXPECT_EQ(Selector(IDC_WAVE_YSCALE)->GetButton(0).strCaption, "U");
  EXPECT_EQ(Selector(IDC_WAVE_YSCALE)->GetButton(1).strCaption, "uU");
  EXPECT_EQ(Selector(IDC_WAVE_XSCALE)->GetWindowText(), "1 ms/div");
  EXPECT_EQ(Selector(IDC_WAVE_XSCALE)->GetButton(0).strCaption, "s");
  EXPECT_EQ(Selector(IDC_WAVE_XSCALE)->GetButton(1).strCaption, "us");
  EXPECT_EQ(Selector(IDC_WAVE_XSCALE)->GetLastIndex(), 15);
  EXPECT_EQ(view->m_dYScale, 0.5);
  EXPECT_EQ(view->m_dXScale, 0.001);
  for (int id : {IDC_WAVE_YPOS, IDC_WAVE_XPOS}) {
    ASSERT_TRUE(Knob(id));
    EXPECT_EQ(Knob(id)->GetRangeMin(), 0);
    EXPECT_EQ(Knob(id)->GetRangeMax(), 100);
    EXPECT_EQ(Knob(id)->GetPos(), 50);
  }
  EXPECT_TRUE(Button(IDC_WAVE_GROUND)->IsUnlit());
  EXPECT_FALSE(Button(IDC_WAVE_POWER)->IsUnlit());
}

TEST_F(WaveViewTest, ScaleFromSelectorText) {
  struct {
    const char* psz;
    double dY, dX;
  } cases[] = {{"500 mU/div", 0.5, 500.0},
               {"10 us/div", 10.0, 1e-05},
               {"100 uU/div", 1e-04, 100.0},
               {"2 ms/div", 2.0, 0.002},
               {"10 U/div", 10.0, 10.0},
               {"1 s/div", 1.0, 1.0},
               {"abc", 1.0, 1.0},
               {"", 1.0, 1.0},
               {"7", 7.0, 7.0}};
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(CActionWaveView::YScaleFromText(c.psz), c.dY) << c.psz;
    EXPECT_DOUBLE_EQ(CActionWaveView::XScaleFromText(c.psz), c.dX) << c.psz;
  }
  // Every item the selectors offer, stepped to with their buttons.
  const double y[] = {10, 5, 2, 1, 0.5, 0.2, 0.1};
  CUpDnCtl* pY = Selector(IDC_WAVE_YSCALE);
  while (pY->GetIndex() > 0) pY->OnButtonClicked(CUpDnCtl::kFirstButtonID);
  for (int i = 0; i < 7; ++i) {
    EXPECT_DOUBLE_EQ(view->m_dYScale, y[i]) << i;
    pY->OnButtonClicked(CUpDnCtl::kSecondButtonID);
  }
  const double x[] = {1,     0.5,   0.2,    0.1,    0.05,   0.02,  0.01,  0.005,
                      0.002, 0.001, 500e-6, 200e-6, 100e-6, 50e-6, 20e-6, 10e-6};
  CUpDnCtl* pX = Selector(IDC_WAVE_XSCALE);
  while (pX->GetIndex() > 0) pX->OnButtonClicked(CUpDnCtl::kFirstButtonID);
  for (int i = 0; i < 16; ++i) {
    EXPECT_DOUBLE_EQ(view->m_dXScale, x[i]) << i;
    pX->OnButtonClicked(CUpDnCtl::kSecondButtonID);
  }
}

TEST_F(WaveViewTest, RecordsPassAndBecomeTheTrace) {
  ASSERT_TRUE(view->Start(3, true));
  CDspRecordRef r = Record({0.1, 0.2, 0.3});
  r->m_dSampleRate = 44100.0;  // the time base assumes 11025 regardless
  ASSERT_TRUE(Pass(r));
  EXPECT_EQ(view->m_trace, (std::vector<double>{0.1, 0.2, 0.3}));
  EXPECT_EQ(view->m_dSamplePeriod, 9.070294784580499e-05);
  // The trace is a copy: changing the record downstream changes nothing.
  r->Doubles()[0] = 9.0;
  EXPECT_EQ(view->m_trace[0], 0.1);
  // Picture lines pass undrawn.
  CDspRecordRef pic;
  pic.NewRecord();
  pic->Allocate(4, dspPALETTEINDEX);
  pic->m_nCount = 4;
  ASSERT_TRUE(Pass(pic));
  EXPECT_EQ(view->m_trace.size(), 3u);
  // Power off: records pass, the trace keeps the last samples, the screen is bare.
  view->OnCommand(IDC_WAVE_POWER, BN_CLICKED);
  EXPECT_EQ(view->m_nPower, 0);
  EXPECT_TRUE(Button(IDC_WAVE_POWER)->IsUnlit());
  ASSERT_TRUE(Pass(Record({0.5, 0.5})));
  EXPECT_EQ(view->m_trace.size(), 3u);
  EXPECT_EQ(CountGreen(), 0);
  EXPECT_TRUE(view->Process(0, 0));
  EXPECT_FALSE(view->Start(1, false));
  ASSERT_EQ(host->m_messages.size(), 1u);
  EXPECT_EQ(host->m_messages[0], "This module requires an input.");
}

TEST_F(WaveViewTest, DefaultsShowTenMillisecondsAndTwoDivisionsPerUnit) {
  // 0.75 at 500 mU/div lies 1.5 divisions (60 pixels) above the centre line.
  ASSERT_TRUE(Pass(Record(std::vector<double>(512, 0.75))));
  for (int x : {1, 39, 41, 201, 399}) EXPECT_EQ(GreenRows(x), (std::vector<int>{100, 101})) << x;
  // A step at sample 110 still lies on the screen (x = 110 / 110.25 of the width).
  std::vector<double> v(512, 0.0);
  v[110] = 0.75;
  ASSERT_TRUE(Pass(Record(v)));
  const int x110 = static_cast<int>(110 * (1.0 / 11025.0) / 0.001 * 400 * 0.1);
  EXPECT_EQ(x110, 399);
  bool bUp = false;
  for (int y = 100; y < 160; ++y) bUp = bUp || Green(398, y) || Green(399, y);
  EXPECT_TRUE(bUp);
}

TEST_F(WaveViewTest, GroundShortTracesAndPositions) {
  ASSERT_TRUE(Pass(Record(std::vector<double>(512, 0.75))));
  view->OnCommand(IDC_WAVE_GROUND, BN_CLICKED);
  EXPECT_EQ(view->m_nGround, 1);
  EXPECT_FALSE(Button(IDC_WAVE_GROUND)->IsUnlit());
  // The zero line on the centre, whatever the samples.
  EXPECT_EQ(GreenRows(10), (std::vector<int>{161}));  // row 160 is the graticule's
  view->OnCommand(IDC_WAVE_GROUND, BN_CLICKED);
  EXPECT_EQ(GreenRows(10), (std::vector<int>{100, 101}));

  // One sample: the zero line too.
  ASSERT_TRUE(Pass(Record({0.75})));
  EXPECT_EQ(GreenRows(10), (std::vector<int>{161}));

  // Y position 100: zero level on the top edge; 0: on the bottom edge.
  ASSERT_TRUE(Pass(Record(std::vector<double>(512, -0.25))));
  Turn(IDC_WAVE_YPOS, 100);
  EXPECT_EQ(view->m_nYPos, 100);
  EXPECT_EQ(GreenRows(10), (std::vector<int>{20, 21}));
  Turn(IDC_WAVE_YPOS, 0);
  EXPECT_TRUE(GreenRows(10).empty());  // 20 pixels below the bottom
  // The zero line at the bottom edge stays inside the picture, with ground
  // and for a record too short to draw.
  view->OnCommand(IDC_WAVE_GROUND, BN_CLICKED);
  EXPECT_EQ(GreenRows(10), (std::vector<int>{318, 319}));
  view->OnCommand(IDC_WAVE_GROUND, BN_CLICKED);
  ASSERT_TRUE(Pass(Record({0.75})));
  EXPECT_EQ(GreenRows(10), (std::vector<int>{318, 319}));
  Turn(IDC_WAVE_YPOS, 1);  // inside already: drawn where it lies
  EXPECT_EQ(GreenRows(10), (std::vector<int>{316, 317}));

  // X position 100 starts the trace at the centre; 0 shifts it half a screen left.
  Turn(IDC_WAVE_YPOS, 50);
  ASSERT_TRUE(Pass(Record({0.75, 0.75})));  // a short line from x0
  Turn(IDC_WAVE_XPOS, 100);
  EXPECT_EQ(view->m_nXPos, 100);
  EXPECT_TRUE(Green(201, 100));
  EXPECT_FALSE(Green(199, 100));
  Turn(IDC_WAVE_XPOS, 0);
  EXPECT_FALSE(Green(1, 100));  // samples 0 and 1 are left of the picture
}

TEST_F(WaveViewTest, FastTimeBaseShowsTwoSamples) {
  // 10 us/div: one sample period is about 9 divisions.
  CUpDnCtl* pX = Selector(IDC_WAVE_XSCALE);
  pX->SetIndex(15);
  EXPECT_DOUBLE_EQ(view->m_dXScale, 1e-05);
  ASSERT_TRUE(Pass(Record({0.0, 0.75, 0.75, -0.75})));
  // The line from (0, 160) to (362, 100) and on beyond the edge.
  const int x1 = static_cast<int>(1 * (1.0 / 11025.0) / 1e-05 * 400 * 0.1);
  EXPECT_EQ(x1, 362);
  EXPECT_FALSE(GreenRows(181).empty());
  const std::vector<int> rows = GreenRows(181);
  EXPECT_GE(rows.front(), 128);
  EXPECT_LE(rows.back(), 133);
  // Past sample 1 the trace leaves the picture: nothing at the bottom half on the right.
  for (int y = 161; y < 320; ++y) EXPECT_FALSE(Green(390, y)) << y;
}

// How far a record of 512 samples reaches across the screen on each time
// base: x of sample i is trunc(i / 11025 / (X scale) x W / 10).
TEST_F(WaveViewTest, RecordWidthOnTheTimeBase) {
  struct {
    int nItem;
    int nLastColumn;  // rightmost green pixel: the last x, under the 2-pixel pen
  } cases[] = {
      {0, 1},    // 1 s/div: sample 511 at x = 1, 0.46 % of the width
      {3, 18},   // 100 ms/div
      {6, 185},  // 10 ms/div
      {9, 399},  // 1 ms/div: beyond the right edge
  };
  for (const auto& c : cases) {
    Selector(IDC_WAVE_XSCALE)->SetIndex(c.nItem);
    ASSERT_TRUE(Pass(Record(std::vector<double>(512, 0.75))));
    int nLast = -1;
    for (int x = 0; x < 400; ++x)
      if (Green(x, 100)) nLast = x;
    EXPECT_EQ(nLast, c.nLastColumn) << Selector(IDC_WAVE_XSCALE)->GetWindowText();
  }
}

TEST_F(WaveViewTest, PowerIsTheSettingsBlock) {
  view->m_nPower = 0;
  view->m_nYPos = 80;
  view->m_nGround = 1;
  CArchive base;
  view->CAction::Serialize(base);
  CArchive st;
  view->Serialize(st);
  ASSERT_EQ(st.Buffer().size(), base.Buffer().size() + 4);
  CActionWaveView back;
  CArchive ld(st.Buffer());
  back.Serialize(ld);
  EXPECT_FALSE(ld.Failed());
  EXPECT_EQ(back.m_nPower, 0);
  EXPECT_EQ(back.m_nYPos, 50);
  EXPECT_EQ(back.m_nGround, 0);

  auto* p = new CActionWaveView;
  p->m_nPower = 0;
  CActionList loaded;
  ASSERT_TRUE(StoreAndLoadAlone(p, loaded));
  auto* p2 = dynamic_cast<CActionWaveView*>(loaded.GetAt(0));
  ASSERT_TRUE(p2);
  EXPECT_EQ(p2->m_nPower, 0);
}

}  // namespace

namespace {

// The oscilloscope's picture drawn the plain way on a screen of its own:
// cleared, a line from sample to sample up to the first beyond the right
// edge, the graticule over it.
std::vector<uint8_t> PlainScopePicture(const CActionWaveView& v, const std::vector<double>& s, int W, int H,
                                       double dScale) {
  CScreenWnd plain;
  plain.Create(nullptr, 1, 10, 8, 5, 5, 4, 5, Palette(), PALETTERGB(0, 85, 0));
  plain.OnSize(W, H);
  plain.GetSurface().m_dc.SetScale(dScale);
  plain.Clear();
  CSurfaceDC& dc = plain.GetDC();
  dc.SelectPen(CPen(PS_SOLID, dc.ScaledPen(2), PALETTERGB(0, 255, 0)));
  const int x0 = static_cast<int>((static_cast<int64_t>(v.m_nXPos) - 50) * W / 100);
  const int y0 = static_cast<int>((100 - static_cast<int64_t>(v.m_nYPos)) * H / 100);
  const double k = -H / v.m_dYScale * 0.125;
  for (size_t i = 0; i < s.size(); ++i) {
    const int x = x0 + TruncPixel(static_cast<double>(i) * (1.0 / 11025.0) / v.m_dXScale * W * 0.1);
    const int y = y0 + TruncPixel(s[i] * k);
    if (i == 0)
      dc.MoveTo(x, y);
    else
      dc.LineTo(x, y);
    if (x > W) break;
  }
  plain.DrawGrid();
  const CDIBSurface& p = plain.Picture();
  return std::vector<uint8_t>(p.GetBits(), p.GetBits() + p.GetBitsSize());
}

}  // namespace

// Record after record on every time base, at 1x and 2x: the picture is the
// plain drawing's, pixel for pixel (sines, noise across the band, clipping
// far beyond the screen, DC, samples that are not numbers, shifted traces).
TEST_F(WaveViewTest, PicturesAreThePlainDrawing) {
  std::vector<std::vector<double>> signals;
  std::vector<double> s(512);
  for (double dHz : {50.0, 1000.0, 5000.0}) {
    for (size_t i = 0; i < s.size(); ++i) s[i] = 0.8 * std::sin(2 * M_PI * dHz * static_cast<double>(i) / 11025.0);
    signals.push_back(s);
  }
  uint32_t nSeed = 99;
  for (double& d : s) {
    nSeed = nSeed * 1664525u + 1013904223u;
    d = (nSeed >> 8) / 8388608.0 - 1.0;  // white noise, -1 .. 1
  }
  signals.push_back(s);
  for (size_t i = 0; i < s.size(); ++i) s[i] = 9.0 * std::sin(static_cast<double>(i) * 0.05);  // clipped
  signals.push_back(s);
  signals.push_back(std::vector<double>(512, 0.3));  // DC
  for (size_t i = 0; i < s.size(); ++i) s[i] = i % 37 == 5 ? NAN : 0.5 * std::sin(static_cast<double>(i) * 0.3);
  signals.push_back(s);
  for (const double dScale : {1.0, 2.0}) {
    const int W = static_cast<int>(307 * dScale), H = static_cast<int>(230 * dScale);
    view->GetScreen().OnSize(W, H);
    view->GetScreen().GetSurface().m_dc.SetScale(dScale);
    CUpDnCtl* pX = Selector(IDC_WAVE_XSCALE);
    for (int nItem = 0; nItem <= pX->GetLastIndex(); ++nItem) {
      pX->SetIndex(nItem);
      Turn(IDC_WAVE_XPOS, nItem % 3 == 0 ? 50 : nItem % 3 == 1 ? 20 : 85);
      Turn(IDC_WAVE_YPOS, nItem % 4 == 0 ? 50 : 70);
      for (size_t nSignal = 0; nSignal < signals.size(); ++nSignal) {
        ASSERT_TRUE(Pass(Record(signals[nSignal])));
        const CDIBSurface& p = view->GetScreen().GetSurface();
        const std::vector<uint8_t> shown(p.GetBits(), p.GetBits() + p.GetBitsSize());
        ASSERT_TRUE(shown == PlainScopePicture(*view, signals[nSignal], W, H, dScale))
            << pX->GetWindowText() << ", signal " << nSignal << ", " << dScale << "x";
      }
    }
  }
}
