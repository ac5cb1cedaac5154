#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "framework/AppPalette.h"
#include "tests/TestPalette.h"
#include "display/ScreenWnd.h"

namespace {

using testsupport::Palette;

struct COwner : CScreenOwner {
  std::vector<std::pair<unsigned, CPoint>> downs, moves;
  std::vector<CSize> sizes;
  void OnScreenLButtonDown(int nID, unsigned nFlags, CPoint pt) override {
    EXPECT_EQ(nID, 7);
    downs.push_back({nFlags, pt});
  }
  void OnScreenMouseMove(int, unsigned nFlags, CPoint pt) override { moves.push_back({nFlags, pt}); }
  void OnScreenSize(int, int cx, int cy) override { sizes.push_back({cx, cy}); }
};

class CTarget : public CPaintTarget {
 public:
  void Blit(int dx, int dy, int w, int h, const CBitmapView&, int sx, int sy) override {
    blits.push_back({dx, dy, w, h});
    EXPECT_EQ(sx, 0);
    EXPECT_EQ(sy, 0);
  }
  void StretchBlit(const CRect&, const CBitmapView&, const CRect&) override {}
  void FillRect(const CRect&, uint8_t) override { ++nFills; }
  std::vector<CRect> blits;
  int nFills = 0;
};

// The pixels that are not background, as (x, y).
std::set<std::pair<int, int>> Ink(CScreenWnd& s) {
  CSurfaceDC& dc = s.GetDC();
  const int nBack = dc.MapColor(s.GetBackground());
  CRect rc;
  s.GetRect(rc);
  std::set<std::pair<int, int>> ink;
  for (int y = 0; y < rc.bottom; ++y)
    for (int x = 0; x < rc.right; ++x)
      if (dc.GetPixel(x, y) != nBack) ink.insert({x, y});
  return ink;
}

TEST(ScreenWnd, OscilloscopeGraticuleOnItsPixels) {
  COwner owner;
  CScreenWnd s;
  s.Create(&owner, 7, 10, 8, 5, 5, 4, 5, Palette(), PALETTERGB(0, 85, 0));
  s.OnSize(400, 320);
  ASSERT_EQ(owner.sizes.size(), 1u);
  EXPECT_EQ(owner.sizes[0].cx, 400);
  CRect rc;
  s.GetRect(rc);
  EXPECT_EQ(rc, CRect(0, 0, 400, 320));

  std::set<std::pair<int, int>> expect;
  for (int x = 40; x <= 360; x += 40)
    for (int y = 0; y < 320; ++y) expect.insert({x, y});
  for (int y = 40; y <= 280; y += 40)
    for (int x = 0; x < 400; ++x) expect.insert({x, y});
  for (int x = 8; x <= 392; x += 8)  // 49 ticks on the x axis
    for (int y = 158; y <= 161; ++y) expect.insert({x, y});
  for (int y = 8; y <= 312; y += 8)  // 39 ticks on the y axis
    for (int x = 198; x <= 201; ++x) expect.insert({x, y});
  EXPECT_EQ(Ink(s), expect);
  CSurfaceDC& dc = s.GetDC();
  EXPECT_EQ(dc.GetPixel(40, 10), dc.MapColor(RGB(0, 0, 0)));
  EXPECT_NE(dc.MapColor(RGB(0, 0, 0)), dc.MapColor(PALETTERGB(0, 85, 0)));
  // The context keeps the pen it had.
  EXPECT_EQ(dc.GetPen().crColor, RGB(0, 0, 0));
  EXPECT_EQ(dc.GetPen().nWidth, 1);
}

// The graticule as kept runs of pixels, at every scale, is the one drawn
// line by line with the screen's pens: lines a logical pixel wide, ticks
// two logical pixels either side of the axes.
TEST(ScreenWnd, TheKeptGraticuleIsTheOneDrawnLineByLine) {
  for (const double dScale : {1.0, 1.5, 2.0, 3.0})
    for (const CSize sz : {CSize{307, 230}, CSize{400, 320}, CSize{97, 61}}) {
      const int W = static_cast<int>(sz.cx * dScale), H = static_cast<int>(sz.cy * dScale);
      CScreenWnd s;
      s.Create(nullptr, 1, 10, 8, 5, 5, 4, 5, Palette(), PALETTERGB(0, 85, 0));
      s.OnSize(W, H);
      s.GetSurface().m_dc.SetScale(dScale);
      s.Clear();
      s.DrawGrid();
      CDIBSurface plain;
      ASSERT_TRUE(plain.Create(W, H, Palette()));
      CSurfaceDC& dc = plain.m_dc;
      dc.SetScale(dScale);
      dc.FillSolidRect(CRect(0, 0, W, H), PALETTERGB(0, 85, 0));
      dc.SelectPen(CPen(PS_SOLID, dc.ScaledPen(1), RGB(0, 0, 0)));
      auto Line = [&](int x0, int y0, int x1, int y1) {
        dc.MoveTo(x0, y0);
        dc.LineTo(x1, y1);
      };
      for (int i = 1; i < 10; ++i) Line(i * W / 10, 0, i * W / 10, H);
      for (int i = 1; i < 8; ++i) Line(0, i * H / 8, W, i * H / 8);
      const int nTick = dc.Scaled(2), ya = H - H * 4 / 8, xa = 5 * W / 10;
      for (int i = 1; i < 50; ++i) Line(i * W / 50, ya - nTick, i * W / 50, ya + nTick);
      for (int i = 1; i < 40; ++i) Line(xa - nTick, i * H / 40, xa + nTick, i * H / 40);
      const CDIBSurface& a = s.Picture();
      ASSERT_EQ(a.GetBitsSize(), plain.GetBitsSize());
      EXPECT_EQ(std::memcmp(a.GetBits(), plain.GetBits(), a.GetBitsSize()), 0) << W << " x " << H << " at " << dScale;
    }
}

TEST(ScreenWnd, SpectrumGridAndYGridChange) {
  CScreenWnd s;
  s.Create(nullptr, 1, 5, 1, 5, 0, 0, 0, Palette(), PALETTERGB(0, 85, 127));
  s.OnSize(300, 200);
  std::set<std::pair<int, int>> expect;
  for (int x = 60; x <= 240; x += 60)
    for (int y = 0; y < 200; ++y) expect.insert({x, y});
  for (int x = 12; x <= 288; x += 12)  // ticks along the bottom edge, half of them clipped
    for (int y = 198; y < 200; ++y) expect.insert({x, y});
  EXPECT_EQ(Ink(s), expect);

  // Linear scale: 5 divisions, 2 ticks each along the left edge.
  s.SetYGrid(5, 2, 0);
  EXPECT_EQ(s.GetYDivisions(), 5);
  for (int y = 40; y <= 160; y += 40)
    for (int x = 0; x < 300; ++x) expect.insert({x, y});
  for (int y = 20; y <= 180; y += 20)
    for (int x = 0; x <= 1; ++x) expect.insert({x, y});  // -2 to 1, clipped
  EXPECT_EQ(Ink(s), expect);
}

TEST(ScreenWnd, PictureAtLeastTenPixelsGridOnReportedSize) {
  COwner owner;
  CScreenWnd s;
  s.Create(&owner, 7, 2, 2, 0, 0, 0, 0, Palette(), PALETTERGB(0, 85, 0));
  s.OnSize(4, 30);
  CRect rc;
  s.GetRect(rc);
  EXPECT_EQ(rc, CRect(0, 0, 10, 30));
  EXPECT_EQ(s.GetWidth(), 4);
  EXPECT_EQ(s.GetHeight(), 30);
  std::set<std::pair<int, int>> expect;
  for (int y = 0; y < 30; ++y) expect.insert({2, y});
  for (int x = 0; x < 4; ++x) expect.insert({x, 15});
  EXPECT_EQ(Ink(s), expect);
  s.OnSize(0, 0);
  s.GetRect(rc);
  EXPECT_EQ(rc, CRect(0, 0, 10, 10));
}

TEST(ScreenWnd, ClearPaintAndErase) {
  CScreenWnd s;
  s.Create(nullptr, 1, 10, 8, 5, 5, 4, 5, Palette(), PALETTERGB(0, 85, 0));
  s.OnSize(50, 40);
  s.Clear();
  EXPECT_TRUE(Ink(s).empty());
  CTarget t;
  EXPECT_TRUE(s.OnEraseBackground(t));
  EXPECT_EQ(t.nFills, 0);
  s.OnPaint(t);
  ASSERT_EQ(t.blits.size(), 1u);
  EXPECT_EQ(t.blits[0], CRect(0, 0, 50, 40));  // x, y, width, height
}

TEST(ScreenWnd, MouseGoesToTheOwnerWithTheButtonState) {
  COwner owner;
  CScreenWnd s;
  s.Create(&owner, 7, 10, 8, 5, 5, 4, 5, Palette(), PALETTERGB(0, 85, 0));
  s.OnMouseMove({3, 4});
  s.OnLButtonDown({10, 20});
  s.OnMouseMove({11, 21});
  s.OnLButtonUp({11, 21});
  s.OnMouseMove({12, 22});
  ASSERT_EQ(owner.downs.size(), 1u);
  EXPECT_EQ(owner.downs[0].first, CScreenWnd::kLButton);
  EXPECT_EQ(owner.downs[0].second, (CPoint{10, 20}));
  ASSERT_EQ(owner.moves.size(), 3u);
  EXPECT_EQ(owner.moves[0].first, 0u);
  EXPECT_EQ(owner.moves[1].first, CScreenWnd::kLButton);
  EXPECT_EQ(owner.moves[1].second, (CPoint{11, 21}));
  EXPECT_EQ(owner.moves[2].first, 0u);
}

// Draws a set of lines, rectangles and pixels through the trace protocol:
// some under the graticule, some over it, some beyond the edges.
struct CTraceOwner : CScreenOwner {
  CScreenWnd* pScreen = nullptr;
  std::vector<CRect> under, over;
  // Settled lines: those before nSettled were settled by earlier pictures
  // (while bKeep stays on and the screen's serial stays the same).
  std::vector<CRect> settled;
  size_t nSettled = 0;
  uint64_t nSerial = ~uint64_t{0};
  bool bKeep = false;
  int nRenders = 0;
  void OnScreenRender(int) override {
    ++nRenders;
    CSurfaceDC& dc = pScreen->BeginTrace(bKeep);
    if (bKeep) {
      if (nSerial != pScreen->GetSettledSerial()) nSettled = 0;
      const std::vector<CRect> fresh(settled.begin() + static_cast<std::ptrdiff_t>(nSettled), settled.end());
      if (!pScreen->DrawSettled([&](CSurfaceDC& d) { Draw(d, fresh, 2, PALETTERGB(0, 255, 255), false); }))
        Draw(dc, std::vector<CRect>(settled.begin(), settled.begin() + static_cast<std::ptrdiff_t>(nSettled)), 2,
             PALETTERGB(0, 255, 255), false);
      else
        nSettled = settled.size();
      nSerial = pScreen->GetSettledSerial();
    }
    Draw(dc, under, 2, PALETTERGB(0, 255, 255));
    pScreen->GridOverTrace();
    Draw(dc, over, 1, PALETTERGB(255, 255, 0));
    pScreen->EndTrace();
  }
  static void Draw(CSurfaceDC& dc, const std::vector<CRect>& v, int nPen, COLORREF cr, bool bFill = true) {
    CPen penOld = dc.SelectPen(CPen(PS_SOLID, nPen, cr));
    for (const CRect& r : v) {
      dc.MoveTo(r.left, r.top);
      dc.LineTo(r.right, r.bottom);
      dc.SetPixel(r.right, r.top, cr);
    }
    if (bFill) dc.FillSolidRect(v.empty() ? CRect() : CRect(v[0].left, v[0].top, v[0].left + 3, v[0].top + 2), cr);
    dc.SelectPen(penOld);
  }
  // The same picture drawn the plain way: cleared, under, grid, over.
  void DrawPlain(CScreenWnd& s) const {
    s.Clear();
    if (bKeep) Draw(s.GetDC(), settled, 2, PALETTERGB(0, 255, 255), false);
    Draw(s.GetDC(), under, 2, PALETTERGB(0, 255, 255));
    s.DrawGrid();
    Draw(s.GetDC(), over, 1, PALETTERGB(255, 255, 0));
  }
};

TEST(ScreenWnd, ATraceRedrawnOverTheLastOneGivesThePlainPicture) {
  std::mt19937 gen(11);
  for (const CSize sz : {CSize{307, 230}, CSize{64, 9}, CSize{400, 320}}) {
    CTraceOwner owner;
    CScreenWnd fast, plain;
    owner.pScreen = &fast;
    fast.Create(&owner, 1, 10, 8, 5, 5, 4, 5, Palette(), PALETTERGB(0, 85, 0));
    plain.Create(nullptr, 2, 10, 8, 5, 5, 4, 5, Palette(), PALETTERGB(0, 85, 0));
    fast.OnSize(sz.cx, sz.cy);
    plain.OnSize(sz.cx, sz.cy);
    std::uniform_int_distribution<int> x(-20, sz.cx + 20), yAll(-20, sz.cy + 20), yBand(sz.cy / 3, sz.cy / 2), n(0, 12);
    std::uniform_int_distribution<int> yTop(0, sz.cy / 8), yFoot(sz.cy - sz.cy / 8, sz.cy - 1);
    for (int nFrame = 0; nFrame < 60; ++nFrame) {
      owner.under.clear();
      owner.over.clear();
      // Traces over the whole height and traces in a band of rows, as a
      // scope shows them, so that both ways of putting the picture back run.
      auto& y = nFrame % 3 ? yBand : yAll;
      for (int i = n(gen); i > 0; --i) owner.under.push_back(CRect(x(gen), y(gen), x(gen), y(gen)));
      // Settled lines pile up over runs of frames, as a slow sweep's
      // finished columns do, and are dropped between the runs.
      owner.bKeep = nFrame % 20 < 14;
      if (!owner.bKeep) owner.settled.clear(), owner.nSettled = 0;
      for (int i = owner.bKeep ? n(gen) / 3 : 0; i > 0; --i) owner.settled.push_back(CRect(x(gen), y(gen), x(gen), y(gen)));
      for (int i = n(gen) / 4; i > 0; --i) owner.over.push_back(CRect(x(gen), y(gen), x(gen), y(gen)));
      // Texts along the top and bottom edges over a trace in a band: rows
      // apart from each other.
      if (nFrame % 3 == 1)
        for (auto* pY : {&yTop, &yFoot, &yTop, &yFoot, &yTop})
          owner.over.push_back(CRect(x(gen), (*pY)(gen), x(gen), (*pY)(gen)));
      fast.RequestRender();
      fast.UpdatePicture();
      owner.DrawPlain(plain);
      const CDIBSurface& a = fast.Picture();
      const CDIBSurface& b = plain.Picture();
      ASSERT_EQ(a.GetBitsSize(), b.GetBitsSize());
      ASSERT_EQ(std::memcmp(a.GetBits(), b.GetBits(), a.GetBitsSize()), 0) << sz.cx << " x " << sz.cy << " frame " << nFrame;
      // Now and then the picture is read or drawn on from outside a trace,
      // which leaves no note of what changed.
      if (nFrame % 17 == 5) fast.GetDC().SetPixel(3, 3, PALETTERGB(255, 0, 0));
      if (nFrame == 30) fast.SetYGrid(4, 2, 1), plain.SetYGrid(4, 2, 1);
    }
    EXPECT_EQ(owner.nRenders, 60);
  }
}

TEST(ScreenWnd, ThePictureIsDrawnWhenItIsWantedNotAtEveryRequest) {
  CTraceOwner owner;
  CScreenWnd s;
  owner.pScreen = &s;
  s.Create(&owner, 1, 10, 8, 5, 5, 4, 5, Palette(), PALETTERGB(0, 85, 0));
  s.OnSize(100, 80);
  owner.under.push_back(CRect(0, 0, 99, 79));
  for (int i = 0; i < 50; ++i) s.RequestRender();
  EXPECT_EQ(owner.nRenders, 0);
  EXPECT_TRUE(s.IsRenderPending());
  CTarget target;
  s.OnPaint(target);  // shown
  EXPECT_EQ(owner.nRenders, 1);
  s.OnPaint(target);  // shown again, nothing asked for
  EXPECT_EQ(owner.nRenders, 1);
  s.RequestRender();
  s.GetSurface();  // read or saved
  EXPECT_EQ(owner.nRenders, 2);
  EXPECT_FALSE(s.IsRenderPending());
  const int nCyan = s.GetDC().MapColor(PALETTERGB(0, 255, 255));
  int nInk = 0;
  for (int y = 25; y < 32; ++y) nInk += s.GetDC().GetPixel(35, y) == nCyan;
  EXPECT_GE(nInk, 2) << "the line was drawn with its 2-pixel pen";
}

TEST(ScreenWnd, TruncPixelSaturates) {
  EXPECT_EQ(TruncPixel(2.9), 2);
  EXPECT_EQ(TruncPixel(-2.9), -2);
  EXPECT_EQ(TruncPixel(1e300), 1 << 28);
  EXPECT_EQ(TruncPixel(-1e300), -(1 << 28));
  EXPECT_EQ(TruncPixel(std::nan("")), 0);
}

}  // namespace
