// What the WAVE file source and writer share: a file chosen on the panel
// (name box with the full path as tool tip, a browse button, Set and Cancel),
// stored in the document as its path and its title.
#pragma once

#include <string>

#include "engine/Action.h"

class CFileAction : public CAction {
 public:
  // pszTitle is the Process List title before the file's name; nNameID the
  // name box, nBrowseID the button that asks for a file.
  CFileAction(const char* pszTitle, const char* pszFilter, bool bSaveDialog, int nNameID, int nBrowseID);

  void OnPanelOK() override;
  void OnPanelCancel() override;
  const char* GetTitle() override;
  void Serialize(CArchive& ar) override;
  void OnCommand(int nID, int nCode) override;

  // The last part of a path.
  static std::string FileTitleOf(const std::string& strPath);

  std::string m_strPath;
  std::string m_strFileTitle = "(none)";
  std::string m_strPendingPath;

 protected:
  // The panel shows the stored file again; Set and Cancel are disabled.
  void RefreshPanel();

 private:
  void Browse();

  const char* m_pszTitle;
  const char* m_pszFilter;
  bool m_bSaveDialog;
  int m_nNameID;
  int m_nBrowseID;
  std::string m_strTitle;
};
