/*
 * Draws lines, rectangles, ellipses, arcs and text into a bitmap that holds one palette index per
 * byte. The shapes turn the selected pen, brush and text colours into indices through MapColor,
 * then write through Plot or FillSpan, which keep to the clip area and do nothing unless the
 * target has 8 bits per pixel. Pen, brush, font, colours and clip rectangle stay in force until
 * changed, and the Select calls return the old value so that a caller can put it back. LineTo
 * starts where the last MoveTo or LineTo ended.
 */
#include "imaging/SurfaceDC.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "imaging/DIB.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Shapes are kept within this many pixels of the origin so that their
// arithmetic cannot overflow; nothing that large is ever visible.
constexpr int kCoordLimit = 1 << 29;
int Safe(int v) { return std::clamp(v, -kCoordLimit, kCoordLimit); }
// Leaves l <= r and t <= b, so corners may come in any order. Two clamped values differ by at most
// 2^30, which still fits an int.
void SafeBox(int& l, int& t, int& r, int& b) {
  l = Safe(l);
  t = Safe(t);
  r = Safe(r);
  b = Safe(b);
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
}

// A width of 0 or less draws as 1, and anything above 3 as 3.
int PenWidth(const CPen& pen) { return std::clamp(pen.nWidth, 1, 3); }

// Whether a pixel centre at (px, py) from the ellipse's centre lies inside the
// ellipse with semi-axes a and b (nothing is inside a degenerate one).
bool Inside(double px, double py, double a, double b) {
  if (a <= 0 || b <= 0) return false;
  double u = px / a, v = py / b;
  return u * u + v * v <= 1.0;
}

// Leaves out the boundary itself. Arc uses it for both edges of its ring, so a centre exactly on
// the inner edge is drawn and one on the outer edge is not.
bool StrictlyInside(double px, double py, double a, double b) {
  if (a <= 0 || b <= 0) return false;
  double u = px / a, v = py / b;
  return u * u + v * v < 1.0;
}

}  // namespace

CPen CSurfaceDC::SelectPen(const CPen& pen) {
  CPen old = m_pen;
  m_pen = pen;
  return old;
}

CBrush CSurfaceDC::SelectBrush(const CBrush& brush) {
  CBrush old = m_brush;
  m_brush = brush;
  return old;
}

EStockFont CSurfaceDC::SelectFont(EStockFont eFont) {
  EStockFont old = m_eFont;
  m_eFont = eFont;
  return old;
}

COLORREF CSurfaceDC::SetTextColor(COLORREF cr) { return std::exchange(m_crText, cr); }
COLORREF CSurfaceDC::SetBkColor(COLORREF cr) { return std::exchange(m_crBk, cr); }
int CSurfaceDC::SetBkMode(int nMode) { return std::exchange(m_nBkMode, nMode); }

// The rectangle is copied. Null only turns clipping off and leaves the old m_rcClip unused.
void CSurfaceDC::SetClipRect(const CRect* prc) {
  m_bClip = prc != nullptr;
  if (prc) m_rcClip = *prc;
}

CRect CSurfaceDC::GetClipRect() const {
  CRect rc(0, 0, m_target.GetWidth(), m_target.GetHeight());
  if (m_bClip) {
    rc.left = std::max(rc.left, m_rcClip.left);
    rc.top = std::max(rc.top, m_rcClip.top);
    rc.right = std::min(rc.right, m_rcClip.right);
    rc.bottom = std::min(rc.bottom, m_rcClip.bottom);
  }
  // A clip outside the surface becomes empty, not inverted: 120..150 on a surface 100 wide gives
  // 120..100, then 120..120.
  if (rc.right < rc.left) rc.right = rc.left;
  if (rc.bottom < rc.top) rc.bottom = rc.top;
  return rc;
}

// Narrows rc in place. When it returns false, rc may be inverted and must not be used.
bool CSurfaceDC::Clip(CRect& rc) const {
  CRect c = GetClipRect();
  rc.left = std::max(rc.left, c.left);
  rc.top = std::max(rc.top, c.top);
  rc.right = std::min(rc.right, c.right);
  rc.bottom = std::min(rc.bottom, c.bottom);
  return rc.left < rc.right && rc.top < rc.bottom;
}

uint8_t CSurfaceDC::MapColor(COLORREF cr) const {
  // A palette index is taken as it stands, without a check against the table's size.
  if (IsPaletteIndex(cr)) return static_cast<uint8_t>(cr & 0xFF);
  const RGBQUAD* pTable = m_target.GetColorTable();
  if (!pTable) return 0;
  int n = std::clamp(m_target.GetNumColors(), 1, 256);
  int i = NearestEntry(pTable, n, GetRValue(cr), GetGValue(cr), GetBValue(cr),
                       [](const RGBQUAD& q, int& r, int& g, int& b) {
                         r = q.rgbRed;
                         g = q.rgbGreen;
                         b = q.rgbBlue;
                       });
  return static_cast<uint8_t>(std::max(i, 0));
}

void CSurfaceDC::Plot(int x, int y, uint8_t nIndex) {
  if (m_target.GetBitCount() != 8) return;
  CRect c = GetClipRect();
  if (x < c.left || x >= c.right || y < c.top || y >= c.bottom) return;
  if (uint8_t* p = m_target.GetPixelPtr(x, y)) *p = nIndex;
}

void CSurfaceDC::PlotPen(int x, int y, uint8_t nIndex, int nWidth) {
  // Division truncates toward zero, so widths 1, 2 and 3 cover offsets 0, 0..1 and -1..1; a width
  // of 2 grows right and down.
  int lo = -(nWidth - 1) / 2;
  for (int j = lo; j < lo + nWidth; ++j)
    for (int i = lo; i < lo + nWidth; ++i) Plot(x + i, y + j, nIndex);
}

// Fills x0 up to but not including x1; an empty or inverted span draws nothing.
void CSurfaceDC::FillSpan(int y, int x0, int x1, uint8_t nIndex) {
  if (m_target.GetBitCount() != 8) return;
  CRect c = GetClipRect();
  if (y < c.top || y >= c.bottom) return;
  x0 = std::max(x0, c.left);
  x1 = std::min(x1, c.right);
  if (x0 >= x1) return;
  uint8_t* p = m_target.GetPixelPtr(x0, y);
  if (p) std::fill(p, p + (x1 - x0), nIndex);
}

void CSurfaceDC::SetPixel(int x, int y, COLORREF cr) { Plot(x, y, MapColor(cr)); }

// Returns the stored index, not a colour, and ignores the clip rectangle; -1 means there is no
// pixel to read.
int CSurfaceDC::GetPixel(int x, int y) const {
  if (m_target.GetBitCount() != 8) return -1;
  const uint8_t* p = m_target.GetPixelPtr(x, y);
  return p ? *p : -1;
}

void CSurfaceDC::FillSolidRect(const CRect& rcIn, COLORREF cr) {
  CRect rc = rcIn;
  // Clipping first bounds the row loop by the surface, however tall the rectangle is.
  if (!Clip(rc)) return;
  uint8_t n = MapColor(cr);
  for (int y = rc.top; y < rc.bottom; ++y) FillSpan(y, rc.left, rc.right, n);
}

void CSurfaceDC::FillRect(const CRect& rc, const CBrush& brush) {
  if (!brush.bNull) FillSolidRect(rc, brush.crColor);
}

void CSurfaceDC::Rectangle(int l, int t, int r, int b) {
  SafeBox(l, t, r, b);
  if (m_pen.nStyle == PS_NULL) {
    // Without an outline the platform fills one pixel less each way.
    FillRect(CRect(l, t, r - 1, b - 1), m_brush);
    return;
  }
  int w = PenWidth(m_pen);
  // In a box too small for an interior this rectangle is inverted, and Clip rejects it.
  FillRect(CRect(l + w, t + w, r - w, b - w), m_brush);
  uint8_t n = MapColor(m_pen.crColor);
  for (int k = 0; k < w; ++k) {
    // The two tests keep a thick pen inside a low box: with height 2 and width 3, k = 2 draws
    // nothing.
    if (t + k < b) FillSpan(t + k, l, r, n);
    if (b - 1 - k >= t) FillSpan(b - 1 - k, l, r, n);
  }
  for (int y = t + w; y < b - w; ++y) {
    FillSpan(y, l, std::min(l + w, r), n);
    FillSpan(y, std::max(r - w, l), r, n);
  }
}

CPoint CSurfaceDC::MoveTo(int x, int y) {
  CPoint old = m_ptCur;
  m_ptCur = {x, y};
  return old;
}

void CSurfaceDC::LineTo(int x, int y) {
  CPoint from = m_ptCur;
  // The position moves even when the pen draws nothing. The end point itself is not drawn, so
  // joined lines do not plot it twice.
  m_ptCur = {x, y};
  if (m_pen.nStyle == PS_NULL) return;
  uint8_t n = MapColor(m_pen.crColor);
  int w = PenWidth(m_pen);
  int64_t dx = static_cast<int64_t>(x) - from.x, dy = static_cast<int64_t>(y) - from.y;
  int64_t adx = std::llabs(dx), ady = std::llabs(dy);
  bool bXMajor = adx >= ady;
  int64_t nMaj = bXMajor ? adx : ady, nMin = bXMajor ? ady : adx;
  if (nMaj == 0) return;
  int sx = dx > 0 ? 1 : (dx < 0 ? -1 : 0), sy = dy > 0 ? 1 : (dy < 0 ? -1 : 0);
  // Bresenham steps 0 .. nMaj - 1; the minor offset at step k is computed
  // directly, so only the steps that can reach the clip area are walked.
  CRect c = GetClipRect();
  int64_t nStart = bXMajor ? from.x : from.y;
  int sMaj = bXMajor ? sx : sy;
  // The margin lets a pen up to 3 wide reach in from a centre just outside the clip area.
  int64_t lo = (bXMajor ? c.left : c.top) - 2, hi = (bXMajor ? c.right : c.bottom) + 1;
  int64_t k0 = 0, k1 = nMaj - 1;
  // Solves for the steps whose major coordinate lies in lo..hi. From x = -1000 to 1000 with a clip
  // of 0..100, k runs from 998 to 1101 instead of 0 to 1999.
  if (sMaj > 0) {
    k0 = std::max(k0, lo - nStart);
    k1 = std::min(k1, hi - nStart);
  } else {
    k0 = std::max(k0, nStart - hi);
    k1 = std::min(k1, nStart - lo);
  }
  for (int64_t k = k0; k <= k1; ++k) {
    // Rounds k * nMin / nMaj to the nearest integer, ties toward the start: for 4 by 2 the offsets
    // are 0, 0, 1, 1. The end points are not clamped, so the product can pass 64 bits and needs
    // __int128.
    int64_t m =
        static_cast<int64_t>((static_cast<__int128>(2) * k * nMin + nMaj - 1) / (2 * static_cast<__int128>(nMaj)));
    int64_t px = from.x + sx * (bXMajor ? k : m);
    int64_t py = from.y + sy * (bXMajor ? m : k);
    // The range of k bounds only the major axis; this skips steps that miss the clip area on the
    // minor one.
    if (px < c.left - 2 || px > c.right + 1 || py < c.top - 2 || py > c.bottom + 1) continue;
    PlotPen(static_cast<int>(px), static_cast<int>(py), n, w);
  }
}

void CSurfaceDC::Ellipse(int l, int t, int r, int b) {
  SafeBox(l, t, r, b);
  if (r - l <= 0 || b - t <= 0) return;
  // Pixels are tested at their centres, so a box 0..4 has its centre at 2 and offsets -1.5..1.5,
  // the same on both sides.
  double cx = (static_cast<double>(l) + r) / 2, cy = (static_cast<double>(t) + b) / 2;
  double a = (static_cast<double>(r) - l) / 2, bb = (static_cast<double>(b) - t) / 2;
  bool bPen = m_pen.nStyle != PS_NULL;
  int w = bPen ? PenWidth(m_pen) : 0;
  uint8_t nPen = MapColor(m_pen.crColor);
  uint8_t nFill = MapColor(m_brush.crColor);
  CRect rc(l, t, r, b);
  if (!Clip(rc)) return;
  for (int y = rc.top; y < rc.bottom; ++y) {
    double py = y + 0.5 - cy;
    for (int x = rc.left; x < rc.right; ++x) {
      double px = x + 0.5 - cx;
      if (!Inside(px, py, a, bb)) continue;
      // The outline grows inward from the box. Once the pen uses up a semi-axis, the inner ellipse
      // is degenerate and the whole shape takes the pen colour.
      if (bPen && !Inside(px, py, a - w, bb - w))
        Plot(x, y, nPen);
      else if (!m_brush.bNull)
        Plot(x, y, nFill);
    }
  }
}

// Draws counterclockwise on screen from the ray through (x1, y1) to the ray through (x2, y2). The
// pen straddles the ellipse, half its width on each side.
void CSurfaceDC::Arc(int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
  if (m_pen.nStyle == PS_NULL) return;
  SafeBox(l, t, r, b);
  if (r - l <= 0 || b - t <= 0) return;
  double cx = (static_cast<double>(l) + r) / 2, cy = (static_cast<double>(t) + b) / 2;
  double a = (static_cast<double>(r) - l) / 2, bb = (static_cast<double>(b) - t) / 2;
  int w = PenWidth(m_pen);
  double h = w / 2.0;
  uint8_t n = MapColor(m_pen.crColor);
  // Angles with y growing upward, as the rays are given.
  double ts = std::atan2(-(y1 + 0.5 - cy), x1 + 0.5 - cx);
  double te = std::atan2(-(y2 + 0.5 - cy), x2 + 0.5 - cx);
  // Adding two turns keeps the argument of fmod positive. From 90 to 0 degrees this gives 270,
  // three quarters of a turn; equal rays give 0, which means the full ellipse.
  double span = std::fmod(te - ts + 2 * kTwoPi, kTwoPi);
  bool bFull = span == 0.0;
  // The outer half of the pen lies outside the box, so the scanned area is widened.
  CRect rc(l - w, t - w, r + w, b + w);
  if (!Clip(rc)) return;
  for (int y = rc.top; y < rc.bottom; ++y) {
    double py = y + 0.5 - cy;
    for (int x = rc.left; x < rc.right; ++x) {
      double px = x + 0.5 - cx;
      // The ring centred on the path: inner edge in, outer edge out.
      if (!StrictlyInside(px, py, a + h, bb + h) || StrictlyInside(px, py, a - h, bb - h)) continue;
      if (!bFull) {
        // The pixel's angle, measured counterclockwise from the start ray in the same way as span.
        double d = std::fmod(std::atan2(-py, px) - ts + 2 * kTwoPi, kTwoPi);
        if (d > span) continue;
      }
      Plot(x, y, n);
    }
  }
}

CSize CSurfaceDC::GetTextExtent(const std::string& str) const {
  if (CFontRasterizer* p = GetFontRasterizer()) return p->GetTextExtent(m_eFont, str);
  // Without a rasterizer a fixed cell per byte still lets callers lay out text, though TextOut
  // draws no glyphs.
  return {static_cast<int32_t>(str.size()) * kNominalCharWidth, kNominalCharHeight};
}

void CSurfaceDC::TextOut(int x, int y, const std::string& str) {
  x = Safe(x);
  y = Safe(y);
  CSize sz = GetTextExtent(str);
  if (sz.cx <= 0 || sz.cy <= 0) return;
  // Painted before the rasterizer is looked up, so opaque text gets its background even when no
  // glyphs can be drawn.
  if (m_nBkMode == OPAQUE) FillSolidRect(CRect(x, y, x + sz.cx, y + sz.cy), m_crBk);
  CFontRasterizer* pRaster = GetFontRasterizer();
  if (!pRaster) return;
  CRect rc(x, y, x + sz.cx, y + sz.cy);
  if (!Clip(rc)) return;
  // The mask covers the whole text even when little of it is visible; the loop below therefore
  // indexes it from the unclipped x and y.
  std::vector<uint8_t> mask(static_cast<size_t>(sz.cx) * sz.cy, 0);
  pRaster->Render(m_eFont, str, mask.data(), sz.cx, sz.cy, sz.cx);
  uint8_t n = MapColor(m_crText);
  for (int j = rc.top; j < rc.bottom; ++j)
    for (int i = rc.left; i < rc.right; ++i)
      if (mask[static_cast<size_t>(j - y) * sz.cx + (i - x)]) Plot(i, j, n);
}

// Places the string as a single line and returns its height. Centring wins over right or bottom
// alignment when both flags are set.
int CSurfaceDC::DrawText(const std::string& str, const CRect& rc, unsigned nFormat) {
  CSize sz = GetTextExtent(str);
  int64_t x = rc.left, y = rc.top;
  if (nFormat & DT_CENTER)
    x = rc.left + (static_cast<int64_t>(rc.right) - rc.left - sz.cx) / 2;
  else if (nFormat & DT_RIGHT)
    x = static_cast<int64_t>(rc.right) - sz.cx;
  if (nFormat & DT_VCENTER)
    y = rc.top + (static_cast<int64_t>(rc.bottom) - rc.top - sz.cy) / 2;
  else if (nFormat & DT_BOTTOM)
    y = static_cast<int64_t>(rc.bottom) - sz.cy;
  // Clamped while still 64 bits wide, so the casts to int below keep the value.
  x = std::clamp<int64_t>(x, -kCoordLimit, kCoordLimit);
  y = std::clamp<int64_t>(y, -kCoordLimit, kCoordLimit);
  if (nFormat & DT_NOCLIP) {
    TextOut(static_cast<int>(x), static_cast<int>(y), str);
  } else {
    // The raw fields are saved, not GetClipRect's result, so that an unclipped state comes back as
    // unclipped.
    bool bOld = m_bClip;
    CRect rcOld = m_rcClip;
    CRect c = GetClipRect();
    // Narrows the caller's clip and never widens it. If the two do not meet, GetClipRect turns the
    // inverted result into an empty one.
    CRect rcNew(std::max(c.left, rc.left), std::max(c.top, rc.top), std::min(c.right, rc.right),
                std::min(c.bottom, rc.bottom));
    SetClipRect(&rcNew);
    TextOut(static_cast<int>(x), static_cast<int>(y), str);
    m_bClip = bOld;
    m_rcClip = rcOld;
  }
  return sz.cy;
}
