/*
 * Draws on small 8-bit surfaces through their device context and compares the palette indices left
 * in the bits with shapes worked out separately. Most tests go the same way: Surf creates a
 * surface on the shared palette from Pal(), the test selects a pen, brush, clip or scale on m_dc
 * and then draws, and At or Inked reads the pixels back. Lines are held against ReferenceLine,
 * text against a font that inks its whole cell, and blits against a target that records its calls.
 * State shared between tests is the palette and the registered font rasterizer, which ScopedFont
 * sets and clears again.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "display/DIBSurface.h"
#include "display/SurfaceDamage.h"
#include "framework/AppPalette.h"
#include "framework/FontRasterizer.h"

namespace {

// The palette is built once, on first use, and lives until the program ends. Surfaces hand back
// its address from GetPalette, so it has to stay at one place and outlive them.
CAppPalette& Pal() {
  static CAppPalette p = [] {
    CAppPalette q;
    q.Build();
    return q;
  }();
  return p;
}

// A surface of w x h cleared to index 0.
struct Surf {
  CDIBSurface s;
  // A constructor cannot use ASSERT_TRUE, which returns from the function, so a failed Create is
  // recorded here and the test carries on.
  Surf(int w, int h) { EXPECT_TRUE(s.Create(w, h, &Pal())); }
  int At(int x, int y) const { return *s.GetPixelPtr(x, y); }
  // The set is ordered by x and then y, so begin() is the topmost pixel of the leftmost column and
  // rbegin() the lowest pixel of the rightmost one. The text tests read the corners of a block
  // that way.
  std::set<std::pair<int, int>> Inked(int nIndex) const {
    std::set<std::pair<int, int>> r;
    for (int y = 0; y < s.GetHeight(); ++y)
      for (int x = 0; x < s.GetWidth(); ++x)
        if (At(x, y) == nIndex) r.insert({x, y});
    return r;
  }
};

// Tests compare with the numbers 255 and 249 directly, so they depend on Pal() keeping white and
// red at these entries. Both differ from the 0 of a cleared surface, which makes ink stand out.
const COLORREF kWhite = PALETTERGB(255, 255, 255);  // index 255
const COLORREF kRed = PALETTERGB(255, 0, 0);        // index 249

// The pixels of a line as a plain Bresenham walk, end pixel left out.
std::set<std::pair<int, int>> ReferenceLine(int x0, int y0, int x1, int y1) {
  std::set<std::pair<int, int>> r;
  int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
  int sx = x1 > x0 ? 1 : -1, sy = y1 > y0 ? 1 : -1;
  // The error is kept in units of half a step, which avoids fractions. From (0,0) to (4,2) it goes
  // 4, then 8, which is over dx = 4, so y steps and 8 is taken off: the pixels are (0,0), (1,0),
  // (2,1), (3,1).
  int x = x0, y = y0, err = 0;
  if (dx >= dy) {
    for (int i = 0; i < dx; ++i) {
      r.insert({x, y});
      x += sx;
      err += 2 * dy;
      // The strict comparison leaves a tie on the current row. With >= the line from (0,0) to
      // (4,2) would step one pixel earlier.
      if (err > dx) y += sy, err -= 2 * dx;
    }
  } else {
    for (int i = 0; i < dy; ++i) {
      r.insert({x, y});
      y += sy;
      err += 2 * dx;
      if (err > dy) x += sx, err -= 2 * dy;
    }
  }
  return r;
}

// Records each Blit instead of showing it. The source pointer is kept rather than the pixels, so a
// test can tell whether the surface passed on its own bits.
class CFakeTarget : public CPaintTarget {
 public:
  struct Op {
    int dx, dy, w, h, sx, sy;
    const uint8_t* bits;
  };
  std::vector<Op> ops;
  void Blit(int dx, int dy, int w, int h, const CBitmapView& src, int sx, int sy) override {
    ops.push_back({dx, dy, w, h, sx, sy, src.pBits});
  }
  void StretchBlit(const CRect&, const CBitmapView&, const CRect&) override {}
  void FillRect(const CRect&, uint8_t) override {}
};

// Ink everywhere in a cell of 6 x 10 pixels per character.
class CBlockFont : public CFontRasterizer {
 public:
  // 6 x 10 a character at the stock size.
  CSize GetTextExtent(EStockFont, const std::string& str, double dScale) override {
    // One character's width is rounded before it is multiplied by the length: "ab" at scale 2 is 2
    // * 12 = 24 wide and 20 high. An empty string is 0 wide.
    return {static_cast<int32_t>(str.size() * std::lround(6 * dScale)), static_cast<int32_t>(std::lround(10 * dScale))};
  }
  void Render(EStockFont eFont, const std::string&, double dScale, uint8_t* pMask, int cx, int cy,
              int nStride) override {
    lastFont = eFont;
    lastScale = dScale;
    // The text itself is ignored and the whole cx by cy box is inked, so the number of inked
    // pixels gives the area that survived clipping. Rows are nStride bytes apart, and bytes beyond
    // cx are left alone.
    for (int y = 0; y < cy; ++y)
      for (int x = 0; x < cx; ++x) pMask[y * nStride + x] = 1;
  }
  EStockFont lastFont = EStockFont::System;
  // Starts at a scale no test asks for, so reading 2.0 later shows that Render was reached.
  double lastScale = 0.0;
};

// The registered pointer refers to the font inside this object, so it is taken back when the
// object goes. Otherwise later tests would draw through a destroyed font, and the test that needs
// no rasterizer would find one.
struct ScopedFont {
  CBlockFont font;
  ScopedFont() { SetFontRasterizer(&font); }
  ~ScopedFont() { SetFontRasterizer(nullptr); }
};

}  // namespace

TEST(Surface, CreateTakesThePaletteAsColourTable) {
  CDIBSurface s;
  EXPECT_EQ(s.GetWidth(), 16);
  ASSERT_TRUE(s.Create(30, 7, &Pal()));
  EXPECT_EQ(s.GetWidth(), 30);
  EXPECT_EQ(s.GetHeight(), 7);
  EXPECT_EQ(s.GetBitCount(), 8);
  // Rows are padded to a multiple of four bytes, so 30 pixels take 32. In the same way the 10 x 10
  // surface below takes 12 * 10 = 120 bytes.
  EXPECT_EQ(s.GetRowBytes(), 32);
  EXPECT_EQ(s.GetPalette(), &Pal());
  EXPECT_EQ(s.GetInfo()->bmiHeader.biClrUsed, 256u);
  for (int i = 0; i < 256; ++i) {
    const PALETTEENTRY& e = Pal().GetEntry(i);
    // The table entries hold blue first and red last, the reverse of the palette entry's order.
    EXPECT_EQ(s.GetColorTable()[i], (RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0})) << i;
  }
  for (size_t i = 0; i < s.GetBitsSize(); ++i) ASSERT_EQ(s.GetBits()[i], 0);
  CBitmapView v = s.GetBitmapView();
  EXPECT_EQ(v.nStride, 32);
  EXPECT_EQ(v.Pixel(3, 2), s.GetPixelPtr(3, 2));
  // Re-created at another size; a bad size is refused.
  ASSERT_TRUE(s.Create(10, 10, &Pal()));
  EXPECT_EQ(s.GetBitsSize(), 120u);
  EXPECT_TRUE(s.Create(0, 0, &Pal()));
  // Zero sizes are accepted, negative ones are not.
  EXPECT_FALSE(s.Create(-4, 10, &Pal()));
  EXPECT_TRUE(s.Create(4, 4, nullptr));
  EXPECT_EQ(s.GetInfo()->bmiHeader.biClrUsed, 0u);
}

TEST(Surface, ColoursMapToTheNearestEntry) {
  Surf t(4, 4);
  CSurfaceDC& dc = t.s.m_dc;
  EXPECT_EQ(dc.MapColor(PALETTERGB(0, 255, 255)), 254);
  EXPECT_EQ(dc.MapColor(RGB(102, 102, 102)), 234);
  // Works out to 10 + 180 + 30 + 3 = 223.
  EXPECT_EQ(dc.MapColor(PALETTERGB(212, 212, 127)), 10 + 36 * 5 + 6 * 5 + 3);
  // A colour given as a palette index comes back as that index, with no search for a near colour.
  EXPECT_EQ(dc.MapColor(PALETTEINDEX(17)), 17);
  CDIB grey;  // a plain image keeps its grey ramp
  ASSERT_TRUE(grey.Create(2, 2, nullptr));
  CSurfaceDC greyDC(grey);
  EXPECT_EQ(greyDC.MapColor(RGB(100, 100, 100)), 100);
  greyDC.SetPixel(1, 0, RGB(37, 37, 37));
  EXPECT_EQ(*grey.GetPixelPtr(1, 0), 37);
}

TEST(Surface, ColourLookupsFollowAChangedTable) {
  Surf t(4, 4);
  CSurfaceDC& dc = t.s.m_dc;
  // This first lookup gives the context an answer to remember; without it the check after the
  // table change would prove nothing.
  ASSERT_EQ(dc.MapColor(kRed), 249);
  // Remembered lookups must not outlive the table they were made on.
  t.s.GetColorTable()[17] = RGBQUAD{0, 0, 254, 0};  // blue, green, red
  t.s.GetColorTable()[249] = RGBQUAD{0, 0, 0, 0};
  // Entry 249 is now black and entry 17 is one step off pure red, so a remembered 249 would show
  // up here.
  EXPECT_EQ(dc.MapColor(kRed), 17);
  ASSERT_TRUE(t.s.Create(4, 4, &Pal()));
  EXPECT_EQ(dc.MapColor(kRed), 249);
  CDIB image;
  // The context is made before the image has any bits or table, so it has to take the table from
  // the image at lookup time.
  CSurfaceDC imageDC(image);
  ASSERT_TRUE(image.Create(2, 2, &Pal()));
  EXPECT_EQ(imageDC.MapColor(kRed), 249);
  ASSERT_TRUE(image.Create(2, 2, nullptr));  // grey ramp
  // For a grey g the squared distance is (255 - g)^2 + 2 * g^2, which is smallest at g = 255 / 3 =
  // 85.
  EXPECT_EQ(imageDC.MapColor(kRed), 85);     // nearest grey to (255, 0, 0)
  // More colours than are remembered still map each to its own entry.
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 20; ++i)
      EXPECT_EQ(dc.MapColor(RGB(static_cast<uint8_t>(i * 12), 0, 0)),
                Pal().GetNearestPaletteIndex(static_cast<uint8_t>(i * 12), 0, 0))
          << i;
}

TEST(Surface, FillAndRectangleAreClipped) {
  Surf t(8, 6);
  CSurfaceDC& dc = t.s.m_dc;
  // Right and bottom are exclusive. Cut to the 8 x 6 surface this leaves columns 0 to 2 and rows 4
  // and 5, six pixels.
  dc.FillSolidRect(CRect(-5, 4, 3, 100), kRed);
  EXPECT_EQ(t.Inked(249).size(), 3u * 2);
  EXPECT_EQ(t.At(2, 5), 249);
  EXPECT_EQ(t.At(3, 5), 0);
  EXPECT_EQ(t.At(0, 3), 0);

  Surf r(8, 6);
  r.s.m_dc.SelectPen(CPen(PS_SOLID, 1, kWhite));
  r.s.m_dc.SelectBrush(CBrush(kRed));
  r.s.m_dc.Rectangle(1, 1, 6, 5);  // outline inside the box
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      // The box from (1,1) to (6,5) covers columns 1 to 5 and rows 1 to 4, so the outline lies on
      // columns 1 and 5 and rows 1 and 4.
      bool in = x >= 1 && x < 6 && y >= 1 && y < 5;
      bool edge = in && (x == 1 || x == 5 || y == 1 || y == 4);
      EXPECT_EQ(r.At(x, y), edge ? 255 : in ? 249 : 0) << x << "," << y;
    }
  r.s.m_dc.SetClipRect(nullptr);
  r.s.m_dc.Rectangle(-10, -10, 100, 100);  // only the fill shows
  // The outline falls on -10 and 99, outside the surface, which still bounds the drawing when no
  // clip rectangle is set.
  EXPECT_EQ(r.At(0, 0), 249);
}

TEST(Surface, LinesLeaveOutTheirEndPixel) {
  Surf t(10, 10);
  CSurfaceDC& dc = t.s.m_dc;
  dc.SelectPen(CPen(PS_SOLID, 1, kWhite));
  dc.MoveTo(1, 2);
  dc.LineTo(6, 2);
  EXPECT_EQ(t.Inked(255), (std::set<std::pair<int, int>>{{1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}}));
  // The position moves to the end point although that pixel was not drawn. The next line begins
  // there and draws it, so joined lines have no gap.
  EXPECT_EQ(dc.GetCurrentPosition(), (CPoint{6, 2}));
  dc.LineTo(6, 5);  // on from the current position
  EXPECT_EQ(t.At(6, 2), 255);
  EXPECT_EQ(t.At(6, 4), 255);
  EXPECT_EQ(t.At(6, 5), 0);
  dc.MoveTo(3, 3);
  dc.LineTo(3, 3);  // a point line draws nothing
  EXPECT_EQ(t.At(3, 3), 0);
  dc.SelectPen(CPen(PS_NULL, 1, kWhite));
  dc.MoveTo(0, 9);
  dc.LineTo(9, 9);
  EXPECT_EQ(t.At(0, 9), 0);
}

TEST(Surface, LinesMatchAPlainBresenhamWalk) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> coord(-8, 40);
  for (int n = 0; n < 400; ++n) {
    int x0 = coord(rng), y0 = coord(rng), x1 = coord(rng), y1 = coord(rng);
    Surf t(32, 32);
    t.s.m_dc.SelectPen(CPen(PS_SOLID, 1, kWhite));
    t.s.m_dc.MoveTo(x0, y0);
    t.s.m_dc.LineTo(x1, y1);
    std::set<std::pair<int, int>> want;
    // The reference walks the whole line and only then drops the pixels outside. A clipped line
    // must therefore enter the surface with the error it would have built up on the way; starting
    // afresh at the edge would shift its steps.
    for (auto p : ReferenceLine(x0, y0, x1, y1))
      if (p.first >= 0 && p.first < 32 && p.second >= 0 && p.second < 32) want.insert(p);
    ASSERT_EQ(t.Inked(255), want) << x0 << "," << y0 << " -> " << x1 << "," << y1;
  }
}

TEST(Surface, WidePenLinesAreTheWalkWithASquarePen) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> coord(-8, 48);
  for (int w = 1; w <= 8; ++w)
    for (int n = 0; n < 300; ++n) {
      int x0 = coord(rng), y0 = coord(rng), x1 = coord(rng), y1 = coord(rng);
      if (n % 5 == 0) y1 = y0;  // lines along the axes take a path of their own
      if (n % 5 == 1) x1 = x0;
      Surf t(40, 36);
      t.s.m_dc.SelectPen(CPen(PS_SOLID, w, kWhite));
      t.s.m_dc.MoveTo(x0, y0);
      t.s.m_dc.LineTo(x1, y1);
      // The division rounds toward zero, so an even pen has its extra pixel to the right and
      // below: widths 1 to 4 give lo = 0, 0, -1, -1, and width 4 covers -1 to 2.
      const int lo = -(w - 1) / 2;
      std::set<std::pair<int, int>> want;
      for (auto p : ReferenceLine(x0, y0, x1, y1))
        for (int j = lo; j < lo + w; ++j)
          for (int i = lo; i < lo + w; ++i) {
            const int x = p.first + i, y = p.second + j;
            if (x >= 0 && x < 40 && y >= 0 && y < 36) want.insert({x, y});
          }
      ASSERT_EQ(t.Inked(255), want) << "w " << w << ": " << x0 << "," << y0 << " -> " << x1 << "," << y1;
    }
}

// Polylines as traces draw them (short steps, mostly inside, now and then
// across an edge or the clip): the walk with a square pen for every line,
// and every row drawn on noted as damage.
TEST(Surface, PolylinesAreTheWalkOfEachLine) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> start(-4, 44), step(-6, 6), far(-60, 100);
  for (int w = 1; w <= 3; ++w)
    for (int n = 0; n < 200; ++n) {
      std::vector<CPoint> pts;
      CPoint pt{start(rng), start(rng)};
      const CPoint ptFirst = pt;
      for (int i = 0; i < 30; ++i) {
        // Steps 12 and 25 jump far off, the others move at most 6 pixels each way. The two lines
        // below then copy a coordinate from the previous point to get level and upright lines;
        // step 12 gets both, a far jump straight up or down.
        pt = i % 13 == 12 ? CPoint{far(rng), far(rng)} : CPoint{pt.x + step(rng), pt.y + step(rng)};
        if (i % 7 == 3) pt.y = pts.empty() ? pt.y : pts.back().y;  // along the axes
        if (i % 7 == 5) pt.x = pts.empty() ? pt.x : pts.back().x;
        pts.push_back(pt);
      }
      // Every third case clips to a rectangle inside the surface, so clipping is also tried away
      // from the edges.
      const CRect rcClip = n % 3 == 0 ? CRect(5, 3, 33, 30) : CRect(0, 0, 40, 36);
      Surf t(40, 36);
      t.s.m_dc.SetClipRect(&rcClip);
      t.s.m_dc.SelectPen(CPen(PS_SOLID, w, kWhite));
      CSurfaceDamage damage;
      t.s.m_dc.SetDamage(&damage);
      t.s.m_dc.MoveTo(ptFirst.x, ptFirst.y);
      t.s.m_dc.PolylineTo(pts.data(), pts.size());
      // The recorder is declared after the surface and so is destroyed before it. Detaching it
      // keeps the context from holding a pointer to a dead object.
      t.s.m_dc.SetDamage(nullptr);
      EXPECT_EQ(t.s.m_dc.GetCurrentPosition(), pts.back());
      const int lo = -(w - 1) / 2;
      std::set<std::pair<int, int>> want;
      CPoint from = ptFirst;
      for (const CPoint& to : pts) {
        for (auto p : ReferenceLine(from.x, from.y, to.x, to.y))
          for (int j = lo; j < lo + w; ++j)
            for (int i = lo; i < lo + w; ++i) {
              const int x = p.first + i, y = p.second + j;
              if (x >= rcClip.left && x < rcClip.right && y >= rcClip.top && y < rcClip.bottom) want.insert({x, y});
            }
        // ReferenceLine leaves out each end pixel, and the next line adds it as its start. Only
        // the end of the last line stays undrawn.
        from = to;
      }
      ASSERT_EQ(t.Inked(255), want) << "w " << w << " case " << n;
      for (const auto& [x, y] : want) {
        bool bNoted = false;
        // Bands may cover rows that were not drawn on, since nearby ones are joined, so the check
        // goes one way: each inked row must lie in some band, with nBottom exclusive.
        for (int b = 0; b < damage.Bands(); ++b) bNoted = bNoted || (y >= damage.Band(b).nTop && y < damage.Band(b).nBottom);
        ASSERT_TRUE(bNoted) << "row " << y << ", w " << w << " case " << n;
      }
    }
}

TEST(Surface, FarOffLinesAreClippedQuickly) {
  Surf t(10, 10);
  CSurfaceDC& dc = t.s.m_dc;
  dc.SelectPen(CPen(PS_SOLID, 1, kWhite));
  // Both ends fit in an int but their distance of 4,000,000,000 does not, so the length needs
  // wider arithmetic. Walking in from the far end pixel by pixel would also take billions of
  // steps.
  dc.MoveTo(-2000000000, 5);
  dc.LineTo(2000000000, 5);
  EXPECT_EQ(t.Inked(255).size(), 10u);
  Surf d(10, 10);
  d.s.m_dc.SelectPen(CPen(PS_SOLID, 1, kWhite));
  // The distance is 2,000,000,000 each way, which fits in an int, but doubling it for the error
  // term does not. The line still has to pass exactly through (0,0) to (9,9).
  d.s.m_dc.MoveTo(-1000000000, -1000000000);
  d.s.m_dc.LineTo(1000000000, 1000000000);
  std::set<std::pair<int, int>> diag;
  for (int i = 0; i < 10; ++i) diag.insert({i, i});
  EXPECT_EQ(d.Inked(255), diag);
}

TEST(Surface, WidePens) {
  Surf t(12, 12);
  CSurfaceDC& dc = t.s.m_dc;
  dc.SelectPen(CPen(PS_SOLID, 3, kWhite));
  dc.MoveTo(2, 5);
  dc.LineTo(8, 5);
  EXPECT_EQ(t.Inked(255).size(), 3u * 8);  // rows 4 to 6, columns 1 to 8
  EXPECT_EQ(t.At(1, 4), 255);
  EXPECT_EQ(t.At(8, 6), 255);
  EXPECT_EQ(t.At(9, 5), 0);
  Surf u(12, 12);
  u.s.m_dc.SelectPen(CPen(PS_SOLID, 2, kWhite));
  u.s.m_dc.MoveTo(5, 2);
  u.s.m_dc.LineTo(5, 8);
  EXPECT_EQ(u.Inked(255).size(), 2u * 7);  // columns 5 and 6, rows 2 to 8
  EXPECT_EQ(u.At(6, 8), 255);
  EXPECT_EQ(u.At(4, 5), 0);
}

TEST(Surface, EllipsesFitTheirBox) {
  // The box from (c - w, c - w) to (c + w + 1, c + w + 1) centres the disc on c.
  for (int w = 1; w <= 9; ++w) {
    int c = 12;
    Surf t(25, 25);
    CSurfaceDC& dc = t.s.m_dc;
    dc.SelectPen(CPen(PS_SOLID, 1, kWhite));
    dc.SelectBrush(CBrush(kRed));
    // For w = 3 the box runs from 9 to 16, exclusive, so the disc covers columns 9 to 15, an odd
    // width with column 12 in the middle.
    dc.Ellipse(c - w, c - w, c + w + 1, c + w + 1);
    for (int y = 0; y < 25; ++y)
      for (int x = 0; x < 25; ++x) {
        int v = t.At(x, y);
        ASSERT_EQ(v, t.At(2 * c - x, y)) << "w " << w << " at " << x << "," << y;
        // Left-right mirroring together with swapping x and y implies the other symmetries of a
        // circle, so the two checks are enough.
        ASSERT_EQ(v, t.At(y, x)) << "w " << w << " at " << x << "," << y;
        if (x < c - w || x > c + w || y < c - w || y > c + w) {
          ASSERT_EQ(v, 0) << x << "," << y;
        }
      }
    EXPECT_EQ(t.At(c - w, c), 255) << w;
    EXPECT_EQ(t.At(c + w, c), 255) << w;
    EXPECT_EQ(t.At(c, c - w), 255) << w;
    // At w = 1 the box is only 3 x 3, too small to promise a fill pixel in the centre.
    if (w >= 2) {
      EXPECT_EQ(t.At(c, c), 249) << w;
    }
    // The outline is closed: every fill pixel's four neighbours are fill or outline.
    for (int y = 1; y < 24; ++y)
      for (int x = 1; x < 24; ++x)
        if (t.At(x, y) == 249) {
          for (auto [ax, ay] : {std::pair{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}}) {
            ASSERT_NE(t.At(ax, ay), 0) << "w " << w << " hole next to " << x << "," << y;
          }
        }
  }
  // Without a pen the fill covers the whole shape; a hollow brush leaves the inside.
  Surf n(11, 11);
  n.s.m_dc.SelectPen(CPen(PS_NULL, 1, kWhite));
  n.s.m_dc.SelectBrush(CBrush(kRed));
  n.s.m_dc.Ellipse(3, 3, 8, 8);
  EXPECT_TRUE(n.Inked(255).empty());
  // The fill reaches column 3, the box's own left edge, so a null pen does not leave a blank rim.
  EXPECT_EQ(n.At(3, 5), 249);
  EXPECT_EQ(n.At(2, 5), 0);
  Surf h(11, 11);
  h.s.m_dc.SelectPen(CPen(PS_SOLID, 1, kWhite));
  h.s.m_dc.SelectBrush(CBrush::Null());
  h.s.m_dc.Ellipse(0, 0, 11, 11);
  EXPECT_EQ(h.At(5, 5), 0);
  EXPECT_EQ(h.At(0, 5), 255);
}

TEST(Surface, ArcsRunCounterClockwise) {
  Surf full(21, 21);
  full.s.m_dc.SelectPen(CPen(PS_SOLID, 1, kWhite));
  // The four numbers after the box are two points that give the start and end directions from the
  // centre. When they match, the arc is the full ring and not an empty one.
  full.s.m_dc.Arc(0, 0, 21, 21, 20, 10, 20, 10);  // same ray: the whole ring
  Surf ring(21, 21);
  ring.s.m_dc.SelectPen(CPen(PS_SOLID, 1, kWhite));
  ring.s.m_dc.SelectBrush(CBrush::Null());
  ring.s.m_dc.Ellipse(0, 0, 21, 21);
  EXPECT_GT(full.Inked(255).size(), 40u);

  // From the right (angle 0) counter-clockwise to the left: the upper half.
  Surf upper(21, 21);
  upper.s.m_dc.SelectPen(CPen(PS_SOLID, 1, kWhite));
  // Rows count downward, so counter-clockwise as seen on screen goes from (20,10) up over (10,0)
  // to (0,10).
  upper.s.m_dc.Arc(0, 0, 21, 21, 20, 10, 0, 10);
  auto px = upper.Inked(255);
  ASSERT_FALSE(px.empty());
  for (auto [x, y] : px) EXPECT_LE(y, 10) << x << "," << y;
  EXPECT_TRUE(px.count({10, 0}));
  // The other way round: the lower half.
  Surf lower(21, 21);
  lower.s.m_dc.SelectPen(CPen(PS_SOLID, 1, kWhite));
  lower.s.m_dc.Arc(0, 0, 21, 21, 0, 10, 20, 10);
  for (auto [x, y] : lower.Inked(255)) EXPECT_GE(y, 10) << x << "," << y;
  EXPECT_TRUE(lower.Inked(255).count({10, 20}));

  // A 3-pixel pen is centred on the path.
  Surf wide(31, 31);
  wide.s.m_dc.SelectPen(CPen(PS_SOLID, 3, kWhite));
  // The box puts the top of the path on row 5, so a 3-pixel pen covers rows 4 to 6 and leaves 3
  // and 7 blank.
  wide.s.m_dc.Arc(5, 5, 26, 26, 30, 15, 30, 15);
  EXPECT_EQ(wide.At(15, 3), 0);
  EXPECT_EQ(wide.At(15, 4), 255);
  EXPECT_EQ(wide.At(15, 5), 255);
  EXPECT_EQ(wide.At(15, 6), 255);
  EXPECT_EQ(wide.At(15, 7), 0);
  // A circle far larger than the surface costs only the visible part.
  Surf big(40, 20);
  big.s.m_dc.SelectPen(CPen(PS_SOLID, 3, kWhite));
  // The centre is at x = 20, about 100,000 rows down, and the arc runs over the top between
  // columns 40 and 0. Over that width the circle is almost flat, so the visible piece lies around
  // row 5.
  big.s.m_dc.Arc(-100000, 5, 100040, 200045, 40, 5, 0, 5);
  EXPECT_FALSE(big.Inked(255).empty());
}

// A picture shown at a screen's pixel ratio: lengths meant in logical pixels
// and the text grow with it; at 1 nothing changes.
TEST(Surface, TheScaleGivesLengthsPensAndText) {
  struct {
    double dScale;
    // Lengths round to the nearest pixel and pens round down, but to no less than 1 unless the
    // width is 0. At 1.5, 5 gives 7.5, so a length of 8 and a pen of 7; at 0.5 a pen of 1 stays 1.
    int n, nScaled, nPen;
  } cases[] = {{1.0, 1, 1, 1}, {1.0, 5, 5, 5}, {1.0, -2, -2, -2}, {2.0, 1, 2, 2},  {2.0, 5, 10, 10},
               {2.0, -2, -4, -4}, {1.5, 1, 2, 1}, {1.5, 2, 3, 3},   {1.5, 5, 8, 7},  {1.25, 1, 1, 1},
               {3.0, 2, 6, 6},   {0.5, 1, 1, 1}, {2.0, 0, 0, 0}};
  for (const auto& c : cases) {
    Surf t(4, 4);
    t.s.m_dc.SetScale(c.dScale);
    EXPECT_EQ(t.s.m_dc.Scaled(c.n), c.nScaled) << c.dScale << " " << c.n;
    // The pen column of the negative rows is not checked; those rows test lengths only.
    if (c.n >= 0) {
      EXPECT_EQ(t.s.m_dc.ScaledPen(c.n), c.nPen) << c.dScale << " " << c.n;
    }
  }
  ScopedFont f;
  Surf t(60, 40);
  t.s.m_dc.SetScale(2.0);
  EXPECT_EQ(t.s.m_dc.GetTextExtent("ab"), (CSize{24, 20}));
  t.s.m_dc.SetBkMode(TRANSPARENT);
  t.s.m_dc.SetTextColor(kWhite);
  t.s.m_dc.TextOut(1, 2, "ab");
  EXPECT_EQ(f.font.lastScale, 2.0);
  EXPECT_EQ(t.Inked(255).size(), 24u * 20);
  t.s.m_dc.SetScale(0.0);  // no scale at all is 1
  EXPECT_EQ(t.s.m_dc.GetScale(), 1.0);
}

TEST(Surface, TextWithoutARasteriserDrawsNothing) {
  Surf t(40, 20);
  t.s.m_dc.SetBkMode(TRANSPARENT);
  t.s.m_dc.TextOut(0, 0, "abc");
  // Counts index 0, the cleared background: 40 * 20 = 800 means that no pixel changed.
  EXPECT_TRUE(t.Inked(0).size() == 800u);
  // Text still has a nominal size without a rasterizer, so callers that lay out by extent get
  // usable numbers.
  EXPECT_EQ(t.s.m_dc.GetTextExtent("abc"), (CSize{3 * kNominalCharWidth, kNominalCharHeight}));
}

TEST(Surface, TextIsPlacedAndClipped) {
  ScopedFont f;
  Surf t(60, 40);
  CSurfaceDC& dc = t.s.m_dc;
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(PALETTERGB(255, 255, 0));
  dc.SelectFont(EStockFont::AnsiVar);
  dc.TextOut(2, 3, "ab");  // 12 x 10
  EXPECT_EQ(f.font.lastFont, EStockFont::AnsiVar);
  EXPECT_EQ(t.Inked(251).size(), 120u);
  EXPECT_EQ(t.At(2, 3), 251);
  // The last inked pixel is (2 + 12 - 1, 3 + 10 - 1).
  EXPECT_EQ(t.At(13, 12), 251);
  EXPECT_EQ(t.At(14, 12), 0);

  Surf r(60, 40);
  r.s.m_dc.SetBkMode(TRANSPARENT);
  r.s.m_dc.SetTextColor(kWhite);
  // The return value is the text height. Right and bottom alignment put the 18 x 10 block at 50 -
  // 18 = 32 and 35 - 10 = 25.
  EXPECT_EQ(r.s.m_dc.DrawText("abc", CRect(10, 5, 50, 35), DT_RIGHT | DT_BOTTOM | DT_SINGLELINE), 10);
  auto ink = r.Inked(255);
  ASSERT_EQ(ink.size(), 180u);
  EXPECT_EQ(*ink.begin(), (std::pair{32, 25}));
  EXPECT_EQ(*ink.rbegin(), (std::pair{49, 34}));

  Surf c(60, 40);
  c.s.m_dc.SetBkMode(TRANSPARENT);
  c.s.m_dc.SetTextColor(kWhite);
  c.s.m_dc.DrawText("abcdefghij", CRect(10, 0, 40, 40), DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  // 60 pixels of text centred in 30 are cut to the rectangle.
  auto ci = c.Inked(255);
  // Centring would start the text at 10 + (30 - 60) / 2 = -5. The cut leaves columns 10 to 39 of
  // all ten rows, and (40 - 10) / 2 puts the first row at 15.
  ASSERT_EQ(ci.size(), 300u);
  EXPECT_EQ(ci.begin()->first, 10);
  EXPECT_EQ(ci.rbegin()->first, 39);
  EXPECT_EQ(ci.begin()->second, 15);

  Surf o(60, 40);
  o.s.m_dc.SetBkMode(OPAQUE);
  o.s.m_dc.SetBkColor(kRed);
  o.s.m_dc.SetTextColor(kWhite);
  o.s.m_dc.DrawText("x", CRect(-3, -2, 60, 40), DT_NOCLIP);
  // DT_NOCLIP lifts the rectangle's limit but not the surface's: the 6 x 10 cell at (-3,-2) loses
  // three columns and two rows.
  EXPECT_EQ(o.Inked(255).size(), 3u * 8);
}

TEST(Surface, BlitCopiesTheSurfaceUnchanged) {
  Surf t(20, 10);
  CFakeTarget dc;
  t.s.Blit(dc);
  ASSERT_EQ(dc.ops.size(), 1u);
  EXPECT_EQ(dc.ops[0].w, 20);
  EXPECT_EQ(dc.ops[0].h, 10);
  // The pointers being equal shows that the target gets the surface's own bits, not a converted
  // copy.
  EXPECT_EQ(dc.ops[0].bits, t.s.GetBits());
  // The last two numbers are the source corner. From (15,8) only 5 columns and 2 rows of the 20 x
  // 10 surface remain, however much is asked for.
  t.s.BlitRegion(dc, 5, 6, 100, 100, 15, 8);  // cut to the surface
  EXPECT_EQ(dc.ops[1].w, 5);
  EXPECT_EQ(dc.ops[1].h, 2);
  t.s.BlitRegion(dc, 0, 0, 4, 4, 30, 0);  // outside: nothing
  // A source corner beyond the right edge makes no call at all, not even one of zero size, which
  // is why Draw's record is at index 2.
  EXPECT_EQ(dc.ops.size(), 2u);
  EXPECT_TRUE(t.s.Draw(dc, 1, 2));
  EXPECT_EQ(dc.ops[2].dx, 1);
  EXPECT_EQ(dc.ops[2].dy, 2);
}
