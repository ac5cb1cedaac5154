#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "framework/AppPalette.h"
#include "modules/audio/ActionVUMeter.h"
#include "display/VUMeterWnd.h"
#include "framework/Archive.h"
#include "framework/HeadlessHost.h"

namespace {

// A host widget that records what the meter asks to be repainted.
class CRecordingSite : public CWindowSite {
 public:
  void Invalidate(const CRect* prc, bool) override { rects.push_back(prc ? *prc : CRect(-1, -1, -1, -1)); }
  void UpdateWindow() override { ++nUpdates; }
  void SetCapture() override {}
  void ReleaseCapture() override {}
  CSize GetClientSize() const override { return {0, 0}; }
  CRect GetRectInParent() const override { return {}; }
  bool CopyParentPixels(const CRect&, uint8_t*, int) override { return false; }
  void SetTimer(int, unsigned) override {}
  void KillTimer(int) override {}
  void SetScrollRange(int, int, int) override {}
  void SetScrollPos(int, int) override {}
  std::vector<CRect> rects;
  int nUpdates = 0;
};

struct CMeterFixture {
  CScopedHeadlessHost host;
  CAppPalette palette;
  CVUMeterWnd meter;
  CMeterFixture(int W = 200, int H = 160) {
    host->m_bQuiet = true;
    palette.Build();
    host->m_pPalette = &palette;
    meter.CreateVU("VU", CRect(0, 0, W - 1, H - 1), 1, &palette);
  }
  uint8_t Index(COLORREF cr) const { return static_cast<uint8_t>(palette.GetNearestPaletteIndex(cr)); }
  int Work(int x, int y) const { return *meter.GetWorkSurface().GetPixelPtr(x, y); }
  int Back(int x, int y) const { return *meter.GetBackgroundSurface().GetPixelPtr(x, y); }
  // The columns of row y inside the frame's side strips where the work
  // surface shows colour cr.
  std::vector<int> ColumnsOf(int y, COLORREF cr) const {
    std::vector<int> v;
    for (int x = 8; x < meter.GetWidth() - 8; ++x)
      if (Work(x, y) == Index(cr)) v.push_back(x);
    return v;
  }
};

TEST(MeterWnd, DefaultsAndRanges) {
  CMeterWnd m;
  EXPECT_EQ(m.GetNeedle(0).nMax, 100);
  EXPECT_TRUE(m.GetNeedle(0).InUse());
  for (int i = 1; i < 4; ++i) EXPECT_FALSE(m.GetNeedle(i).InUse()) << i;
  EXPECT_EQ(m.GetNeedle(2).crColour, RGB(255, 255, 255));
  m.SetNeedle(50, 0);
  EXPECT_EQ(m.GetNeedle(0).nPos, 50);
  m.SetRange(0, 20, 0);  // the position is clamped into a new range
  EXPECT_EQ(m.GetNeedle(0).nPos, 20);
  m.SetRedZone(30);
  EXPECT_EQ(m.GetRedZone(), 20);
  m.SetNeedle(7, 3);  // not in use: not positioned
  EXPECT_EQ(m.GetNeedle(3).nPos, 0);
  m.SetNeedle(-5, 0);
  EXPECT_EQ(m.GetNeedle(0).nPos, 0);
}

TEST(VUMeterWnd, GeometryOfTheDial) {
  CMeterFixture f;  // 200 x 160
  const CVUMeterWnd& m = f.meter;
  EXPECT_EQ(m.GetWidth(), 200);
  EXPECT_EQ(m.GetHeight(), 160);
  EXPECT_EQ(m.GetPivot(), (CPoint{100, 140}));
  EXPECT_EQ(m.GetRedZone(), 29490);
  EXPECT_EQ(m.GetNeedle(1).crColour, RGB(255, 0, 0));
  // End points: x = v * 200 / 32767, y = 160 / 8.
  EXPECT_EQ(m.EndPoint(0, 0), (CPoint{0, 20}));
  EXPECT_EQ(m.EndPoint(16383, 0), (CPoint{99, 20}));
  EXPECT_EQ(m.EndPoint(32767, 1), (CPoint{200, 20}));
  EXPECT_EQ(m.EndPoint(29490, 0), (CPoint{179, 20}));

  // Frame: black outline, light grey edges and lower quarter, the dark grey
  // lines across it, a black dial.
  EXPECT_EQ(f.Back(0, 0), f.Index(RGB(0, 0, 0)));
  EXPECT_EQ(f.Back(199, 80), f.Index(RGB(0, 0, 0)));
  EXPECT_EQ(f.Back(2, 80), f.Index(CMeterWnd::kFrameGrey));
  EXPECT_EQ(f.Back(100, 125), f.Index(CMeterWnd::kFrameGrey));
  EXPECT_EQ(f.Back(100, 2), f.Index(CMeterWnd::kFrameGrey));
  for (int y : {130, 140, 150}) EXPECT_EQ(f.Back(100, y), f.Index(CMeterWnd::kDarkGrey)) << y;
  EXPECT_EQ(f.Back(100, 100), f.Index(RGB(0, 0, 0)));
  // The scale: a green arc at the top of the circle of radius 2 (H - 1)
  // round (cx, (H - 1) / 4 + 2 (H - 1)); red right of the red-zone start.
  const int cx = 99, r = 2 * 159, yc = 159 / 4 + r;
  auto ArcColour = [&](int x) {
    const int y = static_cast<int>(std::lround(yc - std::sqrt(double(r) * r - double(x - cx) * (x - cx))));
    return f.Back(x, y);
  };
  EXPECT_EQ(ArcColour(cx), f.Index(RGB(0, 255, 0)));
  EXPECT_EQ(ArcColour(40), f.Index(RGB(0, 255, 0)));
  EXPECT_EQ(ArcColour(160), f.Index(RGB(0, 255, 0)));
  EXPECT_EQ(ArcColour(188), f.Index(RGB(255, 0, 0)));
}

TEST(VUMeterWnd, NeedlesAreDrawnFromThePivotAndPassBehindTheFrame) {
  CMeterFixture f;
  const COLORREF white = RGB(255, 255, 255), red = RGB(255, 0, 0);
  // At 0 both needles lie on the line to the upper left corner; the red one
  // is drawn last.
  EXPECT_FALSE(f.ColumnsOf(80, red).empty());
  f.meter.SetNeedle(16383, 0);
  // Half scale: the white needle stands up from the pivot to (99, 20).
  for (int y : {30, 60, 100}) {
    auto v = f.ColumnsOf(y, white);
    ASSERT_FALSE(v.empty()) << y;
    EXPECT_GE(v.front(), 98) << y;
    EXPECT_LE(v.back(), 101) << y;
  }
  // Below 3/4 of the height less 2 pixels the frame covers it.
  for (int y = 118; y < 160; ++y)
    for (int x = 0; x < 200; ++x) ASSERT_EQ(f.Work(x, y), f.Back(x, y)) << x << ", " << y;
  // The red needle at 0 runs from (100, 140) to (0, 20): it shows on the dial
  // and disappears behind the left 8-pixel strip.
  auto v = f.ColumnsOf(60, red);
  ASSERT_FALSE(v.empty());
  EXPECT_NEAR(v.front(), 33, 2);
  for (int y = 0; y < 160; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(f.Work(x, y), f.Back(x, y)) << x << ", " << y;
  // Full scale of the red needle sweeps to the upper right corner.
  f.meter.SetNeedle(32767, 1);
  EXPECT_TRUE(f.ColumnsOf(80, red).size() <= 3);
  v = f.ColumnsOf(80, red);
  ASSERT_FALSE(v.empty());
  EXPECT_NEAR(v.front(), 150, 2);
}

TEST(VUMeterWnd, AMovingNeedleRepaintsOnlyWhatItSweeps) {
  CMeterFixture f;
  CRecordingSite site;
  f.meter.AttachSite(&site);
  f.meter.SetNeedle(16383, 0);  // from (0, 20) to (99, 20), pivot (100, 140)
  ASSERT_EQ(site.rects.size(), 1u);
  // Union of both bounds, grown by 2, cut at 3/4 of the height.
  EXPECT_EQ(site.rects[0], CRect(0, 18, 103, 120));
  EXPECT_EQ(site.nUpdates, 1);
  f.meter.SetNeedle(16383, 0);  // no change: nothing
  f.meter.SetNeedle(20000, 3);  // not in use
  EXPECT_EQ(site.rects.size(), 1u);
  // Only that area of the work surface changed.
  f.meter.SetNeedle(32767, 0);
  ASSERT_EQ(site.rects.size(), 2u);
  EXPECT_EQ(site.rects[1], CRect(97, 18, 200, 120));
  f.meter.AttachSite(nullptr);
}

struct CVUFixture {
  CScopedHeadlessHost host;
  CAppPalette palette;
  bool bPalette;
  CActionVUMeter vu;
  CVUFixture() : bPalette(UsePalette()) {}
  bool UsePalette() {
    host->m_bQuiet = true;
    palette.Build();
    host->m_pPalette = &palette;
    return true;
  }
  CDspRecordRef Feed(const std::vector<double>& x, int32_t nType = dspDOUBLE) {
    CDspRecordRef r;
    r.NewRecord();
    r->Allocate(static_cast<int32_t>(x.size()), nType);
    r->m_nCount = static_cast<int32_t>(x.size());
    if (nType == dspDOUBLE) std::copy(x.begin(), x.end(), r->Doubles());
    vu.m_qIn.AddTail(r);
    EXPECT_TRUE(vu.Process(2, 0));
    return r;
  }
  // Fires the meter's timer; returns the shown values.
  std::pair<int32_t, int32_t> Tick() {
    EXPECT_EQ(host->FireTimers(), 1);
    return {vu.GetMeter().GetShown(0), vu.GetMeter().GetShown(1)};
  }
};

TEST(VUMeter, PanelTimerAndNames) {
  CScopedHeadlessHost host;
  host->m_bQuiet = true;
  {
    CActionVUMeter vu;
    EXPECT_STREQ(vu.GetName(), "Wave VU Meter");
    EXPECT_STREQ(vu.GetTitle(), "VU meter");
    EXPECT_STREQ(vu.GetDescription(),
                 "This shows the signal level of a waveform object. It's output is the same as its input.");
    EXPECT_TRUE(host->m_timers.empty());
    vu.m_nStep = 3;
    vu.CreatePanel();
    ASSERT_EQ(host->m_windows.size(), 1u);
    CHeadlessPanelWindow* w = host->m_windows[0];
    EXPECT_EQ(w->m_strCaption, "Step 3 : Wave VU Meter");
    EXPECT_EQ(w->m_nIconID, 136);
    EXPECT_TRUE(w->m_bResizable);
    EXPECT_EQ(w->m_pClientWnd, &vu.GetMeter());
    EXPECT_EQ(vu.GetMeter().GetLabel(), "VU");
    // One 100 ms timer for the meter.
    ASSERT_EQ(host->m_timers.size(), 1u);
    EXPECT_EQ(host->m_timers.begin()->second, 100u);
    vu.CreatePanel();  // again: the same frame and timer
    EXPECT_EQ(host->m_windows.size(), 1u);
    EXPECT_EQ(host->m_timers.size(), 1u);
    // A resize makes the dial at the client size and drops the targets.
    vu.GetMeter().SetLevels(5000, 6000);
    vu.GetMeter().OnSize(300, 100);
    EXPECT_EQ(vu.GetMeter().GetWidth(), 301);
    EXPECT_EQ(vu.GetMeter().GetHeight(), 101);
    EXPECT_EQ(vu.GetMeter().GetTarget(0), 0);
    EXPECT_EQ(vu.GetMeter().GetTarget(1), 0);
  }
  EXPECT_TRUE(host->m_timers.empty());  // stopped with the window
}

TEST(VUMeter, LevelNeedleClosesAThirdPeakNeedleJumps) {
  CVUFixture f;
  f.vu.CreatePanel();
  ASSERT_TRUE(f.vu.Start(2, true));
  CDspRecordRef r = f.Feed({0.1, -0.9, 0.5, 0.25});
  // Passed on unchanged.
  ASSERT_EQ(f.vu.m_qOut.GetCount(), 1);
  CDspRecordRef out;
  f.vu.m_qOut.RemoveHead(out);
  EXPECT_EQ(out.Get(), r.Get());
  EXPECT_EQ(f.vu.GetMeter().GetTarget(0), 16383);
  EXPECT_EQ(f.vu.GetMeter().GetTarget(1), 16383);
  const int32_t level[] = {5461, 9101, 11528, 13146};
  for (int32_t n : level) {
    auto s = f.Tick();
    EXPECT_EQ(s.first, n);
    EXPECT_EQ(s.second, 16383);
    EXPECT_EQ(f.vu.GetMeter().GetNeedle(0).nPos, n);
  }
  // The level needle arrives in steps of 1 at the end.
  int32_t nLast = 13146;
  for (int i = 0; i < 40 && f.vu.GetMeter().GetShown(0) != 16383; ++i) {
    int32_t s = f.Tick().first;
    EXPECT_GT(s, nLast);
    nLast = s;
  }
  EXPECT_EQ(f.vu.GetMeter().GetShown(0), 16383);
  // A step without a record leaves the targets.
  EXPECT_TRUE(f.vu.Process(2, 0));
  EXPECT_EQ(f.vu.GetMeter().GetTarget(0), 16383);
}

TEST(VUMeter, PeakNeedleFallsByATenth) {
  CVUFixture f;
  f.vu.CreatePanel();
  f.vu.GetMeter().SetLevels(30000, 30000);
  EXPECT_EQ(f.Tick().second, 30000);
  f.vu.GetMeter().SetLevels(0, 0);
  const int32_t fall[] = {27000, 24300, 21870, 19683};
  for (int32_t n : fall) EXPECT_EQ(f.Tick().second, n);
  int32_t nPrev = 19683, nTicks = 0;
  while (f.vu.GetMeter().GetShown(1) != 0 && nTicks < 200) {
    int32_t s = f.Tick().second;
    const int32_t d = nPrev - s;
    EXPECT_EQ(d, nPrev / 10 > 0 ? nPrev / 10 : 1) << nPrev;
    nPrev = s;
    ++nTicks;
  }
  EXPECT_EQ(f.vu.GetMeter().GetShown(1), 0);
  EXPECT_EQ(f.vu.GetMeter().GetNeedle(1).nPos, 0);
}

TEST(VUMeter, LevelsOfRecords) {
  struct {
    std::vector<double> x;
    int32_t nLevel;
  } cases[] = {
      {{-0.5, -1.0, -0.01}, 0}, {{}, 0}, {{0.5}, 16383}, {{1.0, 0.2}, 32767}, {{2.0, -3.0}, 65534}, {{NAN, 0.25}, 8191},
      {{1e300}, 2147483647}};
  for (auto& c : cases) {
    CVUFixture f;
    f.Feed(c.x);
    EXPECT_EQ(f.vu.GetMeter().GetTarget(0), c.nLevel) << (c.x.empty() ? 0.0 : c.x[0]);
  }
  // Only the valid samples count.
  CVUFixture f;
  CDspRecordRef r;
  r.NewRecord();
  r->Allocate(3, dspDOUBLE);
  r->Doubles()[0] = 0.25;
  r->Doubles()[1] = 0.25;
  r->Doubles()[2] = 0.9;
  r->m_nCount = 2;
  EXPECT_EQ(CActionVUMeter::PeakLevel(*r.Get()), 8191);
  // A picture line passes on without moving the needles.
  f.Feed({0.5});
  f.Feed({0, 0, 0}, dspRGBQUAD);
  EXPECT_EQ(f.vu.GetMeter().GetTarget(0), 16383);
  EXPECT_EQ(f.vu.m_qOut.GetCount(), 2);
}

TEST(VUMeter, OverloadHoldsTheLevelNeedleAtFullScale) {
  CVUFixture f;
  f.vu.CreatePanel();
  ASSERT_TRUE(f.vu.Start(2, true));
  f.Feed({2.0});
  for (int i = 0; i < 30; ++i) f.Tick();
  EXPECT_EQ(f.vu.GetMeter().GetShown(0), 65534);
  EXPECT_EQ(f.vu.GetMeter().GetShown(1), 65534);
  EXPECT_EQ(f.vu.GetMeter().GetNeedle(0).nPos, 32767);
  EXPECT_EQ(f.vu.GetMeter().GetNeedle(1).nPos, 32767);
  // The signal drops: the level needle stays at full scale until its shown
  // value has come back below 32767.
  f.Feed({0.0});
  int nTicks = 0;
  while (f.vu.GetMeter().GetShown(0) >= 32767) {
    EXPECT_EQ(f.vu.GetMeter().GetNeedle(0).nPos, 32767);
    f.Tick();
    ++nTicks;
  }
  EXPECT_EQ(nTicks, 2);  // 65534 -> 43690 -> 29127
  EXPECT_EQ(f.vu.GetMeter().GetNeedle(0).nPos, 29127);
  // Stop: both needles fall back to zero.
  f.vu.Stop();
  EXPECT_EQ(f.vu.GetMeter().GetTarget(0), 0);
  EXPECT_EQ(f.vu.GetMeter().GetTarget(1), 0);
  for (int i = 0; i < 200; ++i) f.Tick();
  EXPECT_EQ(f.vu.GetMeter().GetNeedle(0).nPos, 0);
  EXPECT_EQ(f.vu.GetMeter().GetNeedle(1).nPos, 0);
}

TEST(VUMeter, FirstInTheListIsRefused) {
  CVUFixture f;
  EXPECT_FALSE(f.vu.Start(1, false));
  ASSERT_EQ(f.host->m_messages.size(), 1u);
  EXPECT_EQ(f.host->m_messages[0], "This module requires an input.");
  EXPECT_EQ(f.host->m_messageTypes[0], MB_OK | MB_ICONWARNING);
  EXPECT_TRUE(f.vu.Start(2, true));
  EXPECT_EQ(f.vu.m_nStep, 2);
}

}  // namespace

namespace {

TEST(VUMeter, SettingsBlockIsTheBaseBlockAlone) {
  CScopedHeadlessHost host;
  CActionVUMeter vu;
  vu.m_rcPanel = CRect(5, 6, 300, 200);
  CArchive out;
  vu.Serialize(out);
  ASSERT_EQ(out.Buffer().size(), 16u);
  CArchive in(out.Buffer());
  CActionVUMeter t;
  t.Serialize(in);
  EXPECT_FALSE(in.Failed());
  EXPECT_EQ(t.m_rcPanel, CRect(5, 6, 300, 200));
}

}  // namespace
