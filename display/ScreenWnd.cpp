#include "display/ScreenWnd.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

void CScreenOwner::OnScreenLButtonDown(int, unsigned, CPoint) {}
void CScreenOwner::OnScreenMouseMove(int, unsigned, CPoint) {}
void CScreenOwner::OnScreenSize(int, int, int) {}

CScreenWnd::CScreenWnd() = default;
CScreenWnd::~CScreenWnd() = default;

void CScreenWnd::Create(CScreenOwner* pParent, int nID, int nXDiv, int nYDiv, int nXSub, int nYSub, int nXAxis,
                        int nYAxis, CAppPalette* pPalette, COLORREF crBackground) {
  m_pOwner = pParent;
  m_nID = nID;
  m_nXDiv = nXDiv;
  m_nYDiv = nYDiv;
  m_nXSub = nXSub;
  m_nYSub = nYSub;
  m_nXAxis = nXAxis;
  m_nYAxis = nYAxis;
  m_pPalette = pPalette;
  m_crBackground = crBackground;
}

void CScreenWnd::SetYGrid(int nYDiv, int nYSub, int nYAxis) {
  m_nYDiv = nYDiv;
  m_nYSub = nYSub;
  m_nYAxis = nYAxis;
  Clear();
  DrawGrid();
}

void CScreenWnd::Clear() {
  CRect rc;
  m_surface.GetRect(rc);
  m_surface.m_dc.FillSolidRect(rc, m_crBackground);
}

void CScreenWnd::DrawGrid() {
  // The graticule is the same at every redraw: drawn once into a scratch
  // picture, its pixels are kept as offsets and stored from then on.
  CSurfaceDC& dc = m_surface.m_dc;
  const CGridKey key{m_surface.GetColorTableVersion(), m_nWidth, m_nHeight, m_nXDiv, m_nYDiv, m_nXSub, m_nYSub,
                     m_nXAxis, m_nYAxis, dc.GetClipRect()};
  if (!m_bGridValid || !(key == m_gridKey)) {
    m_gridKey = key;
    m_bGridValid = MakeGridPixels();
  }
  if (!m_bGridValid) {
    DrawGridLines(dc, RGB(0, 0, 0));
    return;
  }
  uint8_t* pBits = m_surface.GetBits();
  for (uint32_t nOffset : m_gridPixels) pBits[nOffset] = m_nGridIndex;
}

bool CScreenWnd::MakeGridPixels() {
  m_gridPixels.clear();
  const int w = m_surface.GetWidth(), h = m_surface.GetHeight();
  if (m_surface.GetBitCount() != 8 || !m_surface.GetBits() ||
      m_surface.GetBitsSize() < static_cast<size_t>(m_surface.GetRowBytes()) * static_cast<size_t>(h) ||
      m_surface.GetBitsSize() > UINT32_MAX)
    return false;
  m_nGridIndex = m_surface.m_dc.MapColor(RGB(0, 0, 0));
  CDIBSurface scratch;
  if (!scratch.Create(w, h, m_pPalette) || scratch.GetBitsSize() != m_surface.GetBitsSize()) return false;
  const uint8_t nMark = static_cast<uint8_t>(m_nGridIndex + 1);
  scratch.Fill(nMark);
  const CRect rcClip = m_surface.m_dc.GetClipRect();
  scratch.m_dc.SetClipRect(&rcClip);
  DrawGridLines(scratch.m_dc, PALETTEINDEX(m_nGridIndex));
  const uint8_t* p = scratch.GetBits();
  for (size_t i = 0; i < scratch.GetBitsSize(); ++i)
    if (p[i] != nMark) m_gridPixels.push_back(static_cast<uint32_t>(i));
  return true;
}

void CScreenWnd::DrawGridLines(CSurfaceDC& dc, COLORREF crPen) {
  const int64_t W = m_nWidth, H = m_nHeight;
  CPen penOld = dc.SelectPen(CPen(PS_SOLID, 1, crPen));
  auto Line = [&dc](int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    dc.MoveTo(static_cast<int>(x0), static_cast<int>(y0));
    dc.LineTo(static_cast<int>(x1), static_cast<int>(y1));
  };
  // A count of 0 or less leaves that part out rather than dividing by it.
  for (int64_t i = 1; i < m_nXDiv; ++i) {
    int64_t x = i * W / m_nXDiv;
    Line(x, 0, x, H);
  }
  for (int64_t i = 1; i < m_nYDiv; ++i) {
    int64_t y = i * H / m_nYDiv;
    Line(0, y, W, y);
  }
  const int64_t nX = static_cast<int64_t>(m_nXDiv) * m_nXSub;
  if (nX > 1 && m_nYDiv != 0) {
    const int64_t ya = H - H * m_nXAxis / m_nYDiv;
    for (int64_t i = 1; i < nX; ++i) {
      int64_t x = i * W / nX;
      Line(x, ya - 2, x, ya + 2);
    }
  }
  const int64_t nY = static_cast<int64_t>(m_nYDiv) * m_nYSub;
  if (nY > 1 && m_nXDiv != 0) {
    const int64_t xa = m_nYAxis * W / m_nXDiv;
    for (int64_t i = 1; i < nY; ++i) {
      int64_t y = i * H / nY;
      Line(xa - 2, y, xa + 2, y);
    }
  }
  dc.SelectPen(penOld);
}

void CScreenWnd::OnSize(int cx, int cy) {
  m_surface.Create(std::max(cx, kMinPicture), std::max(cy, kMinPicture), m_pPalette);
  m_nWidth = cx;
  m_nHeight = cy;
  Clear();
  DrawGrid();
  if (m_pOwner) m_pOwner->OnScreenSize(m_nID, cx, cy);
}

void CScreenWnd::OnPaint(CPaintTarget& dc) { m_surface.Blit(dc); }

// The picture covers the window: nothing to erase, so nothing flickers.
bool CScreenWnd::OnEraseBackground(CPaintTarget&) { return true; }

void CScreenWnd::OnLButtonDown(CPoint pt) {
  m_bLButton = true;
  if (m_pOwner) m_pOwner->OnScreenLButtonDown(m_nID, kLButton, pt);
}

void CScreenWnd::OnLButtonUp(CPoint) { m_bLButton = false; }

void CScreenWnd::OnMouseMove(CPoint pt) {
  if (m_pOwner) m_pOwner->OnScreenMouseMove(m_nID, m_bLButton ? kLButton : 0u, pt);
}
