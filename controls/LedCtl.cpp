/*
 * Draws a round lamp in the current colour over a copy of the parent's pixels. The background and
 * the finished picture are separate surfaces, so Compose can change the colour without asking the
 * parent again. New surfaces start with the plain face colour, until OnPaint manages to capture
 * the parent.
 */
#include "controls/LedCtl.h"

#include <algorithm>

#include "controls/ControlUtil.h"

CLedCtl::CLedCtl() = default;
CLedCtl::~CLedCtl() = default;

void CLedCtl::SetColour(COLORREF cr) {
  // Modules set their lamp after every record: only a change is drawn.
  if (cr == m_crColour && m_bComposed) return;
  m_crColour = cr;
  Compose();
  Invalidate(false);
  UpdateWindow();
}

void CLedCtl::RebuildSurfaces() {
  m_display.m_dc.SetScale(PixelRatio());
  m_display.Create(m_nWidth, m_nHeight, m_pPalette);
  m_background.Create(m_nWidth, m_nHeight, m_pPalette);
  m_background.Fill(m_background.m_dc.MapColor(kPanelFaceColour));
  m_bBackgroundCaptured = false;
  m_bComposed = false;
  m_ptCenter = {m_nWidth / 2, m_nHeight / 2};
  // A 20 by 20 control gets centre 10,10 and radius 11, so the ellipse's box runs from -1 to 22,
  // slightly beyond the surface.
  m_nRadius = std::min(m_nWidth / 2, m_nHeight / 2) + 1;
}

void CLedCtl::Compose() {
  int w = m_display.GetWidth(), h = m_display.GetHeight();
  if (w <= 0 || h <= 0) return;
  // Copying the background first removes the previous lamp.
  m_background.CopyRegion(&m_display, 0, 0, w, h, 0, 0, kCopyAllPixels);
  CSurfaceDC& dc = m_display.m_dc;
  CPen oldPen = dc.SelectPen(CPen(PS_SOLID, dc.ScaledPen(1), PALETTERGB(0, 0, 0)));
  CBrush oldBrush = dc.SelectBrush(CBrush(m_crColour));
  dc.Ellipse(m_ptCenter.x - m_nRadius, m_ptCenter.y - m_nRadius, m_ptCenter.x + m_nRadius + 1,
             m_ptCenter.y + m_nRadius + 1);
  dc.SelectPen(oldPen);
  dc.SelectBrush(oldBrush);
  m_bComposed = true;
}

void CLedCtl::OnSize(int cx, int cy) {
  if (cx < 10 * PixelRatio() || cy < 10 * PixelRatio()) return;
  m_nWidth = cx;
  m_nHeight = cy;
  RebuildSurfaces();
  Compose();
  Invalidate(false);
}

void CLedCtl::OnPanelPalette(CAppPalette* pPalette) {
  m_pPalette = pPalette;
  // The new surfaces are not composed here; clearing the capture flag makes the next OnPaint do
  // it.
  RebuildSurfaces();
}

bool CLedCtl::OnEraseBackground(CPaintTarget&) { return true; }

void CLedCtl::OnPaint(CPaintTarget& dc) {
  if (!m_bBackgroundCaptured) {
    // Without the parent's pixels the face colour stands in; try again next time.
    m_bBackgroundCaptured = CaptureParentBackground(m_pSite, m_background);
    Compose();
  }
  m_display.Blit(dc);
}
