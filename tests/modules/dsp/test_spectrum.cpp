#include <gtest/gtest.h>

#include "tests/modules/dsp/DocumentRoundTrip.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "framework/AppPalette.h"
#include "tests/TestPalette.h"
#include "app/AvailableProcesses.h"
#include "app/DocumentArchive.h"
#include "controls/IBtnCtl.h"
#include "controls/RegisterControls.h"
#include "controls/UpDnCtl.h"
#include "modules/dsp/ActionSpectrumView.h"
#include "modules/dsp/AnalyserDialog.h"
#include "engine/ActionClasses.h"
#include "engine/ActionEnd.h"
#include "engine/ActionList.h"
#include "framework/Archive.h"
#include "framework/FontRasterizer.h"
#include "framework/HeadlessHost.h"

namespace {

using testsupport::Palette;

CDspRecordRef Record(int32_t nSize, int32_t nCount, double (*f)(int)) {
  CDspRecordRef r;
  r.NewRecord();
  r->Allocate(nSize, dspDOUBLE);
  r->m_nCount = nCount;
  for (int i = 0; i < nCount; ++i) r->Doubles()[i] = f(i);
  return r;
}

double Sine1k(int i) { return std::sin(2.0 * 3.14159265358979 * 1000.0 * i / 11025.0); }

// A spectrum analyser with its panel on a headless desktop, screen 300 x 200.
class SpectrumTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterControlClasses();
    host->m_bQuiet = true;
    host->m_pPalette = Palette();
    view = std::make_unique<CActionSpectrumView>();
    view->CreatePanel();
    ASSERT_TRUE(view->HasWindow());
    view->GetScreen().OnSize(300, 200);
  }
  CUpDnCtl* Selector() { return dynamic_cast<CUpDnCtl*>(view->GetPanel()->GetCustom(IDC_SPECTRUM_SCALE)); }
  CIBtnCtl* Power() { return dynamic_cast<CIBtnCtl*>(view->GetPanel()->GetCustom(IDC_SPECTRUM_POWER)); }
  // Runs one record through; true when it came out again, unchanged.
  bool Pass(const CDspRecordRef& r) {
    view->m_qIn.AddTail(r);
    EXPECT_TRUE(view->Process(0, 0));
    if (view->m_qOut.GetCount() != 1) return false;
    CDspRecordRef out;
    view->m_qOut.RemoveHead(out);
    return out.Get() == r.Get();
  }
  int Count(COLORREF cr) {
    CSurfaceDC& dc = view->GetScreen().GetDC();
    int n = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 300; ++x) n += dc.GetPixel(x, y) == dc.MapColor(cr);
    return n;
  }
  // The topmost cyan pixel in columns x0 to x1, or -1.
  int TraceTop(int x0, int x1) {
    CSurfaceDC& dc = view->GetScreen().GetDC();
    for (int y = 0; y < 200; ++y)
      for (int x = x0; x <= x1; ++x)
        if (dc.GetPixel(x, y) == dc.MapColor(PALETTERGB(0, 255, 255))) return y;
    return -1;
  }
  CScopedHeadlessHost host;
  std::unique_ptr<CActionSpectrumView> view;
};

TEST_F(SpectrumTest, NamesFrameAndPanel) {
  EXPECT_STREQ(view->GetName(), "Spectrum Analyser");
  EXPECT_STREQ(view->GetTitle(), "Spectrum Analyser");
  EXPECT_STREQ(view->GetDescription(),
               "This module shows the frequency spectrum of the incoming DSP records. The module's output is the "
               "same as its input.");
  EXPECT_EQ(CActionSpectrumView().m_rcPanel, CRect(100, 100, 415, 400));
  ASSERT_EQ(host->m_windows.size(), 1u);
  CHeadlessPanelWindow* w = host->m_windows[0];
  EXPECT_TRUE(w->m_bResizable);
  EXPECT_EQ(w->m_nIconID, 109);
  EXPECT_EQ(w->m_rc, CRect(100, 100, 415, 400));
  EXPECT_EQ(w->m_strCaption, "Step 0 : Spectrum Analyser");
  EXPECT_EQ(w->m_pClientWnd, &view->GetScreen());
  ASSERT_EQ(w->m_bars.size(), 1u);
  EXPECT_TRUE(w->m_bars[0].second);  // along the bottom
  EXPECT_EQ(view->GetPanel()->Template().nID, 108);

  ASSERT_TRUE(Selector() && Power());
  EXPECT_EQ(Selector()->GetWindowText(), "Lin 0-100%");
  EXPECT_EQ(Selector()->GetLastIndex(), 3);
  EXPECT_EQ(Selector()->GetButton(0).strCaption, "Up");
  EXPECT_EQ(Selector()->GetButton(1).strCaption, "Dn");
  EXPECT_FALSE(Power()->IsUnlit());
  EXPECT_EQ(view->m_nScale, 0);
  EXPECT_EQ(view->GetScreen().GetYDivisions(), 5);
  EXPECT_EQ(view->GetScreen().GetYSubdivisions(), 2);
  // The first size put the cursor in the middle.
  EXPECT_EQ(view->m_nCursorX, 150);
  EXPECT_EQ(view->m_nCursorY, 100);
  EXPECT_EQ(view->GetSpectrum()->m_nSize, 512);
  EXPECT_EQ(view->GetSpectrum()->m_nCount, 0);
}

TEST_F(SpectrumTest, ScaleSelectorSetsScaleAndGrid) {
  struct {
    int nIndex, nScale, nYDiv, nYSub;
    const char* pszDiv;
  } cases[] = {
      {1, 20, 2, 0, "10dB/Div."}, {2, 30, 3, 0, "10dB/Div."}, {3, 40, 4, 0, "10dB/Div."}, {0, 0, 5, 2, "20%/Div."}};
  for (const auto& c : cases) {
    Selector()->SetIndex(c.nIndex);
    EXPECT_EQ(view->m_nScale, c.nScale) << c.nIndex;
    EXPECT_EQ(view->GetScreen().GetYDivisions(), c.nYDiv);
    EXPECT_EQ(view->GetScreen().GetYSubdivisions(), c.nYSub);
    EXPECT_EQ(view->GetScreen().GetYAxis(), 0);
  }
  // The buttons step through the same items.
  Selector()->OnButtonClicked(CUpDnCtl::kSecondButtonID);
  Selector()->OnButtonClicked(CUpDnCtl::kSecondButtonID);
  EXPECT_EQ(view->m_nScale, 30);
  // Only the first 7 characters count; anything else is linear.
  Selector()->SetWindowText("Log -20 whatever");
  view->OnCommand(IDC_SPECTRUM_SCALE, kUpDnSelChange);
  EXPECT_EQ(view->m_nScale, 20);
  Selector()->SetWindowText("Log -25dB");
  view->OnCommand(IDC_SPECTRUM_SCALE, kUpDnSelChange);
  EXPECT_EQ(view->m_nScale, 0);
}

TEST_F(SpectrumTest, SineOf1kHzPeaksNearAFifthOfTheWidth) {
  ASSERT_TRUE(view->Start(2, true));
  ASSERT_TRUE(Pass(Record(512, 512, Sine1k)));
  const CDspRecord* s = view->GetSpectrum().Get();
  ASSERT_EQ(s->m_nCount, 256);
  int nPeak = 0;
  for (int k = 1; k < 256; ++k)
    if (s->Doubles()[k] > s->Doubles()[nPeak]) nPeak = k;
  EXPECT_EQ(nPeak, 46);  // 46 x 11025 / 512 = 990.5 Hz
  EXPECT_LT(s->Doubles()[nPeak], 256.0);
  EXPECT_GT(s->Doubles()[nPeak], 150.0);  // between bins 46 and 47
  // x of bin 46 = 46 * 11025 * 300 / 10000 / 256 = 59; almost to the top.
  const int nTop = TraceTop(56, 62);
  EXPECT_GE(nTop, 0);
  EXPECT_LE(nTop, 2);
  const int nFar = TraceTop(200, 299);  // far from the peak the trace lies low
  EXPECT_TRUE(nFar == -1 || nFar > 190) << nFar;
  EXPECT_GT(Count(PALETTERGB(255, 0, 0)), 0);  // the cursor
  EXPECT_TRUE(host->m_messages.empty());
}

TEST_F(SpectrumTest, DecibelScaleConvertsAtAnalysis) {
  Selector()->SetIndex(1);  // Log -20dB
  ASSERT_TRUE(Pass(Record(512, 512, Sine1k)));
  const CDspRecord* s = view->GetSpectrum().Get();
  ASSERT_EQ(s->m_nCount, 256);
  double dMax = -1e300;
  for (int k = 0; k < 256; ++k) dMax = std::max(dMax, s->Doubles()[k]);
  EXPECT_GT(dMax, 20.0 * std::log10(150.0));
  EXPECT_LT(dMax, 20.0 * std::log10(256.0));
  // The peak lies less than 1 dB below the top: within H / 20 of the edge.
  EXPECT_LE(TraceTop(56, 62), 200 / 20 + 1);

  // Back to linear: the stored values are drawn as they are, not recomputed.
  const double d46 = s->Doubles()[46];
  Selector()->SetIndex(0);
  EXPECT_EQ(s->Doubles()[46], d46);
}

// The transform waits until the spectrum is wanted: what it shows is still
// the record as it passed, whatever a later module does to that record,
// and on the scale the record passed at.
TEST_F(SpectrumTest, TheSpectrumIsTheRecordsAsItPassed) {
  Selector()->SetIndex(3);  // Log -40dB
  CDspRecordRef r = Record(512, 512, Sine1k);
  ASSERT_TRUE(Pass(r));
  std::fill(r->Doubles(), r->Doubles() + 512, 0.0);
  Selector()->SetIndex(0);  // drawn as they were analysed: in decibels
  const int nTop = TraceTop(56, 62);
  const double* v = view->GetSpectrum()->Doubles();
  EXPECT_GT(v[46], 20.0 * std::log10(150.0));
  EXPECT_LT(v[46], 20.0 * std::log10(256.0));
  EXPECT_GE(nTop, 0);
  EXPECT_EQ(TraceTop(56, 62), nTop);
}

TEST_F(SpectrumTest, ASineTwentyDecibelsLowerReadsTwentyDecibelsLower) {
  Selector()->SetIndex(3);  // Log -40dB
  // Two tones on bins 24 and 100 of a 512-point transform, the second at a tenth.
  static const auto Tones = [](int i) {
    return std::sin(2.0 * 3.14159265358979 * 24 * i / 512) + 0.1 * std::sin(2.0 * 3.14159265358979 * 100 * i / 512);
  };
  ASSERT_TRUE(Pass(Record(512, 512, Tones)));
  const double* v = view->GetSpectrum()->Doubles();
  EXPECT_NEAR(v[24], 20.0 * std::log10(256.0), 1e-9);
  EXPECT_NEAR(v[24] - v[100], 20.0, 1e-6);
  // On the screen: top = ceil(48.16) = 49 at the upper edge and 5 rows per
  // dB, so the peaks lie 100 rows apart and the cursor on them reads 20 dB apart.
  const int x24 = static_cast<int>(24LL * 11025 * 300 / 10000 / 256);
  const int x100 = static_cast<int>(100LL * 11025 * 300 / 10000 / 256);
  EXPECT_EQ(TraceTop(x24 - 1, x24 + 1), 5);
  EXPECT_EQ(TraceTop(x100 - 1, x100 + 1), 105);
  view->OnScreenLButtonDown(0, CScreenWnd::kLButton, CPoint{x24, 5});
  EXPECT_EQ(view->ReadoutText(300, 200), "0.5 kHz, -1 dB");
  view->OnScreenLButtonDown(0, CScreenWnd::kLButton, CPoint{x100, 105});
  EXPECT_EQ(view->ReadoutText(300, 200), "2.1 kHz, -21 dB");
}

TEST_F(SpectrumTest, WhatIsNotAnalysed) {
  ASSERT_TRUE(Pass(Record(512, 512, Sine1k)));
  const double d = view->GetSpectrum()->Doubles()[46];
  ASSERT_EQ(view->GetSpectrum()->m_nCount, 256);
  // Not full: passes without analysis.
  ASSERT_TRUE(Pass(Record(1024, 600, [](int) { return 0.5; })));
  EXPECT_EQ(view->GetSpectrum()->m_nCount, 256);
  // Full but shorter than 16: the spectrum stays.
  ASSERT_TRUE(Pass(Record(8, 8, [](int) { return 1.0; })));
  EXPECT_EQ(view->GetSpectrum()->m_nCount, 256);
  EXPECT_EQ(view->GetSpectrum()->Doubles()[46], d);
  // A picture line is no sound.
  CDspRecordRef pic;
  pic.NewRecord();
  pic->Allocate(64, dspRGBQUAD);
  pic->m_nCount = 64;
  ASSERT_TRUE(Pass(pic));
  EXPECT_EQ(view->GetSpectrum()->m_nCount, 256);
  // Power off: records pass, nothing is analysed, the screen is bare.
  view->OnCommand(IDC_SPECTRUM_POWER, BN_CLICKED);
  EXPECT_EQ(view->m_nPower, 0);
  EXPECT_TRUE(Power()->IsUnlit());
  ASSERT_TRUE(Pass(Record(1024, 1024, [](int) { return 0.25; })));
  EXPECT_EQ(view->GetSpectrum()->m_nCount, 256);
  EXPECT_EQ(Count(PALETTERGB(0, 255, 255)), 0);
  EXPECT_EQ(Count(PALETTERGB(255, 0, 0)), 0);
  EXPECT_GT(Count(RGB(0, 0, 0)), 0);  // the graticule
  view->OnCommand(IDC_SPECTRUM_POWER, BN_CLICKED);
  EXPECT_FALSE(Power()->IsUnlit());
  EXPECT_GT(Count(PALETTERGB(0, 255, 255)), 0);
  // An empty queue is no failure.
  EXPECT_TRUE(view->Process(0, 0));
}

TEST_F(SpectrumTest, AllZeroRecordLiesOnTheBottomEdge) {
  ASSERT_TRUE(Pass(Record(512, 512, [](int) { return 0.0; })));
  EXPECT_EQ(view->GetSpectrum()->m_nCount, 256);
  EXPECT_EQ(TraceTop(0, 299), -1);  // y = H, just below the picture
  // On a decibel scale log10(0) is minus infinity: below the bottom too.
  Selector()->SetIndex(2);
  ASSERT_TRUE(Pass(Record(512, 512, [](int) { return 0.0; })));
  EXPECT_TRUE(std::isinf(view->GetSpectrum()->Doubles()[5]));
  EXPECT_EQ(TraceTop(0, 299), -1);
}

// The vertical scale: top is the largest value rounded up, bottom lies the
// scale's depth below it (0 on the linear scale); the trace far from a peak
// in bin 0 shows where a flat level lands.
TEST_F(SpectrumTest, LevelsBetweenBottomAndTop) {
  struct {
    int nIndex;  // selector item: 0 linear, 1 to 3 for -20 to -40 dB
    double dPeak, dLevel;
    int nRow;  // -1: at or below the bottom edge
  } cases[] = {
      {0, 99.2, 50.0, 100},                                             // top 100
      {0, 0.0, 0.0, -1},                                                // top 0 becomes 1.0
      {1, 30.5, 11.0, -1},                                              // top 31, bottom 11: 20 dB below top
      {1, 30.5, 12.0, 190}, {1, 30.5, -5.0, -1}, {2, 40.5, 26.0, 100},  // top 41, bottom 11
      {3, 47.3, 20.0, 140},                                             // top 48, bottom 8
      {3, 48.0, 48.0, 0},                                               // a whole number is its own top
  };
  for (const auto& c : cases) {
    CDspRecord* s = view->m_spectrum.Get();
    s->m_nCount = 256;
    s->Doubles()[0] = c.dPeak;
    for (int k = 1; k < 256; ++k) s->Doubles()[k] = c.dLevel;
    Selector()->SetIndex(c.nIndex);  // redraws what is held
    EXPECT_EQ(TraceTop(150, 299), c.nRow) << c.nIndex << " " << c.dPeak << " " << c.dLevel;
  }
}

// A record analysed on a decibel scale is drawn from quick decibels, the
// exact ones made only where a point lies near a row's edge: the picture is
// the one the exact decibels give. Each case is drawn as analysed, then
// again from the exact values read back.
TEST_F(SpectrumTest, QuickDecibelsDrawTheExactPicture) {
  auto Picture = [&] {
    CSurfaceDC& dc = view->GetScreen().GetDC();
    std::vector<int> px;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 300; ++x) px.push_back(static_cast<int>(dc.GetPixel(x, y)));
    return px;
  };
  auto ExpectExactPicture = [&](const char* pszCase) {
    const std::vector<int> quick = Picture();
    EXPECT_TRUE(view->m_bDecibelsPending) << pszCase;
    view->GetSpectrum();  // the exact decibels, held from now on
    EXPECT_FALSE(view->m_bDecibelsPending) << pszCase;
    view->Redraw();
    EXPECT_EQ(quick, Picture()) << pszCase;
  };
  std::mt19937 rng(11);
  std::normal_distribution<double> noise(0.0, 0.3);
  for (int nIndex : {1, 2, 3}) {
    Selector()->SetIndex(nIndex);
    ASSERT_TRUE(Pass(Record(512, 512, [](int) { return 0.0; })));
    ExpectExactPicture("silence");
    CDspRecordRef r = Record(512, 512, [](int) { return 0.0; });
    for (int i = 0; i < 512; ++i) r->Doubles()[i] = noise(rng);
    ASSERT_TRUE(Pass(r));
    ExpectExactPicture("noise");
  }
  // Magnitudes on the -40 dB scale whose decibels fall on row edges: a peak
  // of 100 (top 40 dB, bottom 0, 5 rows a dB), exact powers of ten and their
  // neighbours (20, 0 and -20 dB), and levels a fifth of a dB apart.
  Selector()->SetIndex(3);
  std::vector<double> m = {100.0};
  for (double p : {100.0, 10.0, 1.0, 0.1}) {
    double u = p, d = p;
    for (int i = 0; i < 3; ++i) m.push_back(u = std::nextafter(u, 1e9)), m.push_back(d = std::nextafter(d, 0.0));
    m.push_back(p);
  }
  for (int j = 0; m.size() < 256; ++j) m.push_back(std::pow(10.0, (40.0 - 0.2 * j) / 20.0));
  CDspRecord* s = view->m_spectrum.Get();
  s->m_nCount = 256;
  std::copy(m.begin(), m.end(), s->Doubles());
  view->m_bDecibelsPending = true;
  view->Redraw();
  ExpectExactPicture("edges");
}

TEST_F(SpectrumTest, CursorReadoutAndPlacement) {
  EXPECT_EQ(view->ReadoutText(300, 200), "2.5 kHz, 50 %");
  view->m_nCursorX = 60;
  view->m_nCursorY = 150;
  EXPECT_EQ(view->ReadoutText(300, 200), "1.0 kHz, 25 %");
  Selector()->SetIndex(3);  // Log -40dB
  EXPECT_EQ(view->ReadoutText(300, 200), "1.0 kHz, -30 dB");
  view->m_nCursorY = 199;
  EXPECT_EQ(view->ReadoutText(300, 200), "1.0 kHz, -39 dB");

  // The mouse places the cursor; moves count only with the button held.
  CScreenWnd& s = view->GetScreen();
  s.OnLButtonDown({30, 40});
  EXPECT_EQ(view->m_nCursorX, 30);
  EXPECT_EQ(view->m_nCursorY, 40);
  s.OnMouseMove({31, 42});
  EXPECT_EQ(view->m_nCursorX, 31);
  s.OnLButtonUp({31, 42});
  s.OnMouseMove({200, 190});
  EXPECT_EQ(view->m_nCursorX, 31);
  EXPECT_EQ(view->m_nCursorY, 42);
  // The cross is red, its arms 5 pixels long without their ends.
  CSurfaceDC& dc = s.GetDC();
  const int nRed = dc.MapColor(PALETTERGB(255, 0, 0));
  EXPECT_EQ(dc.GetPixel(31, 42 - 5), nRed);
  EXPECT_EQ(dc.GetPixel(31 + 4, 42), nRed);
  EXPECT_NE(dc.GetPixel(31 + 5, 42), nRed);
  // A new size centres it.
  s.OnSize(201, 101);
  EXPECT_EQ(view->m_nCursorX, 100);
  EXPECT_EQ(view->m_nCursorY, 50);
}

// Ink over the whole cell of 6 x 10 pixels per character, so that a text's
// box shows exactly; it notes the font asked for.
class CBlockFont : public CFontRasterizer {
 public:
  CSize GetTextExtent(EStockFont, const std::string& str, double) override {
    return {static_cast<int32_t>(str.size()) * 6, 10};
  }
  void Render(EStockFont eFont, const std::string&, double, uint8_t* pMask, int cx, int cy, int nStride) override {
    fonts.push_back(eFont);
    for (int y = 0; y < cy; ++y)
      for (int x = 0; x < cx; ++x) pMask[y * nStride + x] = 1;
  }
  std::vector<EStockFont> fonts;
};

// The read-out lies 5 pixels off the cursor, away from the picture's nearer
// sides; the two fixed texts sit at the top.
TEST_F(SpectrumTest, TextPlacement) {
  CBlockFont font;
  SetFontRasterizer(&font);
  CSurfaceDC& dc = view->GetScreen().GetDC();
  const int nYellow = dc.MapColor(PALETTERGB(255, 255, 0));
  // Bounding box of the yellow pixels in x0 <= x < x1, y0 <= y < y1.
  // The picture as shown: drawn when it is wanted.
  auto Box = [&](int x0, int y0, int x1, int y1) {
    CSurfaceDC& shown = view->GetScreen().GetDC();
    CRect rc(x1, y1, x0, y0);
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (shown.GetPixel(x, y) == nYellow) {
          rc.left = std::min(rc.left, x), rc.top = std::min(rc.top, y);
          rc.right = std::max(rc.right, x + 1), rc.bottom = std::max(rc.bottom, y + 1);
        }
    return rc;
  };
  struct {
    int cx, cy;
    const char* text;
    CRect box;
  } cases[] = {
      {150, 100, "2.5 kHz, 50 %", {67, 105, 145, 115}},  // not left of W/2, not below H/2
      {60, 150, "1.0 kHz, 25 %", {65, 135, 143, 145}},
      {250, 60, "4.2 kHz, 70 %", {167, 65, 245, 75}},
      {40, 101, "0.7 kHz, 49 %", {45, 86, 123, 96}},
  };
  for (const auto& c : cases) {
    view->m_nCursorX = c.cx;
    view->m_nCursorY = c.cy;
    font.fonts.clear();
    view->Redraw();
    EXPECT_EQ(view->ReadoutText(300, 200), c.text);
    EXPECT_EQ(Box(0, 10, 300, 200), c.box) << c.cx << "," << c.cy;
    EXPECT_EQ(font.fonts, std::vector<EStockFont>(3, EStockFont::AnsiVar));
  }
  // "1 kHz/Div." centred at the top (the grid line at x = 120 covers its
  // first column); the division label at the top left.
  for (int nIndex : {0, 1}) {
    Selector()->SetIndex(nIndex);
    EXPECT_EQ(Box(100, 0, 200, 10), CRect(121, 0, 180, 10));
    EXPECT_EQ(Box(0, 0, 100, 10), CRect(0, 0, nIndex ? 54 : 48, 10));  // "10dB/Div.", "20%/Div."
  }
  SetFontRasterizer(nullptr);
}

TEST_F(SpectrumTest, StartNeedsAnInput) {
  EXPECT_FALSE(view->Start(1, false));
  ASSERT_EQ(host->m_messages.size(), 1u);
  EXPECT_EQ(host->m_messages[0], "This module requires an input.");
  EXPECT_TRUE(view->Start(2, true));
  EXPECT_EQ(view->m_nStep, 2);
}

TEST_F(SpectrumTest, PowerIsTheSettingsBlock) {
  view->m_nPower = 0;
  view->m_nScale = 30;
  CArchive base;
  view->CAction::Serialize(base);
  CArchive st;
  view->Serialize(st);
  ASSERT_EQ(st.Buffer().size(), base.Buffer().size() + 4);
  EXPECT_EQ(std::vector<uint8_t>(st.Buffer().end() - 4, st.Buffer().end()), (std::vector<uint8_t>{0, 0, 0, 0}));

  CActionSpectrumView back;
  CArchive ld(st.Buffer());
  back.Serialize(ld);
  EXPECT_FALSE(ld.Failed());
  EXPECT_EQ(back.m_nPower, 0);
  EXPECT_EQ(back.m_nScale, 0);  // the scale is not stored

  // In a document, by class name.
  auto* p = new CActionSpectrumView;
  p->m_nPower = 0;
  p->m_rcPanel = CRect(5, 6, 300, 280);
  CActionList loaded;
  ASSERT_TRUE(StoreAndLoadAlone(p, loaded));
  auto* p2 = dynamic_cast<CActionSpectrumView*>(loaded.GetAt(0));
  ASSERT_TRUE(p2);
  EXPECT_EQ(p2->m_nPower, 0);
  EXPECT_EQ(p2->m_rcPanel, CRect(5, 6, 300, 280));
}

}  // namespace
