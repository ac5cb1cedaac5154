/*
 * Draws lines, boxes, ellipses, arcs and text into an 8-bit image, in the manner of the platform's
 * device context: a pen, a brush, a font and a current point are kept as state and used by later
 * calls. A shape method turns its colour into a palette index, takes the raster description that
 * MakeRaster builds (clip area and address of the top row) and writes pixels through Plot,
 * FillSpan, FillBox or Segment. Those four cut to the clip area and, when a damage record is
 * attached, note the area touched. Changing the clip area makes the raster stale, so code that
 * changes it must clear m_bRasterValid.
 */
#include "display/SurfaceDC.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "pictures/DIB.h"
#include "display/SurfaceDamage.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Shapes are kept within this many pixels of the origin so that their
// arithmetic cannot overflow; nothing that large is ever visible.
constexpr int kCoordLimit = 1 << 29;
// With both ends held to 2^29 the difference of two coordinates is at most 2^30, so widths,
// heights and small pen offsets still fit an int.
int Safe(int v) { return std::clamp(v, -kCoordLimit, kCoordLimit); }
// Works in place and leaves l <= r and t <= b, so a box given by any two opposite corners draws
// the same shape.
void SafeBox(int& l, int& t, int& r, int& b) {
  l = Safe(l);
  t = Safe(t);
  r = Safe(r);
  b = Safe(b);
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
}

// A pen of width 0 or less draws one pixel wide, and widths above 8 draw as 8.
int PenWidth(const CPen& pen) { return std::clamp(pen.nWidth, 1, 8); }

// Whether a pixel centre at (px, py) from the ellipse's centre lies inside the
// ellipse with semi-axes a and b (nothing is inside a degenerate one).
bool Inside(double px, double py, double a, double b) {
  // The test comes before the division: shrinking an ellipse by its pen width can bring a
  // semi-axis to zero or below. In a 4 by 4 box (a = b = 2) the corner pixel centre (1.5, 1.5)
  // gives 1.125 and is out, while (1.5, 0.5) gives 0.625 and is in.
  if (a <= 0 || b <= 0) return false;
  double u = px / a, v = py / b;
  return u * u + v * v <= 1.0;
}

// Unlike Inside, a point exactly on the edge is out. Arc uses this for both edges of its ring,
// which makes the ring half-open: the inner edge belongs to it, the outer edge does not.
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

// Rounds to the nearest pixel but keeps the sign and at least one pixel: at a scale of 1.5 a
// length of 3 becomes 5, at 0.4 a length of 1 stays 1 and -1 stays -1. Zero stays zero.
int CSurfaceDC::Scaled(int n) const {
  if (m_dScale == 1.0 || n == 0) return n;
  const double d = std::clamp(n * m_dScale, -double{kCoordLimit}, double{kCoordLimit});
  // A length that was there stays at least a pixel.
  const int v = static_cast<int>(std::lround(d));
  return n > 0 ? std::max(v, 1) : std::min(v, -1);
}

// Rounds down more readily than Scaled, so lines stay thin: a pen of 1 is still 1 at a scale of
// 1.5 (floor of 1.75) and becomes 2 from 1.75 on, where Scaled(1) is 2 at 1.5 already.
int CSurfaceDC::ScaledPen(int n) const {
  if (m_dScale == 1.0 || n <= 0) return n;
  return std::clamp(static_cast<int>(std::floor(n * m_dScale + 0.25)), 1, kCoordLimit);
}

EStockFont CSurfaceDC::SelectFont(EStockFont eFont) {
  EStockFont old = m_eFont;
  m_eFont = eFont;
  return old;
}

COLORREF CSurfaceDC::SetTextColor(COLORREF cr) { return std::exchange(m_crText, cr); }
COLORREF CSurfaceDC::SetBkColor(COLORREF cr) { return std::exchange(m_crBk, cr); }
int CSurfaceDC::SetBkMode(int nMode) { return std::exchange(m_nBkMode, nMode); }

// The rectangle is copied; null removes the clipping. The raster holds the clip area, so it must
// be built again before the next drawing.
void CSurfaceDC::SetClipRect(const CRect* prc) {
  m_bClip = prc != nullptr;
  if (prc) m_rcClip = *prc;
  m_bRasterValid = false;
}

// The image's own bounds always take part, so callers may index pixels inside the result without a
// further check.
CRect CSurfaceDC::GetClipRect() const {
  CRect rc(0, 0, m_target.GetWidth(), m_target.GetHeight());
  if (m_bClip) {
    rc.left = std::max(rc.left, m_rcClip.left);
    rc.top = std::max(rc.top, m_rcClip.top);
    rc.right = std::min(rc.right, m_rcClip.right);
    rc.bottom = std::min(rc.bottom, m_rcClip.bottom);
  }
  // A clip area beside the image gives an empty rectangle, not one of negative size: 50 to 60 on
  // an image 40 wide first gives left 50, right 40, then right 50.
  if (rc.right < rc.left) rc.right = rc.left;
  if (rc.bottom < rc.top) rc.bottom = rc.top;
  return rc;
}

// Cuts rc in place. On false nothing is left and rc may be inside out, so callers must stop there.
bool CSurfaceDC::Clip(CRect& rc) const {
  CRect c = GetClipRect();
  rc.left = std::max(rc.left, c.left);
  rc.top = std::max(rc.top, c.top);
  rc.right = std::min(rc.right, c.right);
  rc.bottom = std::min(rc.bottom, c.bottom);
  return rc.left < rc.right && rc.top < rc.bottom;
}

// Holds a reference to the image and a pointer to its version counter, so the image must outlive
// this context.
CSurfaceDC::CSurfaceDC(CDIB& target) : m_target(target), m_pTableVersion(&target.ColorTableVersionRef()) {}

uint8_t CSurfaceDC::MapColorCached(COLORREF cr) const {
  // A palette index colour carries its entry in the low byte and needs neither the table nor the
  // cache.
  if (IsPaletteIndex(cr)) return static_cast<uint8_t>(cr & 0xFF);
  const CDIB& target = m_target;
  const RGBQUAD* pTable = target.GetColorTable();
  if (!pTable) return 0;
  // The search over 256 entries would dominate every drawing call.
  if (m_nColorCacheVersion != target.GetColorTableVersion()) {
    // Cached answers belong to one state of the colour table; a new version empties the cache, or
    // drawing would go on with indices of the old colours.
    m_nColorCacheVersion = target.GetColorTableVersion();
    m_nColorCached = 0;
    m_nColorCacheNext = 0;
  }
  for (int k = 0; k < m_nColorCached; ++k)
    if (m_colorCache[k].cr == cr) {
      m_crLast = cr;
      m_nLastIndex = m_colorCache[k].nIndex;
      return m_nLastIndex;
    }
  // At most 256 entries are searched so that the result fits the byte of a pixel.
  int n = std::clamp(target.GetNumColors(), 1, 256);
  int i = NearestEntry(pTable, n, GetRValue(cr), GetGValue(cr), GetBValue(cr),
                       [](const RGBQUAD& q, int& r, int& g, int& b) {
                         r = q.rgbRed;
                         g = q.rgbGreen;
                         b = q.rgbBlue;
                       });
  const uint8_t nIndex = static_cast<uint8_t>(std::max(i, 0));
  // The cache is a ring: once full, the entry stored longest ago is replaced, and a hit does not
  // move an entry.
  m_colorCache[m_nColorCacheNext] = {cr, nIndex};
  m_nColorCacheNext = (m_nColorCacheNext + 1) % kColorCacheSize;
  m_nColorCached = std::min(m_nColorCached + 1, kColorCacheSize);
  m_crLast = cr;
  m_nLastIndex = nIndex;
  return nIndex;
}

// The image's layout only changes with its header (which changes its
// version), the clip area only through this context.
const CSurfaceDC::CRaster& CSurfaceDC::MakeRaster() {
  // The result lives in m_raster and callers keep a reference to it, so a rebuild during a drawing
  // call changes what they see. An image that is not 8-bit leaves a default raster, marked valid
  // like any other.
  const uint64_t nVersion = TableVersion();
  m_bRasterValid = true;
  m_nRasterVersion = nVersion;
  CRaster& r = m_raster;
  r = CRaster{};
  if (m_target.GetBitCount() != 8) return r;
  r.rcClip = GetClipRect();
  const int w = m_target.GetWidth(), h = m_target.GetHeight();
  const int64_t nRowBytes = m_target.GetRowBytes();
  uint8_t* pBits = m_target.GetBits();
  // Rows addressed directly only where the buffer holds every one of them.
  if (pBits && w > 0 && h > 0 && nRowBytes >= w &&
      static_cast<uint64_t>(nRowBytes) * static_cast<uint64_t>(h) <= m_target.GetBitsSize()) {
    // The image is stored bottom row first, so the top row is the last in memory and going down
    // one row subtracts nRowBytes. With 4 rows of 8 bytes pRow0 is at offset 24 and pixel (3, 1)
    // at 24 + 3 - 8 = 19.
    r.pRow0 = pBits + (h - 1) * nRowBytes;
    r.nRowBytes = nRowBytes;
  }
  return r;
}

inline void CSurfaceDC::Plot(const CRaster& r, int x, int y, uint8_t nIndex) {
  const CRect& c = r.rcClip;
  // The clip area excludes its right and bottom edges. The test comes before the damage note, so
  // pixels cut away are not recorded.
  if (x < c.left || x >= c.right || y < c.top || y >= c.bottom) return;
  if (m_pDamage) m_pDamage->Add(x, y, x + 1, y + 1);
  if (r.pRow0)
    r.pRow0[x - y * r.nRowBytes] = nIndex;
  else if (uint8_t* p = m_target.GetPixelPtr(x, y))
    *p = nIndex;
}

inline void CSurfaceDC::PlotPen(const CRaster& r, int x, int y, uint8_t nIndex, int nWidth) {
  // Integer division truncates toward zero, so even pens reach further right and down: width 2
  // covers 0 to 1, width 3 covers -1 to 1, width 4 covers -1 to 2. Segment and PolylineTo compute
  // nPen0 the same way and must agree with this.
  int lo = -(nWidth - 1) / 2;
  for (int j = lo; j < lo + nWidth; ++j)
    for (int i = lo; i < lo + nWidth; ++i) Plot(r, x + i, y + j, nIndex);
}

// Fills x0 up to but not including x1; a reversed or empty span draws nothing.
void CSurfaceDC::FillSpan(const CRaster& r, int y, int x0, int x1, uint8_t nIndex) {
  const CRect& c = r.rcClip;
  if (y < c.top || y >= c.bottom) return;
  x0 = std::max(x0, c.left);
  x1 = std::min(x1, c.right);
  if (x0 >= x1) return;
  if (m_pDamage) m_pDamage->Add(x0, y, x1, y + 1);
  uint8_t* p = r.pRow0 ? r.pRow0 + x0 - y * r.nRowBytes : m_target.GetPixelPtr(x0, y);
  if (p) std::fill(p, p + (x1 - x0), nIndex);
}

void CSurfaceDC::SetPixel(int x, int y, COLORREF cr) { Plot(BeginRaster(), x, y, MapColor(cr)); }

// Gives the palette index, not a colour, and ignores the clip area; -1 stands for no pixel.
int CSurfaceDC::GetPixel(int x, int y) const {
  if (m_target.GetBitCount() != 8) return -1;
  const uint8_t* p = m_target.GetPixelPtr(x, y);
  return p ? *p : -1;
}

// Ignores pen and brush. The corners are not sorted, so a reversed rectangle draws nothing;
// Rectangle relies on this when its pen leaves no interior.
void CSurfaceDC::FillSolidRect(const CRect& rcIn, COLORREF cr) {
  CRect rc = rcIn;
  if (!Clip(rc)) return;
  uint8_t n = MapColor(cr);
  FillBox(BeginRaster(), rc.left, rc.top, rc.right, rc.bottom, n);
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
  FillRect(CRect(l + w, t + w, r - w, b - w), m_brush);
  uint8_t n = MapColor(m_pen.crColor);
  const CRaster& ras = BeginRaster();
  // The top and bottom bands grow inward, and the two tests keep them in the box when it is
  // thinner than both: with 3 rows and a pen of 2, the rows drawn are 0 and 2, then 1 twice.
  for (int k = 0; k < w; ++k) {
    if (t + k < b) FillSpan(ras, t + k, l, r, n);
    if (b - 1 - k >= t) FillSpan(ras, b - 1 - k, l, r, n);
  }
  // The sides take just the rows between the two bands; min and max keep them in a box narrower
  // than the pen.
  for (int y = t + w; y < b - w; ++y) {
    FillSpan(ras, y, l, std::min(l + w, r), n);
    FillSpan(ras, y, std::max(r - w, l), r, n);
  }
}

CPoint CSurfaceDC::MoveTo(int x, int y) {
  CPoint old = m_ptCur;
  m_ptCur = {x, y};
  return old;
}

void CSurfaceDC::LineTo(int x, int y) {
  CPoint from = m_ptCur;
  // The current point moves even when the pen is null, so a following LineTo starts at the right
  // place. The end pixel itself is left out, as on the platform, and a line of no length draws
  // nothing.
  m_ptCur = {x, y};
  if (m_pen.nStyle == PS_NULL) return;
  Segment(from, m_ptCur, MapColor(m_pen.crColor), PenWidth(m_pen), BeginRaster());
}

// Gives the pixels of one LineTo per point, but looks up colour, pen and raster once for the whole
// run. The current point ends at the last point, with a null pen too.
void CSurfaceDC::PolylineTo(const CPoint* pPoints, size_t nPoints) {
  if (nPoints == 0) return;
  CPoint from = m_ptCur;
  m_ptCur = pPoints[nPoints - 1];
  if (m_pen.nStyle == PS_NULL) return;
  const uint8_t n = MapColor(m_pen.crColor);
  const int w = PenWidth(m_pen);
  const CRaster& r = BeginRaster();
  const CRect& c = r.rcClip;
  const int nPen0 = -(w - 1) / 2;
  const int64_t nRow = r.nRowBytes;
  for (size_t i = 0; i < nPoints; ++i) {
    const CPoint to = pPoints[i];
    // A trace is mostly short lines of a thin pen wholly inside: those go
    // straight to the walk of Segment's inside case (same pixels, same
    // damage), without its clipping.
    const int64_t l = int64_t{std::min(from.x, to.x)} + nPen0, rt = int64_t{std::max(from.x, to.x)} + nPen0 + w;
    const int64_t t = int64_t{std::min(from.y, to.y)} + nPen0, b = int64_t{std::max(from.y, to.y)} + nPen0 + w;
    // Pens wider than 2, images without direct row access and lines whose box crosses the clip
    // area go to Segment, which can handle them all.
    if (w > 2 || !r.pRow0 || l < c.left || rt > c.right || t < c.top || b > c.bottom) {
      Segment(from, to, n, w, r);
      from = to;
      continue;
    }
    const int64_t dx = int64_t{to.x} - from.x, dy = int64_t{to.y} - from.y;
    const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    const bool bXMajor = adx >= ady;
    const int64_t nMaj = bXMajor ? adx : ady, nMin = bXMajor ? ady : adx;
    if (nMaj == 0) continue;
    if (m_pDamage) m_pDamage->Add(l, t, rt, b);
    const int64_t sx = dx > 0 ? 1 : (dx < 0 ? -1 : 0), sy = dy > 0 ? 1 : (dy < 0 ? -1 : 0);
    // Address of the pen square's upper left pixel at the start point.
    uint8_t* q = r.pRow0 + (from.x + nPen0) - (int64_t{from.y} + nPen0) * nRow;
    const int64_t dMaj = bXMajor ? sx : -sy * nRow, dMin = bXMajor ? -sy * nRow : sx;
    const int64_t nDen = 2 * nMaj, nStep = 2 * nMin;
    // Starting at nMaj - 1 rounds the minor offset to the nearest pixel, with ties staying on the
    // earlier one. From (0, 0) to (4, 2) nDen is 8, nStep is 4 and nR starts at 3: it goes 7, then
    // 11, which steps down and leaves 3, so the pixels are (0, 0), (1, 0), (2, 1) and (3, 1).
    int64_t nR = nMaj - 1;
    if (w == 1) {
      for (int64_t k = 0; k < nMaj; ++k) {
        *q = n;
        q += dMaj;
        nR += nStep;
        if (nR >= nDen) {
          nR -= nDen;
          q += dMin;
        }
      }
    } else {
      // Both bytes are the same index, so byte order does not matter; the two stores fill the 2 by
      // 2 square, q - nRow being the row below.
      const uint16_t nPair = static_cast<uint16_t>(n * 0x0101u);
      for (int64_t k = 0; k < nMaj; ++k) {
        std::memcpy(q, &nPair, 2);
        std::memcpy(q - nRow, &nPair, 2);
        q += dMaj;
        nR += nStep;
        if (nR >= nDen) {
          nR -= nDen;
          q += dMin;
        }
      }
    }
    from = to;
  }
}

void CSurfaceDC::Segment(CPoint from, CPoint to, uint8_t n, int w, const CRaster& r) {
  const int x = to.x, y = to.y;
  // Taken in 64 bits because LineTo and PolylineTo do not limit their coordinates, and the
  // difference of two ints may not fit an int.
  int64_t dx = static_cast<int64_t>(x) - from.x, dy = static_cast<int64_t>(y) - from.y;
  int64_t adx = std::llabs(dx), ady = std::llabs(dy);
  bool bXMajor = adx >= ady;
  int64_t nMaj = bXMajor ? adx : ady, nMin = bXMajor ? ady : adx;
  if (nMaj == 0) return;
  int sx = dx > 0 ? 1 : (dx < 0 ? -1 : 0), sy = dy > 0 ? 1 : (dy < 0 ? -1 : 0);
  // Bresenham steps 0 .. nMaj - 1; the minor offset at the first step that
  // can reach the clip area is computed directly, then carried along.
  const CRect& c = r.rcClip;
  if (c.left >= c.right || c.top >= c.bottom) return;
  // The pen's square at a point (px, py) covers px + nPen0 .. px + nPen0 + w - 1.
  const int nPen0 = -(w - 1) / 2;
  {
    // A line whose squares all lie outside draws nothing (a trace along an
    // edge just beyond the picture is common).
    const int64_t l = std::min<int64_t>(from.x, x) + nPen0, rt = std::max<int64_t>(from.x, x) + nPen0 + w;
    const int64_t t = std::min<int64_t>(from.y, y) + nPen0, b = std::max<int64_t>(from.y, y) + nPen0 + w;
    if (rt <= c.left || l >= c.right || b <= c.top || t >= c.bottom) return;
    // The clipped box of the whole line is noted once, not pixel by pixel. It may hold more than
    // is drawn, which a damage record can bear; too little would leave stale pixels behind.
    if (m_pDamage)
      m_pDamage->Add(std::max<int64_t>(l, c.left), std::max<int64_t>(t, c.top), std::min<int64_t>(rt, c.right),
                     std::min<int64_t>(b, c.bottom));
  }
  int64_t nStart = bXMajor ? from.x : from.y;
  int sMaj = bXMajor ? sx : sy;
  // Steps whose squares can reach the clip area: a square reaches nPen0 + w - 1
  // beyond its point one way and -nPen0 the other.
  int64_t lo = (bXMajor ? c.left : c.top) - std::max(2, nPen0 + w);
  int64_t hi = (bXMajor ? c.right : c.bottom) + std::max(1, 1 - nPen0);
  int64_t k0 = 0, k1 = nMaj - 1;
  // Turns the range of positions into a range of steps; going backwards, the far limit gives the
  // first step. A one-pixel line from x = -1000 to 1000 over a clip area of 0 to 100 has lo -2 and
  // hi 101, so steps 998 to 1101 are walked instead of 2000. The range may be a little wide, as
  // squares are tested again when drawn.
  if (sMaj > 0) {
    k0 = std::max(k0, lo - nStart);
    k1 = std::min(k1, hi - nStart);
  } else {
    k0 = std::max(k0, nStart - hi);
    k1 = std::min(k1, nStart - lo);
  }
  if (k0 > k1) return;
  if (nMin == 0) {
    // Straight along an axis: the squares make one box.
    const int64_t a = nStart + sMaj * k0, b = nStart + sMaj * k1;
    const int64_t nMajLo = std::min(a, b) + nPen0, nMajHi = std::max(a, b) + nPen0 + w;
    const int64_t nMinLo = static_cast<int64_t>(bXMajor ? from.y : from.x) + nPen0, nMinHi = nMinLo + w;
    // The line's box is noted as drawn already.
    CSurfaceDamage* pDamage = std::exchange(m_pDamage, nullptr);
    if (bXMajor)
      FillBox(r, nMajLo, nMinLo, nMajHi, nMinHi, n);
    else
      FillBox(r, nMinLo, nMajLo, nMinHi, nMajHi, n);
    // Without this, later drawing would go unrecorded.
    m_pDamage = pDamage;
    return;
  }
  // m = floor((2 k nMin + nMaj - 1) / (2 nMaj)), kept as quotient and remainder.
  const int64_t nDen = 2 * nMaj, nStep = 2 * nMin;
  int64_t m = 0, nRem = nMaj - 1;
  if (k0 > 0) {
    // The product of two lengths near 2^32 and the factor 2 exceeds 64 bits. For the line (0, 0)
    // to (4, 2) and k0 = 2 this is 11 / 8: offset 1, remainder 3, the same as stepping there one
    // by one.
    const __int128 nNum0 = static_cast<__int128>(2) * k0 * nMin + nMaj - 1;
    m = static_cast<int64_t>(nNum0 / nDen);
    nRem = static_cast<int64_t>(nNum0 % nDen);
  }
  const bool bInside = r.pRow0 && std::min<int64_t>(from.x, x) + nPen0 >= c.left &&
                       std::max<int64_t>(from.x, x) + nPen0 + w <= c.right &&
                       std::min<int64_t>(from.y, y) + nPen0 >= c.top &&
                       std::max<int64_t>(from.y, y) + nPen0 + w <= c.bottom;
  // The margins cannot cut a line that lies wholly inside, so k0 is 0 here and nRem still has its
  // starting value, as Walk expects. The end point was tested too, so the address stays in the
  // image even after the last step.
  if (bInside) {
    // Every square lies in the clip area: walk the pixel address itself.
    const int64_t nRow = r.nRowBytes;
    uint8_t* p = r.pRow0 + (from.x + nPen0) - (static_cast<int64_t>(from.y) + nPen0) * nRow;
    const int64_t dMaj = bXMajor ? sx : -sy * nRow, dMin = bXMajor ? -sy * nRow : sx;
    // One loop for each common pen, so that the walk stays in registers.
    auto Walk = [&](auto fnSquare) {
      int64_t nR = nRem;
      for (int64_t k = 0; k < nMaj; ++k) {
        fnSquare(p);
        p += dMaj;
        nR += nStep;
        if (nR >= nDen) {
          nR -= nDen;
          p += dMin;
        }
      }
    };
    if (w == 1) {
      Walk([n](uint8_t* q) { q[0] = n; });
    } else if (w == 2) {
      Walk([n, nRow](uint8_t* q) { q[0] = q[1] = q[-nRow] = q[1 - nRow] = n; });
    } else {
      Walk([n, nRow, w](uint8_t* q) {
        for (int j = 0; j < w; ++j)
          for (int i = 0; i < w; ++i) q[i - j * nRow] = n;
      });
    }
    return;
  }
  for (int64_t k = k0; k <= k1; ++k) {
    // The step count moves the major axis and m the minor one, each in its own direction.
    int64_t px = from.x + sx * (bXMajor ? k : m);
    int64_t py = from.y + sy * (bXMajor ? m : k);
    // Only squares that reach the clip area are drawn, cut to it.
    const int64_t l = px + nPen0, t = py + nPen0;
    if (r.pRow0 && l >= c.left && l + w <= c.right && t >= c.top && t + w <= c.bottom) {
      uint8_t* q = r.pRow0 + l - t * r.nRowBytes;
      for (int j = 0; j < w; ++j, q -= r.nRowBytes)
        for (int i = 0; i < w; ++i) q[i] = n;
    } else if (r.pRow0) {
      // The square cut to the clip area (the line's box is noted already).
      const int64_t l0 = std::max<int64_t>(l, c.left), r0 = std::min<int64_t>(l + w, c.right);
      const int64_t t0 = std::max<int64_t>(t, c.top), b0 = std::min<int64_t>(t + w, c.bottom);
      uint8_t* q = r.pRow0 - t0 * r.nRowBytes;
      for (int64_t j = t0; j < b0; ++j, q -= r.nRowBytes)
        for (int64_t i = l0; i < r0; ++i) q[i] = n;
    } else if (l + w > c.left && l < c.right && t + w > c.top && t < c.bottom) {
      // The square touches the clip area here, so its point is near the image and the casts to int
      // lose nothing.
      PlotPen(r, static_cast<int>(px), static_cast<int>(py), n, w);
    }
    nRem += nStep;
    if (nRem >= nDen) {
      nRem -= nDen;
      ++m;
    }
  }
}

// Edges are 64-bit so that callers can add pen widths to extreme coordinates without overflow.
// Right and bottom are excluded, and an empty or reversed box draws nothing.
void CSurfaceDC::FillBox(const CRaster& r, int64_t l, int64_t t, int64_t rt, int64_t b, uint8_t nIndex) {
  const CRect& c = r.rcClip;
  l = std::max<int64_t>(l, c.left);
  t = std::max<int64_t>(t, c.top);
  rt = std::min<int64_t>(rt, c.right);
  b = std::min<int64_t>(b, c.bottom);
  if (l >= rt || t >= b) return;
  if (m_pDamage) m_pDamage->Add(l, t, rt, b);
  if (!r.pRow0) {
    for (int64_t y = t; y < b; ++y)
      for (int64_t x = l; x < rt; ++x) Plot(r, static_cast<int>(x), static_cast<int>(y), nIndex);
    return;
  }
  const int64_t nWidth = rt - l;
  uint8_t* p = r.pRow0 + l - t * r.nRowBytes;
  if (nWidth == 1) {
    for (int64_t y = t; y < b; ++y, p -= r.nRowBytes) *p = nIndex;
    return;
  }
  for (int64_t y = t; y < b; ++y, p -= r.nRowBytes) {
    // Lines and ticks are a few pixels wide: no call for them.
    if (nWidth <= 16) {
      for (int64_t i = 0; i < nWidth; ++i) p[i] = nIndex;
    } else {
      std::memset(p, nIndex, static_cast<size_t>(nWidth));
    }
  }
}

void CSurfaceDC::Ellipse(int l, int t, int r, int b) {
  SafeBox(l, t, r, b);
  if (r - l <= 0 || b - t <= 0) return;
  // The centre lies between pixels for an even width, hence the halves; pixels are tested at their
  // centres, 0.5 in from the edge.
  double cx = (static_cast<double>(l) + r) / 2, cy = (static_cast<double>(t) + b) / 2;
  double a = (static_cast<double>(r) - l) / 2, bb = (static_cast<double>(b) - t) / 2;
  bool bPen = m_pen.nStyle != PS_NULL;
  int w = bPen ? PenWidth(m_pen) : 0;
  uint8_t nPen = MapColor(m_pen.crColor);
  uint8_t nFill = MapColor(m_brush.crColor);
  CRect rc(l, t, r, b);
  // The cut box limits which pixels are visited, while centre and axes come from the whole box, so
  // a partly hidden ellipse keeps its shape.
  if (!Clip(rc)) return;
  const CRaster& ras = BeginRaster();
  for (int y = rc.top; y < rc.bottom; ++y) {
    double py = y + 0.5 - cy;
    for (int x = rc.left; x < rc.right; ++x) {
      double px = x + 0.5 - cx;
      if (!Inside(px, py, a, bb)) continue;
      // The outline is what lies inside the ellipse but outside one smaller by the pen width. When
      // the pen is as wide as a semi-axis the smaller one is degenerate and the whole shape takes
      // the pen's colour.
      if (bPen && !Inside(px, py, a - w, bb - w))
        Plot(ras, x, y, nPen);
      else if (!m_brush.bNull)
        Plot(ras, x, y, nFill);
    }
  }
}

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
  // The sweep runs counter-clockwise from the first ray to the second. Adding two turns keeps the
  // argument of fmod positive: from 170 to -170 degrees gives -340 + 720 = 380, so 20 degrees. Two
  // rays in the same direction give 0, taken as the full ring.
  double span = std::fmod(te - ts + 2 * kTwoPi, kTwoPi);
  bool bFull = span == 0.0;
  // Half the pen lies outside the box, so the area searched is widened by a full pen width.
  CRect rc(l - w, t - w, r + w, b + w);
  if (!Clip(rc)) return;
  const CRaster& ras = BeginRaster();
  for (int y = rc.top; y < rc.bottom; ++y) {
    double py = y + 0.5 - cy;
    for (int x = rc.left; x < rc.right; ++x) {
      double px = x + 0.5 - cx;
      // The ring centred on the path: inner edge in, outer edge out.
      if (!StrictlyInside(px, py, a + h, bb + h) || StrictlyInside(px, py, a - h, bb - h)) continue;
      if (!bFull) {
        // The pixel's angle is measured from the start ray: with a start of 90 and an end of 0
        // degrees the span is 270, so a pixel at 180 (90 on) is drawn and one at 45 (315 on) is
        // not.
        double d = std::fmod(std::atan2(-py, px) - ts + 2 * kTwoPi, kTwoPi);
        if (d > span) continue;
      }
      Plot(ras, x, y, n);
    }
  }
}

CSize CSurfaceDC::GetTextExtent(const std::string& str) const {
  if (CFontRasterizer* p = GetFontRasterizer()) return p->GetTextExtent(m_eFont, str, m_dScale);
  // With no rasterizer the size is a nominal cell for each byte of the string, so layout still
  // works though no glyphs are drawn.
  return {static_cast<int32_t>(str.size()) * Scaled(kNominalCharWidth), Scaled(kNominalCharHeight)};
}

void CSurfaceDC::TextOut(int x, int y, const std::string& str) {
  // Limited first so that adding the text's size below cannot overflow for text of ordinary
  // length.
  x = Safe(x);
  y = Safe(y);
  CSize sz = GetTextExtent(str);
  if (sz.cx <= 0 || sz.cy <= 0) return;
  // The background comes before the glyphs, which would otherwise be covered, and is filled even
  // when there is no rasterizer.
  if (m_nBkMode == OPAQUE) FillSolidRect(CRect(x, y, x + sz.cx, y + sz.cy), m_crBk);
  CFontRasterizer* pRaster = GetFontRasterizer();
  if (!pRaster) return;
  CRect rc(x, y, x + sz.cx, y + sz.cy);
  if (!Clip(rc)) return;
  // The mask covers the whole text, not just the visible part, so its rows and columns are counted
  // from (x, y) below. A nonzero byte sets the pixel to the text colour, without blending.
  std::vector<uint8_t> mask(static_cast<size_t>(sz.cx) * sz.cy, 0);
  pRaster->Render(m_eFont, str, m_dScale, mask.data(), sz.cx, sz.cy, sz.cx);
  uint8_t n = MapColor(m_crText);
  const CRaster& ras = BeginRaster();
  for (int j = rc.top; j < rc.bottom; ++j)
    for (int i = rc.left; i < rc.right; ++i)
      if (mask[static_cast<size_t>(j - y) * sz.cx + (i - x)]) Plot(ras, i, j, n);
}

int CSurfaceDC::DrawText(const std::string& str, const CRect& rc, unsigned nFormat) {
  CSize sz = GetTextExtent(str);
  // Text larger than the rectangle is centred with equal overhang: 60 pixels in a width of 40
  // start 10 to the left. Where both flags are set, centring wins over right or bottom alignment.
  int64_t x = rc.left, y = rc.top;
  if (nFormat & DT_CENTER)
    x = rc.left + (static_cast<int64_t>(rc.right) - rc.left - sz.cx) / 2;
  else if (nFormat & DT_RIGHT)
    x = static_cast<int64_t>(rc.right) - sz.cx;
  if (nFormat & DT_VCENTER)
    y = rc.top + (static_cast<int64_t>(rc.bottom) - rc.top - sz.cy) / 2;
  else if (nFormat & DT_BOTTOM)
    y = static_cast<int64_t>(rc.bottom) - sz.cy;
  x = std::clamp<int64_t>(x, -kCoordLimit, kCoordLimit);
  y = std::clamp<int64_t>(y, -kCoordLimit, kCoordLimit);
  if (nFormat & DT_NOCLIP) {
    TextOut(static_cast<int>(x), static_cast<int>(y), str);
  } else {
    bool bOld = m_bClip;
    CRect rcOld = m_rcClip;
    CRect c = GetClipRect();
    // The rectangle narrows the clip area in force and cannot widen it; if the two do not meet,
    // GetClipRect makes the result empty.
    CRect rcNew(std::max(c.left, rc.left), std::max(c.top, rc.top), std::min(c.right, rc.right),
                std::min(c.bottom, rc.bottom));
    SetClipRect(&rcNew);
    TextOut(static_cast<int>(x), static_cast<int>(y), str);
    // Both members are put back directly, since SetClipRect with the old rectangle would turn
    // clipping on where it was off. The raster was built for the narrower area and must be dropped
    // with it.
    m_bClip = bOld;
    m_rcClip = rcOld;
    m_bRasterValid = false;
  }
  return sz.cy;
}
