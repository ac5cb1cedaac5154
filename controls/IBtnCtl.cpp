/*
 * Draws a push button into an off-screen surface and follows the mouse over it. State changes
 * redraw the surface through DrawFace, and OnPaint only copies it to the window. A press sets the
 * tracking state and captures the mouse; moves then switch the pressed look, and the release ends
 * tracking and may send the click to the panel.
 */
#include "controls/IBtnCtl.h"

#include "framework/PanelClient.h"

CIBtnCtl::CIBtnCtl() = default;
CIBtnCtl::~CIBtnCtl() = default;

void CIBtnCtl::SetUnlit(bool bUnlit) {
  m_bUnlit = bUnlit;
  DrawFace();
  Invalidate(true);
  UpdateWindow();
}

void CIBtnCtl::DrawFace() {
  if (m_surface.GetWidth() <= 0 || m_surface.GetHeight() <= 0) return;
  CSurfaceDC& dc = m_surface.m_dc;
  // The child button covers the whole control; its face is drawn here.
  CRect rc = m_rcButton;
  // An empty button rectangle means no size was accepted yet, so the whole surface is used.
  if (rc.Width() <= 0 || rc.Height() <= 0) m_surface.GetRect(rc);
  int l = rc.left, t = rc.top, r = rc.right, b = rc.bottom;
  // Frame and bevel a logical pixel wide each, inside one another.
  const int k = dc.ScaledPen(1);
  CPen oldPen = dc.SelectPen(CPen(PS_SOLID, k, PALETTERGB(0, 0, 0)));
  CBrush oldBrush = dc.SelectBrush(CBrush(m_bUnlit ? PALETTERGB(192, 192, 192) : PALETTERGB(255, 255, 0)));
  dc.Rectangle(l, t, r, b);
  dc.SelectPen(CPen(PS_SOLID, k, PALETTERGB(128, 128, 128)));
  // The bevel lies k inside the frame: with r = 40 and k = 1 its right side is at x = 38. Pressed,
  // the shadow is at the left and top; raised, it is at the right and bottom, and an unlit face
  // also gets white at the left and top.
  if (m_bPressed) {
    dc.MoveTo(l + k, b - 2 * k);
    dc.LineTo(l + k, t + k);
    dc.LineTo(r - 2 * k, t + k);
  } else {
    dc.MoveTo(r - 2 * k, t + 2 * k);
    dc.LineTo(r - 2 * k, b - 2 * k);
    dc.LineTo(l + k, b - 2 * k);
    if (m_bUnlit) {
      dc.SelectPen(CPen(PS_SOLID, k, PALETTERGB(255, 255, 255)));
      dc.MoveTo(l + k, b - 2 * k);
      dc.LineTo(l + k, t + k);
      dc.LineTo(r - 2 * k, t + k);
    }
  }
  dc.SelectPen(oldPen);
  dc.SelectBrush(oldBrush);
}

void CIBtnCtl::OnSize(int cx, int cy) {
  // Sizes under 10 logical pixels are ignored, and the last accepted surface stays.
  if (cx < 10 * PixelRatio() || cy < 10 * PixelRatio()) return;
  // DrawFace takes its pen width from this scale, so it is set before drawing.
  m_surface.m_dc.SetScale(PixelRatio());
  m_surface.Create(cx, cy, m_pPalette);
  m_nWidth = cx;
  m_nHeight = cy;
  m_rcButton = CRect(0, 0, cx, cy);
  DrawFace();
  Invalidate(false);
}

void CIBtnCtl::OnPanelPalette(CAppPalette* pPalette) {
  m_pPalette = pPalette;
  m_surface.Create(m_nWidth, m_nHeight, m_pPalette);
  DrawFace();
  Invalidate(false);
}

void CIBtnCtl::OnPaint(CPaintTarget& dc) { m_surface.Blit(dc); }

bool CIBtnCtl::OnEraseBackground(CPaintTarget&) { return true; }

void CIBtnCtl::OnLButtonDown(CPoint pt) {
  if (!m_rcButton.PtInRect(pt)) return;
  m_bTracking = true;
  m_bPressed = true;
  if (m_pSite) m_pSite->SetCapture();
  DrawFace();
  Invalidate(false);
  UpdateWindow();
}

void CIBtnCtl::OnMouseMove(CPoint pt) {
  if (!m_bTracking) return;
  bool bIn = m_rcButton.PtInRect(pt);
  // Redraws only when the pointer crosses the button's edge.
  if (bIn == m_bPressed) return;
  m_bPressed = bIn;
  DrawFace();
  Invalidate(false);
  UpdateWindow();
}

void CIBtnCtl::OnLButtonUp(CPoint pt) {
  if (!m_bTracking) return;
  m_bTracking = false;
  if (m_pSite) m_pSite->ReleaseCapture();
  bool bClick = m_rcButton.PtInRect(pt);
  m_bPressed = false;
  DrawFace();
  Invalidate(false);
  UpdateWindow();
  // Sent last and only for a release inside, so the panel's handler finds the button already up
  // and redrawn.
  if (bClick && m_pParentClient) m_pParentClient->OnCommand(m_nCtrlID, BN_CLICKED);
}
