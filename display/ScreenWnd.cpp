#include "display/ScreenWnd.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>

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
                  m_nXAxis, m_nYAxis, m_surface.m_dc.GetClipRect(), m_surface.m_dc.GetScale()};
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
  StampGrid(m_surface.GetBits(), nullptr);
}

// Rows top <= y < bottom of the picture lie at offsets [first, last) of
// its bits (it is stored bottom row first).
static void RowsToOffsets(const CDIBSurface& s, int top, int bottom, size_t& nFirst, size_t& nLast) {
  const int h = s.GetHeight();
  top = std::max(top, 0);
  bottom = std::min(bottom, h);
  const size_t nRowBytes = static_cast<size_t>(s.GetRowBytes());
  nFirst = top < bottom ? static_cast<size_t>(h - bottom) * nRowBytes : 0;
  nLast = top < bottom ? static_cast<size_t>(h - top) * nRowBytes : 0;
}

void CScreenWnd::StampGrid(uint8_t* pBits, const CSurfaceDamage* pOnly) {
  if (!pOnly || pOnly->IsAll()) {
    StampGridRuns(pBits, m_gridRuns.data(), m_gridRuns.data() + m_gridRuns.size());
    return;
  }
  for (int i = 0; i < pOnly->Bands(); ++i) {
    size_t nFirst = 0, nLast = 0;
    RowsToOffsets(m_surface, pOnly->Band(i).nTop, pOnly->Band(i).nBottom, nFirst, nLast);
    // The runs ascend, each within a row: those of the rows drawn on are
    // one stretch of them.
    auto Before = [](const CGridRun& a, uint32_t n) { return a.nOffset < n; };
    const CGridRun* pBegin = m_gridRuns.data();
    const CGridRun* pEnd = pBegin + m_gridRuns.size();
    const CGridRun* first = std::lower_bound(pBegin, pEnd, static_cast<uint32_t>(nFirst), Before);
    const CGridRun* last = std::lower_bound(first, pEnd, static_cast<uint32_t>(nLast), Before);
    StampGridRuns(pBits, first, last);
  }
}

void CScreenWnd::StampGridRuns(uint8_t* pBits, const CGridRun* first, const CGridRun* last) const {
  const uint32_t nQuad = m_nGridIndex * 0x01010101u;
  const uint16_t nPair = static_cast<uint16_t>(nQuad);
  for (const CGridRun* it = first; it != last; ++it) {
    uint8_t* p = pBits + it->nOffset;
    const uint32_t n = it->nLength;
    // Most runs are a pixel of a vertical line or a tick a few pixels
    // long: two stores that may overlap, not a call.
    if (n == 1) {
      *p = m_nGridIndex;
    } else if (n <= 3) {
      std::memcpy(p, &nPair, 2);
      std::memcpy(p + n - 2, &nPair, 2);
    } else if (n <= 8) {
      std::memcpy(p, &nQuad, 4);
      std::memcpy(p + n - 4, &nQuad, 4);
    } else {
      std::memset(p, m_nGridIndex, n);
    }
  }
}

bool CScreenWnd::MakeCleanLayer() {
  Clear();
  DrawGrid();
  m_bCleanValid = false;
  DropSettledMark();
  if (!m_bGridValid) return false;
  const CRect rcClip = m_surface.m_dc.GetClipRect();
  if (m_clean.GetWidth() != m_surface.GetWidth() || m_clean.GetHeight() != m_surface.GetHeight() ||
      m_clean.GetColorTableVersion() != m_surface.GetColorTableVersion() || m_clean.GetPalette() != m_pPalette) {
    if (!m_clean.Create(m_surface.GetWidth(), m_surface.GetHeight(), m_pPalette)) return false;
  }
  if (m_clean.GetBitsSize() != m_surface.GetBitsSize()) return false;
  m_clean.m_dc.SetScale(m_surface.m_dc.GetScale());
  m_clean.m_dc.SetClipRect(&rcClip);
  std::memcpy(m_clean.GetBits(), m_surface.GetBits(), m_surface.GetBitsSize());
  m_cleanKey = GridKey();
  m_bCleanValid = true;
  return true;
}

void CScreenWnd::DropSettledMark() {
  if (m_bHasSettled) ++m_nSettledSerial;
  m_bHasSettled = false;
}

void CScreenWnd::DropSettled() {
  if (!m_bHasSettled) return;
  DropSettledMark();
  // The layer back to background and graticule; the picture is no longer
  // the layer but for the damage.
  m_clean.m_dc.FillSolidRect(CRect(0, 0, m_clean.GetWidth(), m_clean.GetHeight()), m_crBackground);
  StampGrid(m_clean.GetBits(), nullptr);
  m_bOnClean = false;
}

CSurfaceDC& CScreenWnd::BeginTrace(bool bKeepSettled) {
  if (!bKeepSettled) DropSettled();
  const CGridKey key = GridKey();
  if (!m_bCleanValid || !(key == m_cleanKey) || m_clean.GetBitsSize() != m_surface.GetBitsSize()) {
    m_bFastTrace = MakeCleanLayer();
    m_bOnClean = m_bFastTrace;
    m_damage.Reset();
  } else if (!m_bOnClean || m_damage.IsAll() || m_damage.Rows() * 5 > int64_t{m_surface.GetHeight()} * 3) {
    if (m_bHasSettled) {
      // The settled drawing is in the layer alone.
      std::memcpy(m_surface.GetBits(), m_clean.GetBits(), m_surface.GetBitsSize());
    } else {
      // Most of it to put back: filling and the whole graticule cost less
      // than copying the clean layer.
      Clear();
      m_bGridEverywhere = true;
    }
    m_bOnClean = true;
    m_damage.Reset();
  } else if (!m_damage.IsEmpty()) {
    // Only the rows the last trace drew on differ from the clean layer.
    for (int i = 0; i < m_damage.Bands(); ++i) {
      size_t nFirst = 0, nLast = 0;
      RowsToOffsets(m_surface, m_damage.Band(i).nTop, m_damage.Band(i).nBottom, nFirst, nLast);
      std::memcpy(m_surface.GetBits() + nFirst, m_clean.GetBits() + nFirst, nLast - nFirst);
    }
    m_damage.Reset();
  }
  if (!m_bFastTrace) Clear();
  m_bInTrace = true;
  m_surface.m_dc.SetDamage(m_bFastTrace ? &m_damage : nullptr);
  return m_surface.m_dc;
}

bool CScreenWnd::DrawSettled(const std::function<void(CSurfaceDC&)>& fnDraw) {
  fnDraw(m_surface.m_dc);
  if (!m_bInTrace || !m_bFastTrace || !m_bCleanValid || !m_bGridValid) return false;
  // The same drawing in the layer, under its graticule.
  CSurfaceDC& dc = m_clean.m_dc;
  dc.SelectPen(m_surface.m_dc.GetPen());
  dc.SelectBrush(m_surface.m_dc.GetBrush());
  CSurfaceDamage damage;
  dc.SetDamage(&damage);
  fnDraw(dc);
  dc.SetDamage(nullptr);
  StampGrid(m_clean.GetBits(), &damage);
  m_bHasSettled = true;
  return true;
}

void CScreenWnd::ClearSettled() {
  if (!m_bHasSettled) return;
  DropSettled();
  if (!m_bInTrace) return;
  // Within a trace the picture starts again from the layer.
  std::memcpy(m_surface.GetBits(), m_clean.GetBits(), m_surface.GetBitsSize());
  m_damage.Reset();
  m_bGridEverywhere = false;
  m_bOnClean = true;
}

void CScreenWnd::GridOverTrace() {
  if (!m_bFastTrace || !m_bGridValid) {
    DrawGrid();
    return;
  }
  StampGrid(m_surface.GetBits(), m_bGridEverywhere ? nullptr : &m_damage);
  m_bGridEverywhere = false;
}

void CScreenWnd::EndTrace() {
  m_surface.m_dc.SetDamage(nullptr);
  m_bInTrace = false;
  // A trace that never laid the graticule over a cleared picture left it off.
  if (!m_bFastTrace || m_bGridEverywhere) m_bOnClean = false;
  m_bGridEverywhere = false;
}

void CScreenWnd::RequestRender() {
  m_bRenderPending = true;
  m_pacer.Changed(m_pSite, true);
}

void CScreenWnd::OnTimer(int nIDEvent) { m_pacer.OnTimer(m_pSite, nIDEvent); }

void CScreenWnd::UpdatePicture() {
  if (!m_bRenderPending || m_bRendering || !m_pOwner) return;
  m_bRenderPending = false;
  m_bRendering = true;
  ++m_nRenders;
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
  m_gridRuns.clear();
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
  // The graticule's pixels as runs along its rows (vertical lines give runs
  // of one, horizontal ones a run across the picture).
  const uint8_t* p = scratch.GetBits();
  const size_t nRowBytes = static_cast<size_t>(scratch.GetRowBytes());
  for (size_t i = 0; i < scratch.GetBitsSize(); ++i) {
    if (p[i] == nMark) continue;
    const size_t nRowEnd = nRowBytes ? (i / nRowBytes + 1) * nRowBytes : scratch.GetBitsSize();
    size_t k = i;
    while (k < nRowEnd && k < scratch.GetBitsSize() && p[k] != nMark) ++k;
    m_gridRuns.push_back({static_cast<uint32_t>(i), static_cast<uint32_t>(k - i)});
    i = k - 1;
  }
  return true;
}

void CScreenWnd::DrawGridLines(CSurfaceDC& dc, COLORREF crPen) {
  const int64_t W = m_nWidth, H = m_nHeight;
  // One logical pixel wide, ticks two either side, whatever the screen.
  const int64_t nTick = m_surface.m_dc.Scaled(2);
  CPen penOld = dc.SelectPen(CPen(PS_SOLID, m_surface.m_dc.ScaledPen(1), crPen));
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
      Line(x, ya - nTick, x, ya + nTick);
    }
  }
  const int64_t nY = static_cast<int64_t>(m_nYDiv) * m_nYSub;
  if (nY > 1 && m_nXDiv != 0) {
    const int64_t xa = m_nYAxis * W / m_nXDiv;
    for (int64_t i = 1; i < nY; ++i) {
      int64_t y = i * H / nY;
      Line(xa - nTick, y, xa + nTick, y);
    }
  }
  dc.SelectPen(penOld);
}

void CScreenWnd::OnSize(int cx, int cy) {
  m_surface.Create(std::max(cx, kMinPicture), std::max(cy, kMinPicture), m_pPalette);
  m_surface.m_dc.SetScale(PixelRatio());
  m_nWidth = cx;
  m_nHeight = cy;
  m_bCleanValid = false;
  Clear();
  DrawGrid();
  if (m_pOwner) m_pOwner->OnScreenSize(m_nID, cx, cy);
}

void CScreenWnd::OnPaint(CPaintTarget& dc) {
  m_pacer.Painted();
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
