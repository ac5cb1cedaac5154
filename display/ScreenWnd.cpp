#include "display/ScreenWnd.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

void CScreenOwner::OnScreenLButtonDown(int, unsigned, CPoint) {}
void CScreenOwner::OnScreenMouseMove(int, unsigned, CPoint) {}
void CScreenOwner::OnScreenSize(int, int, int) {}
void CScreenOwner::OnScreenRender(int) {}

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
  if (!m_bInTrace) m_bOnClean = false;
}

CScreenWnd::CGridKey CScreenWnd::GridKey() const {
  return CGridKey{m_surface.GetColorTableVersion(), m_nWidth, m_nHeight, m_nXDiv, m_nYDiv, m_nXSub, m_nYSub,
                  m_nXAxis, m_nYAxis, m_surface.m_dc.GetClipRect()};
}

void CScreenWnd::DrawGrid() {
  // The graticule is the same at every redraw: drawn once into a scratch
  // picture, its pixels are kept as offsets and stored from then on.
  const CGridKey key = GridKey();
  if (!m_bGridValid || !(key == m_gridKey)) {
    m_gridKey = key;
    m_bGridValid = MakeGridPixels();
    m_bCleanValid = false;
  }
  if (!m_bInTrace) m_bOnClean = false;
  if (!m_bGridValid) {
    DrawGridLines(m_surface.m_dc, RGB(0, 0, 0));
    return;
  }
  StampGrid(nullptr);
}

void CScreenWnd::StampGrid(const CSurfaceDamage* pOnly) {
  uint8_t* pBits = m_surface.GetBits();
  if (!pOnly || pOnly->IsAll() || m_gridRowStart.empty()) {
    for (uint32_t nOffset : m_gridPixels) pBits[nOffset] = m_nGridIndex;
    return;
  }
  const int h = m_surface.GetHeight();
  const size_t nRowBytes = static_cast<size_t>(m_surface.GetRowBytes());
  for (int y = std::max(pOnly->Top(), 0); y < std::min(pOnly->Bottom(), h); ++y) {
    const int32_t lo = pOnly->Lo(y), hi = pOnly->Hi(y);
    if (lo >= hi) continue;
    const size_t r = static_cast<size_t>(h - 1 - y);
    uint8_t* pRow = pBits + r * nRowBytes;
    for (uint32_t i = m_gridRowStart[r]; i < m_gridRowStart[r + 1]; ++i) {
      const uint32_t x = m_gridX[i];
      if (x >= static_cast<uint32_t>(hi)) break;
      if (x >= static_cast<uint32_t>(lo)) pRow[x] = m_nGridIndex;
    }
  }
}

bool CScreenWnd::MakeCleanLayer() {
  Clear();
  DrawGrid();
  m_bCleanValid = false;
  if (!m_bGridValid) return false;
  m_clean.assign(m_surface.GetBits(), m_surface.GetBits() + m_surface.GetBitsSize());
  // Offsets are made in order, so rows and the columns in them ascend.
  const size_t nRowBytes = static_cast<size_t>(m_surface.GetRowBytes());
  const size_t nRows = static_cast<size_t>(m_surface.GetHeight());
  m_gridRowStart.assign(nRows + 1, 0);
  m_gridX.clear();
  m_gridX.reserve(m_gridPixels.size());
  size_t r = 0;
  for (uint32_t nOffset : m_gridPixels) {
    const size_t nRow = nOffset / nRowBytes;
    if (nRow >= nRows) break;
    while (r < nRow) m_gridRowStart[++r] = static_cast<uint32_t>(m_gridX.size());
    m_gridX.push_back(static_cast<uint32_t>(nOffset % nRowBytes));
  }
  while (r < nRows) m_gridRowStart[++r] = static_cast<uint32_t>(m_gridX.size());
  m_cleanKey = GridKey();
  m_bCleanValid = true;
  return true;
}

CSurfaceDC& CScreenWnd::BeginTrace() {
  const CGridKey key = GridKey();
  if (!m_bCleanValid || !(key == m_cleanKey) || m_clean.size() != m_surface.GetBitsSize()) {
    m_bFastTrace = MakeCleanLayer();
    m_bOnClean = m_bFastTrace;
    m_damage.Reset(m_surface.GetHeight());
  } else if (!m_bOnClean || m_damage.IsAll()) {
    std::memcpy(m_surface.GetBits(), m_clean.data(), m_clean.size());
    m_bOnClean = true;
    m_damage.Reset(m_surface.GetHeight());
  } else if (!m_damage.IsEmpty()) {
    // Only the rows the last trace touched differ from the clean layer.
    uint8_t* pBits = m_surface.GetBits();
    const int h = m_surface.GetHeight();
    const size_t nRowBytes = static_cast<size_t>(m_surface.GetRowBytes());
    for (int y = std::max(m_damage.Top(), 0); y < std::min(m_damage.Bottom(), h); ++y) {
      const int32_t lo = m_damage.Lo(y), hi = m_damage.Hi(y);
      if (lo >= hi) continue;
      const size_t nOffset = static_cast<size_t>(h - 1 - y) * nRowBytes + static_cast<size_t>(lo);
      std::memcpy(pBits + nOffset, m_clean.data() + nOffset, static_cast<size_t>(hi - lo));
    }
    m_damage.Reset(h);
  }
  if (!m_bFastTrace) Clear();
  m_bInTrace = true;
  m_surface.m_dc.SetDamage(m_bFastTrace ? &m_damage : nullptr);
  return m_surface.m_dc;
}

void CScreenWnd::GridOverTrace() {
  if (!m_bFastTrace || !m_bGridValid) {
    DrawGrid();
    return;
  }
  StampGrid(&m_damage);
}

void CScreenWnd::EndTrace() {
  m_surface.m_dc.SetDamage(nullptr);
  m_bInTrace = false;
  if (!m_bFastTrace) m_bOnClean = false;
}

void CScreenWnd::RequestRender() {
  m_bRenderPending = true;
  Invalidate(true);
}

void CScreenWnd::UpdatePicture() {
  if (!m_bRenderPending || m_bRendering || !m_pOwner) return;
  m_bRenderPending = false;
  m_bRendering = true;
  m_pOwner->OnScreenRender(m_nID);
  m_bRendering = false;
}

CSurfaceDC& CScreenWnd::GetDC() {
  UpdatePicture();
  // Drawing from outside a trace leaves no note of what it changed.
  if (!m_bInTrace) m_bOnClean = false;
  return m_surface.m_dc;
}

CDIBSurface& CScreenWnd::GetSurface() {
  UpdatePicture();
  if (m_bInTrace)
    m_damage.AddAll();
  else
    m_bOnClean = false;
  return m_surface;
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
  m_bCleanValid = false;
  Clear();
  DrawGrid();
  if (m_pOwner) m_pOwner->OnScreenSize(m_nID, cx, cy);
}

void CScreenWnd::OnPaint(CPaintTarget& dc) {
  UpdatePicture();
  m_surface.Blit(dc);
}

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
