/*
 * Draws a rotary knob and turns mouse, key and wheel input into a position that it reports to the
 * panel. Three surfaces of one size make the picture: the captured panel background, the face with
 * a see-through key colour, and the composed result that OnPaint copies to the window. SetPos and
 * dragging recompose and repaint at once; Notify follows for drags and turns, not for a plain
 * SetPos. A new size or palette rebuilds the surfaces and the face, and the next paint captures
 * the background again. PosFromPoint and PointerAngle map in opposite directions over the same
 * sweep.
 */
#include "controls/RotaryCtl.h"

#include <algorithm>
#include <cmath>

#include "controls/ControlUtil.h"
#include "framework/PanelClient.h"

namespace {

// The sweep's constants, with the values the knob has always used.
constexpr double kSweep = 4.7123889803850005;
constexpr double kQuarterPi = 0.7853981633975;
constexpr double kHalfPi = 1.570796326795;
constexpr double kTwoPi = 6.28318530718;
// 225 degrees, where the minimum lies; the maximum lies at -45 degrees, so the gap is centred at
// the bottom.
constexpr double kLowerLeft = 3.9269908169875;
// The reciprocal of kSweep: an angle times this is its share of the range.
constexpr double kPosPerRadian = 0.21220659078917978;

// Other colours drawn on the face must map to a different palette index than this one, or the
// background would show through them.
const COLORREF kKeyColour = PALETTERGB(0, 255, 255);

// Truncation toward zero that stays defined for any double.
int64_t Trunc(double d) {
  if (std::isnan(d)) return 0;
  // The bounds lie below 2^53, so a double holds them exactly and the cast cannot overflow.
  d = std::clamp(d, -9.0e15, 9.0e15);
  return static_cast<int64_t>(d);
}

int ToInt(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

CRotaryCtl::CRotaryCtl() = default;
CRotaryCtl::~CRotaryCtl() = default;

int CRotaryCtl::GetRadius() const { return std::min(m_nWidth / 2, m_nHeight / 2) + 1; }

// Clamps the position but neither redraws nor reports it.
void CRotaryCtl::SetRange(int nMin, int nMax) {
  m_nMin = nMin;
  m_nMax = nMax;
  if (m_nPos < m_nMin)
    m_nPos = m_nMin;
  else if (m_nPos > m_nMax)
    m_nPos = m_nMax;
}

void CRotaryCtl::SetPos(int nPos) {
  m_nPos = nPos;
  Compose();
  Invalidate(false);
  UpdateWindow();
}

int CRotaryCtl::PosFromPoint(CPoint pt) const {
  int dx = pt.x - GetCenterX(), dy = GetCenterY() - pt.y;
  // The centre has no direction, so it counts as a point just to its right.
  if (dx == 0 && dy == 0) dx = 1;
  double angle = std::atan2(static_cast<double>(dy), static_cast<double>(dx));
  // Moves the lower-left quadrant above 180 degrees, so the angle runs without a jump from -90 to
  // 270 degrees.
  if (angle < -kHalfPi) angle += kTwoPi;
  // In the gap at the bottom, the left half selects the minimum and the right half the maximum.
  if (angle >= kLowerLeft) return m_nMin;
  if (angle < -kQuarterPi) return m_nMax;
  double range = static_cast<double>(static_cast<int64_t>(m_nMax) - m_nMin);
  // For 0..100 a point straight right has angle 0: 0.785 * 100 * 0.2122 is 16.67, cut to 16, which
  // gives 84. A reversed range works too, because the range keeps its sign.
  return ToInt(m_nMax - Trunc((angle + kQuarterPi) * range * kPosPerRadian));
}

double CRotaryCtl::PointerAngle(int nPos) const {
  int64_t range = static_cast<int64_t>(m_nMax) - m_nMin;
  // An empty range has no sweep; the pointer rests at the lower-left end.
  if (range == 0) return kSweep - kQuarterPi;
  return static_cast<double>(static_cast<int64_t>(m_nMax) - nPos) / static_cast<double>(range) * kSweep - kQuarterPi;
}

// The dot sits at 65 percent of the radius. In a 100 x 100 window the radius is 51 and the
// distance 33, so position 50 of 0..100 puts it at (50, 17). The sine is subtracted because y
// grows downward.
CPoint CRotaryCtl::GetPointerPoint() const {
  int r = GetRadius();
  int e = 65 * r / 100;
  double angle = PointerAngle(m_nPos);
  return {ToInt(GetCenterX() + Trunc(e * std::cos(angle))), ToInt(GetCenterY() - Trunc(e * std::sin(angle)))};
}

// Create clears the pixels, so DrawFace and Compose must run again afterwards. Clearing the
// captured flag makes the next OnPaint do the composing.
void CRotaryCtl::RebuildSurfaces() {
  const double dScale = PixelRatio();
  for (CDIBSurface* p : {&m_composed, &m_face, &m_background}) p->m_dc.SetScale(dScale);
  m_composed.Create(m_nWidth, m_nHeight, m_pPalette);
  m_face.Create(m_nWidth, m_nHeight, m_pPalette);
  m_background.Create(m_nWidth, m_nHeight, m_pPalette);
  m_background.Fill(m_background.m_dc.MapColor(kPanelFaceColour));
  m_bBackgroundCaptured = false;
}

void CRotaryCtl::DrawFace() {
  CSurfaceDC& dc = m_face.m_dc;
  CRect rc;
  m_face.GetRect(rc);
  dc.FillSolidRect(rc, kKeyColour);
  int cx = m_nWidth / 2, cy = m_nHeight / 2;
  int r = std::min(cx, cy) + 1;
  // 0.7071 is the cosine of 45 degrees, which puts the diagonal ticks on the same circle as the
  // straight ones.
  int d = r * 7071 / 10000;
  const int nPen = dc.ScaledPen(1);
  CPen oldPen = dc.SelectPen(CPen(PS_SOLID, nPen, PALETTERGB(0, 0, 0)));
  const CPoint ends[7] = {{cx + d, cy + d}, {cx + r, cy}, {cx + d, cy - d}, {cx, cy - r},
                          {cx - d, cy - d}, {cx - r, cy}, {cx - d, cy + d}};
  // The ticks start at the centre; the disc drawn next covers their inner 80 percent and leaves
  // stubs at the rim.
  for (const CPoint& p : ends) {
    dc.MoveTo(cx, cy);
    dc.LineTo(p.x, p.y);
  }
  int w = r * 8 / 10;
  // The key-coloured outline cuts a transparent ring between the disc and the ticks.
  dc.SelectPen(CPen(PS_SOLID, nPen, kKeyColour));
  CBrush oldBrush = dc.SelectBrush(CBrush(PALETTERGB(102, 102, 102)));
  dc.Ellipse(cx - w, cy - w, cx + w + 1, cy + w + 1);
  int e = r / 2;
  dc.SelectPen(CPen(PS_SOLID, nPen, PALETTERGB(51, 51, 51)));
  dc.SelectBrush(CBrush(PALETTERGB(165, 165, 165)));
  dc.Ellipse(cx - e, cy - e, cx + e + 1, cy + e + 1);
  dc.SelectPen(oldPen);
  dc.SelectBrush(oldBrush);
}

void CRotaryCtl::Compose() {
  int w = m_composed.GetWidth(), h = m_composed.GetHeight();
  if (w <= 0 || h <= 0) return;
  m_background.CopyRegion(&m_composed, 0, 0, w, h, 0, 0, kCopyAllPixels);
  // The corner pixel lies outside the ticks and the disc, so it still holds the index that the key
  // colour was mapped to.
  const uint8_t* pKey = m_face.GetPixelPtr(0, 0);
  if (pKey) m_face.CopyRegion(&m_composed, 0, 0, w, h, 0, 0, PALETTEINDEX(*pKey));
  CPoint p = GetPointerPoint();
  CSurfaceDC& dc = m_composed.m_dc;
  // A tenth of the radius, but at least two logical pixels so that the dot stays visible on a
  // small knob.
  int hr = std::max(GetRadius() / 10, dc.Scaled(2));
  CPen oldPen = dc.SelectPen(CPen(PS_NULL, 1, PALETTERGB(0, 0, 0)));
  CBrush oldBrush = dc.SelectBrush(CBrush(PALETTERGB(255, 255, 255)));
  dc.Ellipse(p.x - hr, p.y - hr, p.x + hr + 1, p.y + hr + 1);
  dc.SelectPen(oldPen);
  dc.SelectBrush(oldBrush);
}

void CRotaryCtl::OnPanelPalette(CAppPalette* pPalette) {
  m_pPalette = pPalette;
  RebuildSurfaces();
  DrawFace();
}

void CRotaryCtl::OnSize(int cx, int cy) {
  // Ten logical pixels, whatever the screen's ratio.
  if (cx < 10 * PixelRatio() || cy < 10 * PixelRatio()) return;
  m_nWidth = cx;
  m_nHeight = cy;
  RebuildSurfaces();
  DrawFace();
  Compose();
  Invalidate(true);
}

void CRotaryCtl::OnPaint(CPaintTarget& dc) {
  if (!m_bBackgroundCaptured) {
    // Without the parent's pixels the face colour stands in; try again next time.
    m_bBackgroundCaptured = CaptureParentBackground(m_pSite, m_background);
    Compose();
  }
  m_composed.Blit(dc);
}

bool CRotaryCtl::OnEraseBackground(CPaintTarget&) { return true; }

// Capture keeps the drag alive when the mouse leaves the knob. The flag must be set before
// OnMouseMove, which ignores moves outside a drag; so a plain click already moves the knob and
// reports it.
void CRotaryCtl::OnLButtonDown(CPoint pt) {
  if (m_pSite) m_pSite->SetCapture();
  m_bDragging = true;
  OnMouseMove(pt);
}

void CRotaryCtl::OnMouseMove(CPoint pt) {
  if (!m_bDragging) return;
  m_nPos = PosFromPoint(pt);
  Compose();
  Invalidate(false);
  UpdateWindow();
  Notify(SB_THUMBTRACK);
}

// Reports the position of the last move; the release point itself is not evaluated.
void CRotaryCtl::OnLButtonUp(CPoint) {
  if (!m_bDragging) return;
  if (m_pSite) m_pSite->ReleaseCapture();
  m_bDragging = false;
  Notify(SB_THUMBPOSITION);
}

// Ignored during a drag, so that keys and wheel do not compete with the mouse. The sum is formed
// in 64 bits and cannot wrap near the int limits; a turn against an end still reports.
void CRotaryCtl::Turn(int64_t nDelta) {
  if (m_bDragging) return;
  const int64_t nLow = std::min(m_nMin, m_nMax), nHigh = std::max(m_nMin, m_nMax);
  // A knob set beyond its range comes back into it on the first turn.
  int64_t nPos = std::clamp<int64_t>(static_cast<int64_t>(m_nPos) + nDelta, nLow, nHigh);
  SetPos(ToInt(nPos));
  Notify(SB_THUMBPOSITION);
}

bool CRotaryCtl::OnKeyDown(EKey eKey) {
  const int64_t nRange = static_cast<int64_t>(m_nMax) - m_nMin;
  // At least one position, since a tenth of a range such as 0..5 would be 0.
  const int64_t nPage = std::max<int64_t>(1, std::abs(nRange) / 10);
  switch (eKey) {
    case EKey::Right:
    case EKey::Up:
      Turn(1);
      return true;
    case EKey::Left:
    case EKey::Down:
      Turn(-1);
      return true;
    case EKey::PageUp:
      Turn(nPage);
      return true;
    case EKey::PageDown:
      Turn(-nPage);
      return true;
    case EKey::Home:
      Turn(static_cast<int64_t>(m_nMin) - m_nPos);
      return true;
    case EKey::End:
      Turn(static_cast<int64_t>(m_nMax) - m_nPos);
      return true;
  }
  return false;
}

bool CRotaryCtl::OnMouseWheel(CPoint, int nDelta) {
  // One notch is 120; fine-grained wheels add up to one.
  m_nWheelRest += nDelta;
  // Division truncates toward zero, so the rest keeps its sign: three deltas of 50 give one notch
  // and leave 30, three of -50 give -1 and leave -30.
  const int nNotches = m_nWheelRest / 120;
  m_nWheelRest -= nNotches * 120;
  if (nNotches != 0) Turn(nNotches);
  return true;
}

// Position 70000 travels as 4464, and -1 as 65535.
void CRotaryCtl::Notify(int nSBCode) {
  // The position travels in 16 bits; modules read GetPos for the full value.
  if (m_pParentClient) m_pParentClient->OnHScroll(nSBCode, m_nPos & 0xFFFF, m_nCtrlID);
}
