/*
 * Keeps a chosen file in two stages: a pending path that panel actions may change, and the stored
 * path that the document saves. Typing in the name box only enables Set and Cancel. OnPanelOK
 * checks the name and moves the pending path into the stored one, and RefreshPanel goes the other
 * way, dropping whatever was pending.
 */
#include "modules/audio/FileAction.h"

#include "framework/TypedPath.h"

#include "framework/Archive.h"

CFileAction::CFileAction(const char* pszTitle, const char* pszFilter, bool bSaveDialog, int nNameID, int nBrowseID)
    : m_pszTitle(pszTitle),
      m_pszFilter(pszFilter),
      m_bSaveDialog(bSaveDialog),
      m_nNameID(nNameID),
      m_nBrowseID(nBrowseID) {}

std::string CFileAction::FileTitleOf(const std::string& strPath) {
  size_t n = strPath.find_last_of('/');
  return n == std::string::npos ? strPath : strPath.substr(n + 1);
}

const char* CFileAction::GetTitle() {
  // The returned pointer leads into m_strTitle, so it holds only until the next call or the end of
  // this object.
  m_strTitle = m_pszTitle + m_strFileTitle;
  return m_strTitle.c_str();
}

void CFileAction::Serialize(CArchive& ar) {
  CAction::Serialize(ar);
  if (ar.IsStoring())
    ar << m_strPath << m_strFileTitle;
  else
    ar >> m_strPath >> m_strFileTitle;
}

void CFileAction::RefreshPanel() {
  m_strPendingPath = m_strPath;
  CDialogModel* p = GetPanel();
  if (!p) return;
  p->SetText(m_nNameID, m_strFileTitle);
  p->SetToolTip(m_nNameID, m_strPath);
  p->Enable(IDOK, false);
  p->Enable(IDCANCEL, false);
}

void CFileAction::OnPanelOK() {
  // A name typed into the box is the file the run uses, not only a label.
  if (CDialogModel* p = GetPanel()) {
    const TypedPathChoice choice =
        AcceptTypedPath(p->GetText(m_nNameID), m_strFileTitle, m_strPendingPath, GetDocumentFolder(), m_bSaveDialog);
    // A rejected name leaves the stored path, the title and the buttons as they are, so the user
    // can correct the text or cancel.
    if (!choice.strProblem.empty()) {
      Warn(choice.strProblem);
      return;
    }
    m_strPendingPath = choice.strPath;
  }
  SetStep(0);
  m_strPath = m_strPendingPath;
  if (CDialogModel* p = GetPanel()) {
    m_strFileTitle = p->GetText(m_nNameID);
    p->SetToolTip(m_nNameID, m_strPath);
    p->Enable(IDOK, false);
    p->Enable(IDCANCEL, false);
  }
  NotifyChange(1);
}

void CFileAction::OnPanelCancel() { RefreshPanel(); }

void CFileAction::OnCommand(int nID, int nCode) {
  if (nID == m_nNameID && nCode == EN_CHANGE) {
    if (CDialogModel* p = GetPanel()) {
      p->Enable(IDOK, true);
      p->Enable(IDCANCEL, true);
    }
  } else if (nID == m_nBrowseID && nCode == BN_CLICKED) {
    Browse();
  } else {
    CAction::OnCommand(nID, nCode);
  }
}

void CFileAction::Browse() {
  std::string strPath = m_strPath;
  bool bChosen = m_bSaveDialog ? QuibHost().GetSaveFileName(m_pszFilter, "", strPath)
                               : QuibHost().GetOpenFileName(m_pszFilter, "", strPath);
  if (!bChosen) return;
  // The pending path must be set before OnPanelOK runs, because the box holds only the file's last
  // part and the folder would otherwise be lost. A browsed file thus takes effect without a press
  // of Set.
  m_strPendingPath = strPath;
  if (CDialogModel* p = GetPanel()) p->SetText(m_nNameID, FileTitleOf(strPath));
  OnPanelOK();
}
