// A drawing context on an 8-bit image: pens, brushes, lines, rectangles,
// ellipses, arcs and text, drawn in palette indices and clipped to the image.
// Colours are mapped to the nearest entry of the image's colour table, which
// for a surface is the application palette; the mapping of the last few
// colours is kept until the table changes, so drawing rarely searches it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/AppPalette.h"
#include "framework/FontRasterizer.h"
#include "framework/Types.h"

class CDIB;
class CSurfaceDamage;

enum : int { PS_SOLID = 0, PS_NULL = 5 };
enum : int { TRANSPARENT = 1, OPAQUE = 2 };
// DrawText flags.
enum : unsigned {
  DT_TOP = 0x0000,
  DT_LEFT = 0x0000,
  DT_CENTER = 0x0001,
  DT_RIGHT = 0x0002,
  DT_VCENTER = 0x0004,
  DT_BOTTOM = 0x0008,
  DT_SINGLELINE = 0x0020,
  DT_NOCLIP = 0x0100,
};

struct CPen {
  int nStyle = PS_SOLID;
  int nWidth = 1;  // 1 to 8 pixels (0 counts as 1)
  COLORREF crColor = RGB(0, 0, 0);
  CPen() = default;
  CPen(int style, int width, COLORREF cr) : nStyle(style), nWidth(width), crColor(cr) {}
};

struct CBrush {
  bool bNull = false;  // a hollow brush fills nothing
  COLORREF crColor = RGB(255, 255, 255);
  CBrush() = default;
  explicit CBrush(COLORREF cr) : crColor(cr) {}
  static CBrush Null() {
    CBrush b;
    b.bNull = true;
    return b;
  }
};

class CSurfaceDC {
 public:
  explicit CSurfaceDC(CDIB& target);
  CSurfaceDC(const CSurfaceDC&) = delete;
  CSurfaceDC& operator=(const CSurfaceDC&) = delete;

  // Selections; each returns what was selected before. A fresh context has a
  // black 1-pixel pen, a white brush, the system font, black text on an
  // opaque white background.
  CPen SelectPen(const CPen& pen);
  CBrush SelectBrush(const CBrush& brush);
  EStockFont SelectFont(EStockFont eFont);
  const CPen& GetPen() const { return m_pen; }
  const CBrush& GetBrush() const { return m_brush; }
  EStockFont GetFont() const { return m_eFont; }
  COLORREF SetTextColor(COLORREF cr);
  COLORREF SetBkColor(COLORREF cr);
  int SetBkMode(int nMode);

  // Pixels of this picture per logical pixel of the desktop (2 when it is
  // shown on a doubled screen at the screen's resolution): text is drawn
  // that much larger, and Scaled turns a fixed length meant in logical
  // pixels (a margin, a tick, a pen) into this picture's pixels.
  void SetScale(double dScale) { m_dScale = dScale > 0.0 ? dScale : 1.0; }
  double GetScale() const { return m_dScale; }
  int Scaled(int n) const;
  // A line n logical pixels wide in this picture's pixels, rounded down
  // unless within a quarter pixel of the next: at a ratio like 1.5 a frame
  // and its bevel stay fine and leave what they frame its room.
  int ScaledPen(int n) const;

  // While set, every pixel drawn is noted there (null: nothing noted).
  void SetDamage(CSurfaceDamage* pDamage) { m_pDamage = pDamage; }

  // Extra clipping inside the image (null: the whole image).
  void SetClipRect(const CRect* prc);
  CRect GetClipRect() const;

  // The index a colour is drawn with.
  uint8_t MapColor(COLORREF cr) const {
    // Drawing asks for the same colour call after call.
    if (cr == m_crLast && m_nColorCacheVersion == TableVersion()) return m_nLastIndex;
    return MapColorCached(cr);
  }

  void SetPixel(int x, int y, COLORREF cr);
  // -1 outside the image.
  int GetPixel(int x, int y) const;
  // Fills left <= x < right, top <= y < bottom.
  void FillSolidRect(const CRect& rc, COLORREF cr);
  void FillRect(const CRect& rc, const CBrush& brush);
  // Outline with the pen inside the box, interior with the brush.
  void Rectangle(int l, int t, int r, int b);
  void Rectangle(const CRect& rc) { Rectangle(rc.left, rc.top, rc.right, rc.bottom); }

  CPoint MoveTo(int x, int y);
  CPoint GetCurrentPosition() const { return m_ptCur; }
  // A line with the pen from the current position; the end pixel is left out.
  void LineTo(int x, int y);
  // LineTo each point in turn, with the pen looked up once.
  void PolylineTo(const CPoint* pPoints, size_t nPoints);

  // The ellipse fitting the box l <= x < r, t <= y < b: filled with the brush,
  // outlined with the pen.
  void Ellipse(int l, int t, int r, int b);
  void Ellipse(const CRect& rc) { Ellipse(rc.left, rc.top, rc.right, rc.bottom); }
  // The part of that ellipse's outline from the ray through (x1, y1) counter-
  // clockwise to the ray through (x2, y2), with the pen (centred on the path).
  void Arc(int l, int t, int r, int b, int x1, int y1, int x2, int y2);

  // Text with the current font and colours, top-left at (x, y).
  void TextOut(int x, int y, const std::string& str);
  // One line of text placed in rc by the DT_ flags; clipped to rc unless
  // DT_NOCLIP. Returns the text height.
  int DrawText(const std::string& str, const CRect& rc, unsigned nFormat);
  CSize GetTextExtent(const std::string& str) const;

 private:
  // What one primitive draws through, looked up once rather than per pixel.
  struct CRaster {
    CRect rcClip;  // empty when nothing can be drawn
    // Pixel (x, y) lies at pRow0 - y * nRowBytes + x; null: each pixel is
    // addressed through the image.
    uint8_t* pRow0 = nullptr;
    int64_t nRowBytes = 0;
  };
  // Colours met recently, valid for one version of the colour table.
  struct CColorCacheEntry {
    COLORREF cr = 0;
    uint8_t nIndex = 0;
  };
  static constexpr int kColorCacheSize = 8;

  bool Clip(CRect& rc) const;
  uint64_t TableVersion() const { return *m_pTableVersion; }
  uint8_t MapColorCached(COLORREF cr) const;
  const CRaster& BeginRaster() {
    if (m_bRasterValid && m_nRasterVersion == TableVersion()) return m_raster;
    return MakeRaster();
  }
  const CRaster& MakeRaster();
  void Plot(const CRaster& r, int x, int y, uint8_t nIndex);
  void PlotPen(const CRaster& r, int x, int y, uint8_t nIndex, int nWidth);
  void FillSpan(const CRaster& r, int y, int x0, int x1, uint8_t nIndex);
  // The line from one point to another (end pixel left out), in index n
  // with a square pen w pixels wide.
  void Segment(CPoint from, CPoint to, uint8_t n, int w, const CRaster& r);
  // Fills l <= x < rt, t <= y < b, clipped.
  void FillBox(const CRaster& r, int64_t l, int64_t t, int64_t rt, int64_t b, uint8_t nIndex);

  CDIB& m_target;
  const uint64_t* m_pTableVersion;
  CPen m_pen;
  CBrush m_brush;
  EStockFont m_eFont = EStockFont::System;
  double m_dScale = 1.0;
  COLORREF m_crText = RGB(0, 0, 0);
  COLORREF m_crBk = RGB(255, 255, 255);
  int m_nBkMode = OPAQUE;
  bool m_bClip = false;
  CRect m_rcClip;
  CPoint m_ptCur;
  CRaster m_raster;
  CSurfaceDamage* m_pDamage = nullptr;
  bool m_bRasterValid = false;
  uint64_t m_nRasterVersion = 0;
  mutable CColorCacheEntry m_colorCache[kColorCacheSize];
  mutable int m_nColorCached = 0;
  mutable int m_nColorCacheNext = 0;
  mutable uint64_t m_nColorCacheVersion = ~uint64_t{0};
  mutable COLORREF m_crLast = 0;
  mutable uint8_t m_nLastIndex = 0;
};
