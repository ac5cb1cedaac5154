/*
 * Keeps the state of a dialog's controls and carries changes in two directions. Setters called by
 * module code store the value and tell the listener through Changed, so that a host can update its
 * widgets; the User* methods bring the user's input to the panel's client. Both sides look a
 * control up by id with Find, and an unknown id makes the call do nothing. Where state changes, it
 * is stored before anyone is told, so a handler that reads the model back sees the new value.
 */
#include "framework/DialogModel.h"

#include <algorithm>

#include "framework/CoreWindow.h"
#include "framework/CustomControls.h"
#include "framework/MessageSource.h"
#include "framework/PanelClient.h"
#include "framework/Types.h"

// The loop runs over the member copy m_tmpl, not the argument: each pDef points into that copy,
// which lives as long as the model whatever the caller does with its template. For the same reason
// m_tmpl.controls must not be resized afterwards.
CDialogModel::CDialogModel(const CDialogTemplate& tmpl, CPanelClient* pClient) : m_tmpl(tmpl), m_pClient(pClient) {
  m_controls.reserve(m_tmpl.controls.size());
  for (const auto& def : m_tmpl.controls) {
    CControlState st;
    st.pDef = &def;
    st.strText = def.strText;
    st.bEnabled = (def.nStyle & CS_DISABLED) == 0;
    st.bVisible = (def.nStyle & CS_HIDDEN) == 0;
    if (def.eKind == EControlKind::Custom) {
      st.pCustom = CreateControlOfClass(def.strClass);
      // A class nobody registered leaves pCustom null; the control still gets its entry, and
      // GetCustom returns null for it.
      if (st.pCustom) st.pCustom->SetParentClient(m_pClient, def.nID);
    }
    m_controls.push_back(std::move(st));
  }
}

// Defined here, where CCoreWindow is a complete type, because destroying the unique_ptr in each
// CControlState needs its destructor.
CDialogModel::~CDialogModel() = default;

CControlState* CDialogModel::Find(int nID) {
  // Controls nobody addresses share the id -1, so without this test a lookup of -1 would return
  // the first label. For other ids the first match wins.
  if (nID < 0) return nullptr;
  for (auto& c : m_controls)
    if (c.pDef->nID == nID) return &c;
  return nullptr;
}

// The cast lets both overloads share one search, which itself changes nothing.
const CControlState* CDialogModel::Find(int nID) const { return const_cast<CDialogModel*>(this)->Find(nID); }

void CDialogModel::Changed(int nID, unsigned nWhat) {
  if (m_pListener) m_pListener->OnControlChanged(nID, nWhat);
}

void CDialogModel::SetText(int nID, const std::string& str) {
  CControlState* c = Find(nID);
  if (!c) return;
  c->strText = str;
  Changed(nID, CDialogModelListener::Text);
  // The client's EN_CHANGE handler runs inside this call, after the listener has heard of the
  // text. A handler that sets the same box again must have a condition that ends the recursion.
  if (c->pDef->eKind == EControlKind::Edit && m_pClient) {
    CMessageSource source(m_pClient->MessageSourceName());
    m_pClient->OnCommand(nID, EN_CHANGE);
  }
}

std::string CDialogModel::GetText(int nID) const {
  const CControlState* c = Find(nID);
  return c ? c->strText : std::string();
}

void CDialogModel::SetCheck(int nID, int nCheck) {
  if (CControlState* c = Find(nID)) {
    c->nCheck = nCheck;
    Changed(nID, CDialogModelListener::Check);
  }
}

int CDialogModel::GetCheck(int nID) const {
  const CControlState* c = Find(nID);
  return c ? c->nCheck : 0;
}

void CDialogModel::Enable(int nID, bool bEnable) {
  if (CControlState* c = Find(nID)) {
    c->bEnabled = bEnable;
    Changed(nID, CDialogModelListener::Enable);
  }
}

bool CDialogModel::IsEnabled(int nID) const {
  const CControlState* c = Find(nID);
  return c && c->bEnabled;
}

void CDialogModel::Show(int nID, bool bShow) {
  if (CControlState* c = Find(nID)) {
    c->bVisible = bShow;
    Changed(nID, CDialogModelListener::Show);
  }
}

void CDialogModel::SetToolTip(int nID, const std::string& str) {
  if (CControlState* c = Find(nID)) {
    c->strToolTip = str;
    Changed(nID, CDialogModelListener::ToolTip);
  }
}

void CDialogModel::ResetContent(int nID) {
  if (CControlState* c = Find(nID)) {
    c->items.clear();
    c->nCurSel = -1;
    Changed(nID, CDialogModelListener::Items | CDialogModelListener::Selection);
  }
}

int CDialogModel::AddString(int nID, const std::string& str) {
  CControlState* c = Find(nID);
  if (!c) return -1;
  int nIndex = static_cast<int>(c->items.size());
  if (c->pDef->nStyle & CS_SORT) {
    // upper_bound puts a duplicate after its equals: adding "b" to a, b, c gives index 2. It needs
    // a list that is already in order, and std::string compares by character code, so capitals
    // come before small letters.
    auto it = std::upper_bound(c->items.begin(), c->items.end(), str);
    nIndex = static_cast<int>(it - c->items.begin());
    c->items.insert(it, str);
    // Keeps the same item selected when the new one lands at or before it: with selection 2, an
    // insert at 1 makes it 3.
    if (c->nCurSel >= nIndex) ++c->nCurSel;
  } else {
    c->items.push_back(str);
  }
  Changed(nID, CDialogModelListener::Items);
  return nIndex;
}

int CDialogModel::InsertString(int nID, int nIndex, const std::string& str) {
  CControlState* c = Find(nID);
  if (!c) return -1;
  // An index out of range means append, so -1 on a list of three inserts at 3.
  if (nIndex < 0 || nIndex > static_cast<int>(c->items.size())) nIndex = static_cast<int>(c->items.size());
  c->items.insert(c->items.begin() + nIndex, str);
  if (c->nCurSel >= nIndex) ++c->nCurSel;
  Changed(nID, CDialogModelListener::Items);
  return nIndex;
}

void CDialogModel::DeleteString(int nID, int nIndex) {
  CControlState* c = Find(nID);
  if (!c || nIndex < 0 || nIndex >= static_cast<int>(c->items.size())) return;
  c->items.erase(c->items.begin() + nIndex);
  // Deleting the selected item clears the selection; deleting one before it moves the index along
  // with its item, so selection 3 becomes 2 when item 1 goes.
  if (c->nCurSel == nIndex)
    c->nCurSel = -1;
  else if (c->nCurSel > nIndex)
    --c->nCurSel;
  Changed(nID, CDialogModelListener::Items | CDialogModelListener::Selection);
}

int CDialogModel::GetCount(int nID) const {
  const CControlState* c = Find(nID);
  return c ? static_cast<int>(c->items.size()) : 0;
}

std::string CDialogModel::GetItemText(int nID, int nIndex) const {
  const CControlState* c = Find(nID);
  if (!c || nIndex < 0 || nIndex >= static_cast<int>(c->items.size())) return std::string();
  return c->items[nIndex];
}

void CDialogModel::SetCurSel(int nID, int nIndex) {
  CControlState* c = Find(nID);
  if (!c) return;
  c->nCurSel = (nIndex >= 0 && nIndex < static_cast<int>(c->items.size())) ? nIndex : -1;
  Changed(nID, CDialogModelListener::Selection);
}

int CDialogModel::GetCurSel(int nID) const {
  const CControlState* c = Find(nID);
  return c ? c->nCurSel : -1;
}

void CDialogModel::SetScrollRange(int nID, int nMin, int nMax) {
  if (CControlState* c = Find(nID)) {
    c->nScrollMin = nMin;
    c->nScrollMax = nMax;
    // std::clamp needs its lower bound first, so min and max put a reversed range in order. A
    // position of 80 becomes 50 when the range shrinks to 0..50.
    c->nScrollPos = std::clamp(c->nScrollPos, std::min(nMin, nMax), std::max(nMin, nMax));
    Changed(nID, CDialogModelListener::Scroll);
  }
}

void CDialogModel::SetScrollPos(int nID, int nPos) {
  if (CControlState* c = Find(nID)) {
    c->nScrollPos = std::clamp(nPos, std::min(c->nScrollMin, c->nScrollMax), std::max(c->nScrollMin, c->nScrollMax));
    Changed(nID, CDialogModelListener::Scroll);
  }
}

int CDialogModel::GetScrollPos(int nID) const {
  const CControlState* c = Find(nID);
  return c ? c->nScrollPos : 0;
}

CCoreWindow* CDialogModel::GetCustom(int nID) const {
  const CControlState* c = Find(nID);
  return c ? c->pCustom.get() : nullptr;
}

void CDialogModel::UserClick(int nID) {
  CControlState* c = Find(nID);
  // A disabled control swallows the click: no state changes and the client hears nothing.
  if (!c || !c->bEnabled) return;
  switch (c->pDef->eKind) {
    case EControlKind::CheckBox:
      c->nCheck = c->nCheck == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
      Changed(nID, CDialogModelListener::Check);
      break;
    case EControlKind::Auto3State:
      // Steps through the three states in a ring: 0, 1, 2, then 0 again.
      c->nCheck = (c->nCheck + 1) % 3;
      Changed(nID, CDialogModelListener::Check);
      break;
    case EControlKind::RadioButton: {
      // Uncheck the other radio buttons of the group around this one.
      size_t me = static_cast<size_t>(c - m_controls.data());
      size_t first = me;
      // Walks back to the start of the group, which is a button with CS_GROUP or one whose
      // predecessor is no radio button. With radio buttons at 4 (CS_GROUP), 5 and 6, a click on 6
      // ends with first = 4.
      while (first > 0 && !(m_controls[first].pDef->nStyle & CS_GROUP) &&
             m_controls[first - 1].pDef->eKind == EControlKind::RadioButton)
        --first;
      for (size_t i = first; i < m_controls.size(); ++i) {
        CControlState& r = m_controls[i];
        // The first button is exempt because it may carry CS_GROUP itself; on a later button that
        // flag starts the next group.
        if (i > first && ((r.pDef->nStyle & CS_GROUP) || r.pDef->eKind != EControlKind::RadioButton)) break;
        int nNew = (i == me) ? BST_CHECKED : BST_UNCHECKED;
        // Clicking the button that is already checked therefore tells the listener nothing, though
        // the client still gets BN_CLICKED below.
        if (r.nCheck != nNew) {
          r.nCheck = nNew;
          Changed(r.pDef->nID, CDialogModelListener::Check);
        }
      }
      break;
    }
    default:
      break;
  }
  if (!m_pClient) return;
  CMessageSource source(m_pClient->MessageSourceName());
  m_pClient->OnCommand(nID, BN_CLICKED);
}

void CDialogModel::UserEditText(int nID, const std::string& str) {
  CControlState* c = Find(nID);
  if (!c) return;
  // Unlike SetText, this does not call Changed: the text came from the host's side, and only the
  // client has to learn of it.
  c->strText = str;
  if (!m_pClient) return;
  CMessageSource source(m_pClient->MessageSourceName());
  m_pClient->OnCommand(nID, EN_CHANGE);
}

void CDialogModel::UserSelect(int nID, int nIndex) {
  CControlState* c = Find(nID);
  if (!c) return;
  c->nCurSel = (nIndex >= 0 && nIndex < static_cast<int>(c->items.size())) ? nIndex : -1;
  int nCode = c->pDef->eKind == EControlKind::ComboBox ? CBN_SELCHANGE : LBN_SELCHANGE;
  if (!m_pClient) return;
  CMessageSource source(m_pClient->MessageSourceName());
  m_pClient->OnCommand(nID, nCode);
}

void CDialogModel::UserScroll(int nID, int nSBCode, int nPos) {
  CControlState* c = Find(nID);
  if (!c) return;
  if (!m_pClient) return;
  // The source object lives to the end of the function, so it is in place while the client's
  // handler runs.
  CMessageSource source(m_pClient->MessageSourceName());
  bool bVert = (c->pDef->nStyle & CS_VERT) != 0;
  if (bVert)
    m_pClient->OnVScroll(nSBCode, nPos, nID);
  else
    m_pClient->OnHScroll(nSBCode, nPos, nID);
}

void CDialogModel::SendPanelPalette(CAppPalette* pPalette) {
  for (auto& c : m_controls)
    if (c.pCustom) c.pCustom->OnPanelPalette(pPalette);
}
