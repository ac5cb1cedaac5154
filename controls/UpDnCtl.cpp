/*
 * Keeps a list of items separated by bars, shows the selected one and steps through the list with
 * two buttons. The display and the buttons are painted into one surface, which OnPaint copies to
 * the window. A mouse press captures the mouse and tracks one button; a release over it goes
 * through OnButtonClicked to SetIndex, which picks the text, redraws and tells the panel. SetList
 * only stores the items, so a SetIndex call must follow before the text and the buttons match the
 * new list.
 */
#include "controls/UpDnCtl.h"

#include <algorithm>
#include <cstring>

#include "controls/ControlUtil.h"
#include "framework/PanelClient.h"

CUpDnCtl::CUpDnCtl() {
  m_buttons[0].nID = kFirstButtonID;
  m_buttons[0].strCaption = "Up";
  m_buttons[1].nID = kSecondButtonID;
  m_buttons[1].strCaption = "Dn";
}

CUpDnCtl::~CUpDnCtl() = default;

void CUpDnCtl::SetButtonText(const std::string& strFirst, const std::string& strSecond) {
  m_buttons[0].strCaption = strFirst;
  m_buttons[1].strCaption = strSecond;
  Redraw(false);
}

void CUpDnCtl::SetList(const std::string& strItems) {
  m_strList = strItems;
  // The number of bars is the index of the last item: "1|2|5" gives 2. An empty list counts as one
  // empty item, index 0.
  m_nLastIndex = static_cast<int>(std::count(m_strList.begin(), m_strList.end(), '|'));
}

// Reports every successful selection, also one made by program or one that repeats the current
// index. A panel that calls this from its own handler for the same control would therefore
// recurse.
void CUpDnCtl::SetIndex(int nIndex) {
  // Set before the lookup, so an index without an item still changes the buttons, while text and
  // index stay and nothing is reported.
  m_buttons[0].bEnabled = nIndex > 0;
  m_buttons[1].bEnabled = nIndex != m_nLastIndex;
  // Item nIndex starts after nIndex bars.
  size_t nStart = 0;
  bool bFound = nIndex >= 0;
  // For "1|2|5" and index 2 the start moves from 0 to 2 to 4, and the text is "5".
  for (int i = 0; bFound && i < nIndex; ++i) {
    size_t nBar = m_strList.find('|', nStart);
    if (nBar == std::string::npos)
      bFound = false;
    else
      nStart = nBar + 1;
  }
  if (!bFound) {
    DrawButtons();
    Invalidate(false);
    return;
  }
  size_t nEnd = m_strList.find('|', nStart);
  m_strText = m_strList.substr(nStart, nEnd == std::string::npos ? std::string::npos : nEnd - nStart);
  m_nIndex = nIndex;
  Redraw(true);
  // Comes last, so the handler already sees the new index and text.
  if (m_pParentClient) m_pParentClient->OnCommand(m_nCtrlID, kUpDnSelChange);
}

bool CUpDnCtl::SetWindowText(const std::string& str) {
  m_strText = str;
  Redraw(true);
  return true;
}

int CUpDnCtl::GetWindowText(char* pBuf, int nMax) const {
  if (!pBuf || nMax <= 0) return 0;
  // Leaves room for the terminator: "100" with nMax 3 copies "10" and returns 2.
  int n = std::min(static_cast<int>(m_strText.size()), nMax - 1);
  std::memcpy(pBuf, m_strText.data(), static_cast<size_t>(n));
  pBuf[n] = '\0';
  return n;
}

// Stops at both ends, also when the call does not come from a mouse click; other ids are ignored.
void CUpDnCtl::OnButtonClicked(int nButtonID) {
  if (nButtonID == kFirstButtonID) {
    if (m_nIndex > 0) SetIndex(m_nIndex - 1);
  } else if (nButtonID == kSecondButtonID) {
    if (m_nIndex != m_nLastIndex) SetIndex(m_nIndex + 1);
  }
}

// With bNow the paint happens before the call returns; otherwise it waits for the next paint
// message.
void CUpDnCtl::Redraw(bool bNow) {
  DrawDisplay();
  DrawButtons();
  Invalidate(false);
  if (bNow) UpdateWindow();
}

// Fills the upper half of the surface. Pens, brush, font and text settings are put back at the end
// because DrawButtons uses the same drawing context.
void CUpDnCtl::DrawDisplay() {
  if (m_surface.GetWidth() <= 0 || m_surface.GetHeight() <= 0) return;
  CSurfaceDC& dc = m_surface.m_dc;
  CRect rc(0, 0, m_nWidth, m_nHeight / 2);
  // Frame and bevel a logical pixel wide each, inside one another.
  const int k = dc.ScaledPen(1);
  CPen oldPen = dc.SelectPen(CPen(PS_SOLID, k, PALETTERGB(0, 0, 0)));
  CBrush oldBrush = dc.SelectBrush(CBrush(PALETTERGB(192, 192, 192)));
  dc.Rectangle(rc);
  // Dark lines at the top and left and light ones at the bottom and right make the field look
  // sunken.
  dc.SelectPen(CPen(PS_SOLID, k, PALETTERGB(128, 128, 128)));
  dc.MoveTo(rc.left + k, rc.bottom - 2 * k);
  dc.LineTo(rc.left + k, rc.top + k);
  dc.LineTo(rc.right - k, rc.top + k);
  dc.SelectPen(CPen(PS_SOLID, k, PALETTERGB(255, 255, 255)));
  dc.MoveTo(rc.left + 2 * k, rc.bottom - 2 * k);
  dc.LineTo(rc.right - 2 * k, rc.bottom - 2 * k);
  dc.LineTo(rc.right - 2 * k, rc.top + k);
  CRect rcText(rc.left + dc.Scaled(3), rc.top + dc.Scaled(2), rc.right - dc.Scaled(3), rc.bottom - 2 * k);
  int nOldMode = dc.SetBkMode(TRANSPARENT);
  EStockFont eOldFont = dc.SelectFont(EStockFont::AnsiFixed);
  COLORREF crOld = dc.SetTextColor(RGB(0, 0, 0));
  dc.TextOut(rcText.left, rcText.top, m_strText);
  dc.SetTextColor(crOld);
  dc.SelectFont(eOldFont);
  dc.SetBkMode(nOldMode);
  dc.SelectPen(oldPen);
  dc.SelectBrush(oldBrush);
}

void CUpDnCtl::DrawButtons() {
  if (m_surface.GetWidth() <= 0 || m_surface.GetHeight() <= 0) return;
  CSurfaceDC& dc = m_surface.m_dc;
  const int k = dc.ScaledPen(1);
  CPen oldPen = dc.SelectPen(CPen());
  EStockFont eOldFont = dc.SelectFont(EStockFont::DialogFont);
  int nOldMode = dc.SetBkMode(TRANSPARENT);
  for (const CButton& b : m_buttons) {
    const CRect& rc = b.rc;
    // The rectangles are empty until the first accepted OnSize.
    if (rc.Width() <= 0 || rc.Height() <= 0) continue;
    // A plain push button: grey face, black frame, bevel raised or pushed in.
    dc.FillSolidRect(rc, PALETTERGB(192, 192, 192));
    dc.SelectPen(CPen(PS_SOLID, k, PALETTERGB(0, 0, 0)));
    // An empty brush keeps the frame from painting over the face just filled.
    CBrush oldBrush = dc.SelectBrush(CBrush::Null());
    dc.Rectangle(rc);
    dc.SelectBrush(oldBrush);
    // Raised is white at the top left and dark at the bottom right. Pressed puts the dark edge at
    // the top left and gives the other edge the face colour, so it vanishes.
    COLORREF crLight = b.bPressed ? PALETTERGB(128, 128, 128) : PALETTERGB(255, 255, 255);
    COLORREF crDark = b.bPressed ? PALETTERGB(192, 192, 192) : PALETTERGB(128, 128, 128);
    dc.SelectPen(CPen(PS_SOLID, k, crLight));
    dc.MoveTo(rc.left + k, rc.bottom - 2 * k);
    dc.LineTo(rc.left + k, rc.top + k);
    dc.LineTo(rc.right - k, rc.top + k);
    dc.SelectPen(CPen(PS_SOLID, k, crDark));
    dc.MoveTo(rc.left + k, rc.bottom - 2 * k);
    dc.LineTo(rc.right - 2 * k, rc.bottom - 2 * k);
    dc.LineTo(rc.right - 2 * k, rc.top);
    CRect rcText = rc;
    // The caption moves one logical pixel down and right together with the pressed face.
    if (b.bPressed) {
      rcText.left += k;
      rcText.top += k;
      rcText.right += k;
      rcText.bottom += k;
    }
    if (b.bEnabled) {
      dc.SetTextColor(RGB(0, 0, 0));
      dc.DrawText(b.strCaption, rcText, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    } else {
      // Disabled captions are etched: white under grey.
      CRect rcShadow(rcText.left + k, rcText.top + k, rcText.right + k, rcText.bottom + k);
      dc.SetTextColor(RGB(255, 255, 255));
      dc.DrawText(b.strCaption, rcShadow, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      dc.SetTextColor(RGB(128, 128, 128));
      dc.DrawText(b.strCaption, rcText, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
  }
  dc.SetTextColor(RGB(0, 0, 0));
  dc.SetBkMode(nOldMode);
  dc.SelectFont(eOldFont);
  dc.SelectPen(oldPen);
}

// A size under ten logical pixels is ignored and the former surface and layout stay. The button
// rectangles must be set before DrawButtons reads them.
void CUpDnCtl::OnSize(int cx, int cy) {
  if (cx < 10 * PixelRatio() || cy < 10 * PixelRatio()) return;
  m_surface.m_dc.SetScale(PixelRatio());
  m_surface.Create(cx, cy, m_pPalette);
  m_nWidth = cx;
  m_nHeight = cy;
  // An odd pixel goes to the buttons: height 41 gives a display of 20 and buttons of 21 rows.
  int y = cy / 2, h = cy - cy / 2;
  m_buttons[0].rc = CRect(0, y, cx / 2, y + h);
  m_buttons[1].rc = CRect(cx / 2, y, cx, y + h);
  DrawDisplay();
  DrawButtons();
  Invalidate(true);
}

void CUpDnCtl::OnPanelPalette(CAppPalette* pPalette) {
  m_pPalette = pPalette;
  // The colour table is part of the surface, so a new palette needs a new surface. Create clears
  // it, hence both halves are drawn again.
  m_surface.Create(m_nWidth, m_nHeight, m_pPalette);
  DrawDisplay();
  DrawButtons();
  Invalidate(true);
}

void CUpDnCtl::OnPaint(CPaintTarget& dc) { m_surface.Blit(dc); }

bool CUpDnCtl::OnEraseBackground(CPaintTarget&) { return true; }

void CUpDnCtl::OnLButtonDown(CPoint pt) {
  for (int i = 0; i < 2; ++i) {
    CButton& b = m_buttons[i];
    if (b.bEnabled && b.rc.PtInRect(pt)) {
      // Remembers the button for the whole press; capture brings the move and release messages
      // even from outside the window.
      m_nTracking = i;
      b.bPressed = true;
      if (m_pSite) m_pSite->SetCapture();
      DrawButtons();
      Invalidate(false);
      UpdateWindow();
      return;
    }
  }
}

void CUpDnCtl::OnMouseMove(CPoint pt) {
  if (m_nTracking < 0) return;
  CButton& b = m_buttons[m_nTracking];
  bool bIn = b.rc.PtInRect(pt);
  // Redraws only when the pointer crosses the button's edge: it pops up outside and goes down
  // again inside.
  if (bIn != b.bPressed) {
    b.bPressed = bIn;
    DrawButtons();
    Invalidate(false);
    UpdateWindow();
  }
}

void CUpDnCtl::OnLButtonUp(CPoint pt) {
  if (m_nTracking < 0) return;
  CButton& b = m_buttons[m_nTracking];
  // Ends the tracking before the capture is released, so a move that arrives from then on is
  // ignored.
  m_nTracking = -1;
  if (m_pSite) m_pSite->ReleaseCapture();
  bool bClick = b.rc.PtInRect(pt) && b.bEnabled;
  b.bPressed = false;
  DrawButtons();
  Invalidate(false);
  UpdateWindow();
  // Runs last, when the button is already drawn raised, because the selection calls into the
  // panel.
  if (bClick) OnButtonClicked(b.nID);
}
