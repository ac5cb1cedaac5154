/*
 * Draws a needle meter and, for the VU variant, animates two needles towards target levels. The
 * fixed artwork (scale, label, bevelled frame) is rendered into a background surface when the
 * meter is created or resized. Compose builds the visible picture in a work surface: background
 * first, then the needles, then the frame parts again on top. Moving a needle recomposes just the
 * area it swept and asks the site to repaint it, and painting copies the work surface out. In the
 * VU variant SetLevels stores targets and the timer does the moving.
 */
#include "display/VUMeterWnd.h"

#include <algorithm>
#include <cstdint>

namespace {

// Rectangles that don't overlap give zero width or height, not a negative size, so callers can
// rely on IsRectEmpty.
CRect Intersect(const CRect& a, const CRect& b) {
  CRect r(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom));
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

void CopyRect(const CDIBSurface& from, CDIBSurface& to, const CRect& rc) {
  if (!rc.IsRectEmpty())
    from.CopyRegion(&to, rc.left, rc.top, rc.Width(), rc.Height(), rc.left, rc.top, kCopyAllPixels);
}

// LineTo leaves out the end pixel, so a stroke that must include its corner is given an end one
// pen width further, like yLow + k in the frame.
void Line(CSurfaceDC& dc, int x0, int y0, int x1, int y1) {
  dc.MoveTo(x0, y0);
  dc.LineTo(x1, y1);
}

}  // namespace

CMeterWnd::CMeterWnd() { m_needles[0].nMax = 100; }

CMeterWnd::~CMeterWnd() = default;

// Hook that Create runs once, on its first call; CVUMeterWnd starts its timer in its override.
void CMeterWnd::OnCreate() {}

// Accepts reversed ranges, hence the min and max around the clamp. The needle is pulled into the
// new range, but nothing is redrawn here.
void CMeterWnd::SetRange(int32_t nMin, int32_t nMax, int nNeedle) {
  if (nNeedle < 0 || nNeedle >= kNeedles) return;
  CNeedle& n = m_needles[nNeedle];
  n.nMin = nMin;
  n.nMax = nMax;
  n.nPos = std::clamp(n.nPos, std::min(nMin, nMax), std::max(nMin, nMax));
  if (n.InUse()) n.ptEnd = EndPoint(n.nPos, nNeedle);
}

void CMeterWnd::SetNeedleColour(COLORREF cr, int nNeedle) {
  if (nNeedle >= 0 && nNeedle < kNeedles) m_needles[nNeedle].crColour = cr;
}

// Held to needle 0's range as it is now, so that range has to be set first. The arcs change when
// the background is next rebuilt.
void CMeterWnd::SetRedZone(int32_t nValue) {
  const CNeedle& n = m_needles[0];
  m_nRedZone = std::clamp(nValue, std::min(n.nMin, n.nMax), std::max(n.nMin, n.nMax));
}

void CMeterWnd::SetScaleColours(COLORREF crScale, COLORREF crRedZone) {
  m_crScale = crScale;
  if (crRedZone != kKeepColour) m_crRedZone = crRedZone;
}

// The needle tip slides along a horizontal line at an eighth of the height, in proportion to the
// value. With range 0 to 100 and width 200, value 25 gives x = 50.
CPoint CMeterWnd::EndPoint(int32_t nValue, int nNeedle) const {
  const CNeedle& n = m_needles[nNeedle & (kNeedles - 1)];
  if (!n.InUse()) return n.ptEnd;
  // 64-bit arithmetic keeps the product from overflowing; the division relies on InUse having
  // ruled out nMin == nMax.
  const int64_t x = (static_cast<int64_t>(nValue) - n.nMin) * m_nWidth / (static_cast<int64_t>(n.nMax) - n.nMin);
  return CPoint{static_cast<int32_t>(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX)), m_nHeight / 8};
}

// May be called again to resize: a null palette keeps the current one.
bool CMeterWnd::Create(const std::string& strLabel, const CRect& rc, int, CAppPalette* pPalette) {
  if (pPalette) m_pPalette = pPalette;
  // The rectangle's corners count as inclusive, so left 0 and right 99 make 100 pixels; the floor
  // of 1 avoids empty surfaces.
  m_nWidth = std::max(rc.right - rc.left + 1, 1);
  m_nHeight = std::max(rc.bottom - rc.top + 1, 1);
  m_strLabel = strLabel;
  RebuildBackground();
  Compose(nullptr);
  if (!m_bCreated) {
    m_bCreated = true;
    OnCreate();
  }
  Invalidate(false);
  UpdateWindow();
  return m_work.IsValid();
}

CRect CMeterWnd::NeedleBounds(int nNeedle) const {
  const CPoint& e = m_needles[nNeedle].ptEnd;
  // Right and bottom are exclusive in a CRect, so the + 1 takes in the end pixels.
  return CRect(std::min(m_ptPivot.x, e.x), std::min(m_ptPivot.y, e.y), std::max(m_ptPivot.x, e.x) + 1,
               std::max(m_ptPivot.y, e.y) + 1);
}

void CMeterWnd::SetNeedle(int32_t nValue, int nNeedle) {
  if (nNeedle < 0 || nNeedle >= kNeedles) return;
  CNeedle& n = m_needles[nNeedle];
  if (!n.InUse() || nValue == n.nPos) return;
  // Taken before ptEnd changes, since the old needle must be erased as well as the new one drawn.
  const CRect rcOld = NeedleBounds(nNeedle);
  n.nPos = std::clamp(nValue, std::min(n.nMin, n.nMax), std::max(n.nMin, n.nMax));
  n.ptEnd = EndPoint(n.nPos, nNeedle);
  const CRect rcNew = NeedleBounds(nNeedle);
  // Both needles' area with room for the pen, above the frame's lower part.
  const int m = m_work.m_dc.Scaled(2);
  CRect rc(std::min(rcOld.left, rcNew.left) - m, std::min(rcOld.top, rcNew.top) - m,
           std::max(rcOld.right, rcNew.right) + m, std::max(rcOld.bottom, rcNew.bottom) + m);
  rc.bottom = std::min(rc.bottom, 3 * m_nHeight / 4);
  rc = Intersect(rc, CRect(0, 0, m_nWidth, m_nHeight));
  // Before Create the position is just remembered; RebuildBackground works out the tip again for
  // the real size.
  if (!m_bCreated || rc.IsRectEmpty()) return;
  Compose(&rc);
  ShowRect(rc);
}

void CMeterWnd::ShowRect(const CRect& rc) {
  if (!m_pSite) return;
  m_pSite->Invalidate(&rc, false);
  m_pSite->UpdateWindow();
}

void CMeterWnd::RebuildBackground() {
  for (CDIBSurface* p : {&m_work, &m_background}) p->m_dc.SetScale(PixelRatio());
  m_work.Create(m_nWidth, m_nHeight, m_pPalette);
  m_background.Create(m_nWidth, m_nHeight, m_pPalette);
  // The pivot lies under the lower part of the frame, so the needles seem to rise from behind it.
  m_ptPivot = CPoint{m_nWidth / 2, 7 * m_nHeight / 8};
  for (int i = 0; i < kNeedles; ++i)
    if (m_needles[i].InUse()) m_needles[i].ptEnd = EndPoint(m_needles[i].nPos, i);

  CSurfaceDC& dc = m_background.GetDC();
  const int W = m_nWidth, H = m_nHeight, R = W - 1, B = H - 1, cx = R / 2;
  dc.FillSolidRect(CRect(0, 0, W, H), m_crBackground);

  // The scale: arcs of a large circle below the dial, between the rays
  // through the needle ends at the scale's values.
  const CNeedle& n0 = m_needles[0];
  if (n0.InUse()) {
    // A circle of radius 2 * B centred on cx: for B = 80 it spans rows 20 to 340, so just its top
    // crosses the dial.
    const int l = cx - 2 * B, t = B / 4, r = cx + 2 * B, b = B / 4 + 4 * B;
    const CPoint ptMax = EndPoint(n0.nMax, 0), ptRed = EndPoint(m_nRedZone, 0), ptMin = EndPoint(n0.nMin, 0);
    CBrush brOld = dc.SelectBrush(CBrush::Null());
    CPen penOld = dc.SelectPen(CPen(PS_SOLID, dc.ScaledPen(3), m_crRedZone));
    // Arc runs counter-clockwise, so the points go from the maximum at the right to the minimum at
    // the left. Swapping a pair would draw the rest of the circle instead.
    dc.Arc(l, t, r, b, ptMax.x, ptMax.y, ptRed.x, ptRed.y);
    dc.SelectPen(CPen(PS_SOLID, dc.ScaledPen(3), m_crScale));
    dc.Arc(l, t, r, b, ptRed.x, ptRed.y, ptMin.x, ptMin.y);
    dc.SelectPen(penOld);
    dc.SelectBrush(brOld);
  }

  const int nOldMode = dc.SetBkMode(TRANSPARENT);
  const COLORREF crOld = dc.SetTextColor(m_crLabel);
  dc.DrawText(m_strLabel, CRect(0, B / 2, R, B), DT_CENTER | DT_TOP | DT_SINGLELINE);
  dc.SetTextColor(crOld);
  dc.SetBkMode(nOldMode);

  // The frame: grey below the dial and round its edges, raised at the outer
  // edge and sunk at the dial opening.
  // Its lines are a logical pixel wide: a pixel a from the left or top
  // edge starts at a k, one a from the right or bottom edge (R - a, B - a)
  // at Rt(a) or Bt(a).
  const int k = dc.ScaledPen(1);
  // With W = 200 and k = 2, Rt(0) is 198 and Rt(1) is 196, each the first column of a two-pixel
  // line.
  auto Rt = [W, k](int a) { return W - k * (a + 1); };
  auto Bt = [H, k](int a) { return H - k * (a + 1); };
  const int yLow = 3 * B / 4;
  // Filled after the arcs and label, so whatever of them strays into the border is covered.
  dc.FillSolidRect(CRect(0, yLow, W, H), kFrameGrey);
  dc.FillSolidRect(CRect(0, 0, W, 5 * k), kFrameGrey);
  dc.FillSolidRect(CRect(0, 0, 5 * k, H), kFrameGrey);
  dc.FillSolidRect(CRect(W - 5 * k, 0, W, H), kFrameGrey);
  CPen penOld = dc.SelectPen(CPen(PS_SOLID, k, RGB(255, 255, 255)));
  Line(dc, k, k, Rt(1), k);  // outer edge, lit from the upper left
  Line(dc, k, k, k, Bt(1));
  Line(dc, 4 * k, yLow, Rt(3), yLow);  // dial opening, its lower and right side lit
  Line(dc, Rt(4), 4 * k, Rt(4), yLow + k);
  dc.SelectPen(CPen(PS_SOLID, k, kDarkGrey));
  Line(dc, k, Bt(1), Rt(0), Bt(1));
  Line(dc, Rt(1), k, Rt(1), Bt(0));
  Line(dc, 3 * k, 3 * k, Rt(3), 3 * k);
  Line(dc, 3 * k, 3 * k, 3 * k, yLow + k);
  // Three grooves across the lower panel, at rows 130, 140 and 150 when H is 160.
  for (int y : {13 * H / 16, 7 * H / 8, 15 * H / 16}) Line(dc, 5 * k, y, Rt(4), y);
  dc.SelectPen(CPen(PS_SOLID, k, RGB(0, 0, 0)));
  Line(dc, 4 * k, 4 * k, Rt(4), 4 * k);
  Line(dc, 4 * k, 4 * k, 4 * k, yLow);
  // The hollow brush keeps Rectangle to its outline; a filled one would wipe the finished dial.
  CBrush brOld = dc.SelectBrush(CBrush::Null());
  dc.Rectangle(0, 0, W, H);
  dc.SelectBrush(brOld);
  dc.SelectPen(penOld);
}

// Redraws prc, or the whole picture when null, in the work surface; showing it is left to the
// caller.
void CMeterWnd::Compose(const CRect* prc) {
  if (!m_work.IsValid() || !m_background.IsValid()) return;
  const CRect rcAll(0, 0, m_nWidth, m_nHeight);
  const CRect rc = prc ? Intersect(*prc, rcAll) : rcAll;
  if (rc.IsRectEmpty()) return;
  CopyRect(m_background, m_work, Intersect(rc, CRect(0, 0, m_nWidth, 3 * m_nHeight / 4)));
  CSurfaceDC& dc = m_work.GetDC();
  // Needles are drawn whole but must not touch pixels outside rc, where the background was not
  // restored.
  dc.SetClipRect(&rc);
  CPen penOld = dc.GetPen();
  // All needles in use are redrawn, because restoring the background may have erased part of one
  // that did not move. Later needles lie over earlier ones.
  for (const CNeedle& n : m_needles) {
    if (!n.InUse()) continue;
    dc.SelectPen(CPen(PS_SOLID, dc.ScaledPen(2), n.crColour));
    Line(dc, m_ptPivot.x, m_ptPivot.y, n.ptEnd.x, n.ptEnd.y);
  }
  dc.SelectPen(penOld);
  dc.SetClipRect(nullptr);
  // The needles pass behind the frame.
  const int nEdge = dc.Scaled(8);
  CopyRect(m_background, m_work, Intersect(rc, CRect(0, 0, nEdge, m_nHeight)));
  CopyRect(m_background, m_work, Intersect(rc, CRect(m_nWidth - nEdge, 0, m_nWidth, m_nHeight)));
  // Also supplies the rows below three quarters of the height, which the first copy left out.
  CopyRect(m_background, m_work, Intersect(rc, CRect(0, 3 * m_nHeight / 4 - dc.Scaled(2), m_nWidth, m_nHeight)));
}

bool CMeterWnd::OnEraseBackground(CPaintTarget&) { return true; }  // the dial covers every pixel

void CMeterWnd::OnPaint(CPaintTarget& dc) {
  // The work surface is kept composed; a paint shows it all.
  if (m_work.IsValid()) m_work.Blit(dc);
}

CVUMeterWnd::~CVUMeterWnd() {
  // The timer is tied to this object, so it must stop before the object goes away.
  if (m_bTimer) QuibHost().KillTimer(this, kTimerID);
}

void CVUMeterWnd::OnCreate() {
  QuibHost().SetTimer(this, kTimerID, kTimerMs);
  m_bTimer = true;
}

// Ranges, colours and red zone come before Create, which draws the scale from them.
bool CVUMeterWnd::CreateVU(const std::string& strLabel, const CRect& rc, int nID, CAppPalette* pPalette) {
  SetRange(0, kFullScale, 0);
  SetNeedleColour(RGB(255, 255, 255), 0);
  SetRedZone(29490);
  SetScaleColours(RGB(0, 255, 0), RGB(255, 0, 0));
  SetRange(0, kFullScale, 1);
  SetNeedleColour(RGB(255, 0, 0), 1);
  return Create(strLabel, rc, nID, pPalette);
}

// Just stores the targets; OnTimer moves the needles towards them.
void CVUMeterWnd::SetLevels(int32_t nTarget0, int32_t nTarget1) {
  m_anTarget[0] = nTarget0;
  m_anTarget[1] = nTarget1;
}

// The null palette keeps the one in use, and the timer is not started twice. Shown levels survive,
// so the needles sink to zero from where they stood.
void CVUMeterWnd::OnSize(int cx, int cy) {
  CreateVU(GetLabel(), CRect(0, 0, cx, cy), 1, nullptr);
  SetLevels(0, 0);
}

void CVUMeterWnd::OnTimer(int nIDEvent) {
  if (nIDEvent != kTimerID) return;
  // The level needle covers a third of the way per tick.
  int32_t& s0 = m_anShown[0];
  const int32_t t0 = m_anTarget[0];
  if (s0 != t0) {
    // From 0 towards 100 the needle shows 33, then 55, then 70. Within 2 of the target the
    // division gives 0, so a step of 1 makes sure it arrives.
    int32_t d = (t0 - s0) / 3;
    if (d == 0) d = t0 > s0 ? 1 : -1;
    s0 += d;
    if (s0 < 0) s0 = 0;
    SetNeedle(s0, 0);
  }
  // The peak needle jumps up and falls back by a tenth.
  int32_t& s1 = m_anShown[1];
  const int32_t t1 = m_anTarget[1];
  if (s1 != t1) {
    if (t1 > s1) {
      s1 = t1;
    } else {
      // Falling from 100 to 0 it shows 90, then 81; closer than 10 it drops by 1 per tick.
      int32_t d = (t1 - s1) / 10;
      if (d == 0) d = -1;
      s1 += d;
      if (s1 < 0) s1 = 0;
    }
    SetNeedle(s1, 1);
  }
}
