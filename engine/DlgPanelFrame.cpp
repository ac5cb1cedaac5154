/*
 * Builds a module's panel frame from a host window and the dialog models shown in it, and gives
 * the module helpers for reading and writing its controls. Each model is created with this object
 * as its client, so button clicks come back through OnCommand. Bars can be added only once a
 * window exists, and a model is kept only after the host has accepted it. The control helpers work
 * on the first model and do nothing, or return 0.0, when there is none.
 */
#include "engine/DlgPanelFrame.h"

#include <algorithm>
#include <cstdint>

#include <cctype>
#include <charconv>
#include <cstdarg>

#include "framework/Format.h"

CDlgPanelFrame::CDlgPanelFrame() = default;

CDlgPanelFrame::~CDlgPanelFrame() { DestroyPanelWindow(); }

void CDlgPanelFrame::OnPanelOK() {}
void CDlgPanelFrame::OnPanelCancel() {}

// The model is built before the window because the spec carries a raw pointer to it. If the host
// returns no window, the local unique_ptr frees the model and m_bars stays as it was, though the
// palette and dialog ID are already set.
bool CDlgPanelFrame::Create(const std::string& strCaption, const CRect& rc, int nIconID,
                            const CDialogTemplate& dialog, CAppPalette* pPalette) {
  m_pPalette = pPalette;
  m_nDialogID = dialog.nID;
  auto pBar = std::make_unique<CDialogModel>(dialog, this);
  CPanelWindowSpec spec;
  spec.strCaption = strCaption;
  spec.rc = SizedPanelRect(rc);
  spec.nIconID = nIconID;
  spec.bResizable = false;
  spec.pDialog = pBar.get();
  CPanelWindow* pWnd = QuibHost().CreatePanelWindow(spec, this);
  if (!pWnd) return false;
  m_bars.push_back(std::move(pBar));
  m_pWnd.reset(pWnd);
  m_bars.front()->SendPanelPalette(pPalette);
  return true;
}

bool CDlgPanelFrame::Create(const std::string& strCaption, bool bResizable, const CRect& rc, int nIconID,
                            CAppPalette* pPalette) {
  m_pPalette = pPalette;
  m_nDialogID = 0;
  CPanelWindowSpec spec;
  spec.strCaption = strCaption;
  spec.rc = SizedPanelRect(rc);
  spec.nIconID = nIconID;
  spec.bResizable = bResizable;
  CPanelWindow* pWnd = QuibHost().CreatePanelWindow(spec, this);
  if (!pWnd) return false;
  m_pWnd.reset(pWnd);
  return true;
}

// With a default of 300 x 200, the empty rectangle (10, 20, 10, 20) becomes (10, 20, 310, 220).
// One missing extent is enough to replace both.
CRect CDlgPanelFrame::SizedPanelRect(const CRect& rc) const {
  if ((rc.Width() > 0 && rc.Height() > 0) || m_szDefaultPanel.cx <= 0 || m_szDefaultPanel.cy <= 0) return rc;
  auto at = [](int32_t n, int32_t nExtent) {
    // Adding in 64 bits and capping at INT32_MAX keeps a stored position near the limit from
    // overflowing.
    return static_cast<int32_t>(std::min<int64_t>(INT32_MAX, static_cast<int64_t>(n) + nExtent));
  };
  return CRect(rc.left, rc.top, at(rc.left, m_szDefaultPanel.cx), at(rc.top, m_szDefaultPanel.cy));
}

CDialogModel* CDlgPanelFrame::CreatePanelBar(const CDialogTemplate& dialog, bool bBottom, CAppPalette* pPalette) {
  if (!m_pWnd) return nullptr;
  auto pBar = std::make_unique<CDialogModel>(dialog, this);
  if (!m_pWnd->AddPanelBar(*pBar, bBottom)) return nullptr;
  pBar->SendPanelPalette(pPalette);
  m_bars.push_back(std::move(pBar));
  // The vector owns the model through a pointer, so the address returned here stays valid when
  // later bars make the vector grow; DestroyPanelWindow ends it.
  return m_bars.back().get();
}

CDialogModel* CDlgPanelFrame::CreateSidePanel(const CDialogTemplate& dialog, CAppPalette* pPalette) {
  if (!m_pWnd) return nullptr;
  auto pBar = std::make_unique<CDialogModel>(dialog, this);
  if (!m_pWnd->AddSidePanel(*pBar)) return nullptr;
  pBar->SendPanelPalette(pPalette);
  m_bars.push_back(std::move(pBar));
  return m_bars.back().get();
}

void CDlgPanelFrame::DestroyPanelWindow() {
  // The window goes first: its widgets refer to the dialog models.
  m_pWnd.reset();
  m_bars.clear();
}

CDialogModel* CDlgPanelFrame::GetPanel() const { return m_bars.empty() ? nullptr : m_bars.front().get(); }

void CDlgPanelFrame::ActivatePanel() {
  if (m_pWnd) m_pWnd->Activate();
}

void CDlgPanelFrame::SetWindowText(const std::string& str) {
  if (m_pWnd) m_pWnd->SetCaption(str);
}

std::string CDlgPanelFrame::GetWindowText() const { return m_pWnd ? m_pWnd->GetCaption() : std::string(); }

void CDlgPanelFrame::SetRadio(int nFirstID, int nLastID, int nSelectedID) {
  CDialogModel* p = GetPanel();
  if (!p) return;
  // Both ends of the range are included, and a selected ID outside it leaves every button
  // unchecked.
  for (int id = nFirstID; id <= nLastID; ++id) p->SetCheck(id, id == nSelectedID ? BST_CHECKED : BST_UNCHECKED);
}

void CDlgPanelFrame::SetItemDouble(int nID, const char* pszFormat, double dValue) {
  if (CDialogModel* p = GetPanel()) p->SetText(nID, FormatLimited(127, pszFormat, dValue));
}

double CDlgPanelFrame::GetItemDouble(int nID) const {
  CDialogModel* p = GetPanel();
  return p ? ParseLeadingDouble(p->GetText(nID)) : 0.0;
}

void CDlgPanelFrame::SetItemPrintf(int nID, const char* pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  std::string s = FormatLimitedV(1023, pszFormat, args);
  va_end(args);
  if (CDialogModel* p = GetPanel()) p->SetText(nID, s);
}

void CDlgPanelFrame::OnCommand(int nID, int nCode) {
  if (nCode != BN_CLICKED) return;
  if (nID == IDOK)
    OnPanelOK();
  else if (nID == IDCANCEL)
    OnPanelCancel();
}

// Scans by hand to find where the number ends, then converts just that span: " +1.5e3x" gives
// 1500, and "abc" or "." gives 0.0 for lack of digits.
double ParseLeadingDouble(const std::string& str) {
  size_t i = 0, n = str.size();
  while (i < n && std::isspace(static_cast<unsigned char>(str[i]))) ++i;
  size_t start = i;
  if (i < n && (str[i] == '+' || str[i] == '-')) ++i;
  size_t digits = 0;
  while (i < n && std::isdigit(static_cast<unsigned char>(str[i]))) ++i, ++digits;
  if (i < n && str[i] == '.') {
    ++i;
    while (i < n && std::isdigit(static_cast<unsigned char>(str[i]))) ++i, ++digits;
  }
  if (digits == 0) return 0.0;
  if (i < n && (str[i] == 'e' || str[i] == 'E')) {
    // The exponent is looked at through j and accepted only if a digit follows, so "2e+" still
    // reads as 2.
    size_t j = i + 1;
    if (j < n && (str[j] == '+' || str[j] == '-')) ++j;
    if (j < n && std::isdigit(static_cast<unsigned char>(str[j]))) {
      while (j < n && std::isdigit(static_cast<unsigned char>(str[j]))) ++j;
      i = j;
    }
  }
  // from_chars takes no '+' and is independent of the locale.
  const char* b = str.data() + start;
  if (*b == '+') ++b;
  double d = 0.0;
  // On a value out of range from_chars leaves d untouched, so the result is then 0.0.
  std::from_chars(b, str.data() + i, d);
  return d;
}
