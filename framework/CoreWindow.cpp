/*
 * Gives the window and panel event handlers their do-nothing defaults, so that a subclass
 * overrides just the events it needs, and passes repaint requests on to the site when one is
 * attached.
 */
#include "framework/CoreWindow.h"

#include "framework/PanelClient.h"

CCoreWindow::~CCoreWindow() = default;
void CCoreWindow::OnSize(int, int) {}
void CCoreWindow::OnPaint(CPaintTarget&) {}
bool CCoreWindow::OnEraseBackground(CPaintTarget&) { return false; }
void CCoreWindow::OnLButtonDown(CPoint) {}
void CCoreWindow::OnLButtonUp(CPoint) {}
void CCoreWindow::OnLButtonDblClk(CPoint) {}
void CCoreWindow::OnMouseMove(CPoint) {}
void CCoreWindow::OnRButtonDown(CPoint) {}
bool CCoreWindow::OnMouseWheel(CPoint, int) { return false; }
void CCoreWindow::OnMouseLeave() {}
void CCoreWindow::OnTimer(int) {}
void CCoreWindow::OnHScroll(int, int) {}
void CCoreWindow::OnVScroll(int, int) {}
void CCoreWindow::OnPanelPalette(CAppPalette*) {}
bool CCoreWindow::OnKeyDown(EKey) { return false; }

double CCoreWindow::PixelRatio() const {
  const double d = m_pSite ? m_pSite->GetPixelRatio() : 1.0;
  // A ratio out of bounds is replaced by 1, not moved to the nearest bound: 0.1 gives 1, not 0.25.
  // Testing for what is accepted makes a value that fails every comparison end at 1 as well.
  return d >= 0.25 && d <= 8.0 ? d : 1.0;  // also not-a-number
}

void CCoreWindow::Invalidate(bool bErase) {
  // The null rectangle marks the whole window; without a site the request is dropped.
  if (m_pSite) m_pSite->Invalidate(nullptr, bErase);
}

void CCoreWindow::UpdateWindow() {
  if (m_pSite) m_pSite->UpdateWindow();
}

void CPanelClient::OnCommand(int, int) {}
void CPanelClient::OnHScroll(int, int, int) {}
void CPanelClient::OnVScroll(int, int, int) {}
void CPanelClient::OnFrameMoved(const CRect&) {}
void CPanelClient::OnFrameClose() {}
bool CPanelClient::OnFrameCommand(int) { return false; }
bool CPanelClient::HasFrameCommand(int, std::string&) { return false; }
std::string CPanelClient::MessageSourceName() const { return {}; }
