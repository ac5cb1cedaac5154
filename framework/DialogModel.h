// The live state of a dialog's controls. Module code reads and writes it; a
// host mirrors it into widgets and feeds user input back through the User*
// entry points, which notify the panel's owner as the platform would.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/DialogTemplate.h"

class CAppPalette;
class CCoreWindow;
class CPanelClient;

struct CControlState {
  const CDialogControl* pDef = nullptr;
  std::string strText;
  int nCheck = 0;
  bool bEnabled = true;
  bool bVisible = true;
  std::vector<std::string> items;  // list box and drop-down list entries
  int nCurSel = -1;
  int nScrollMin = 0;
  int nScrollMax = 100;
  int nScrollPos = 0;
  std::string strToolTip;
  std::unique_ptr<CCoreWindow> pCustom;  // custom control object, if registered
};

// What a host hears when module code changes a control.
class CDialogModelListener {
 public:
  enum EChange : unsigned { Text = 1, Check = 2, Enable = 4, Items = 8, Selection = 16, Scroll = 32, ToolTip = 64, Show = 128 };
  virtual ~CDialogModelListener() = default;
  virtual void OnControlChanged(int nID, unsigned nWhat) = 0;
};

class CDialogModel {
 public:
  CDialogModel(const CDialogTemplate& tmpl, CPanelClient* pClient);
  ~CDialogModel();
  CDialogModel(const CDialogModel&) = delete;
  CDialogModel& operator=(const CDialogModel&) = delete;

  const CDialogTemplate& Template() const { return m_tmpl; }
  CPanelClient* Client() const { return m_pClient; }
  void SetListener(CDialogModelListener* p) { m_pListener = p; }

  // Null for an id the dialog does not have.
  CControlState* Find(int nID);
  const CControlState* Find(int nID) const;
  std::vector<CControlState>& Controls() { return m_controls; }

  // Module side; ids the dialog lacks are ignored (reads give empty values).
  // Setting an edit box's text notifies EN_CHANGE, as the platform does.
  void SetText(int nID, const std::string& str);
  std::string GetText(int nID) const;
  void SetCheck(int nID, int nCheck);
  int GetCheck(int nID) const;
  void Enable(int nID, bool bEnable);
  bool IsEnabled(int nID) const;
  void Show(int nID, bool bShow);
  void SetToolTip(int nID, const std::string& str);

  void ResetContent(int nID);
  int AddString(int nID, const std::string& str);  // index of the new item, -1 if none
  int InsertString(int nID, int nIndex, const std::string& str);
  void DeleteString(int nID, int nIndex);
  int GetCount(int nID) const;
  std::string GetItemText(int nID, int nIndex) const;
  void SetCurSel(int nID, int nIndex);  // no notification, as on the platform
  int GetCurSel(int nID) const;

  void SetScrollRange(int nID, int nMin, int nMax);
  void SetScrollPos(int nID, int nPos);
  int GetScrollPos(int nID) const;

  CCoreWindow* GetCustom(int nID) const;

  // Host (or test) side: the user did something to a control.
  // A click on an automatic check box or radio button changes its check
  // state first, then BN_CLICKED is sent.
  void UserClick(int nID);
  void UserEditText(int nID, const std::string& str);  // sets text, sends EN_CHANGE
  void UserSelect(int nID, int nIndex);                // sets selection, sends *_SELCHANGE
  // A scroll bar's own scroll; the position is stored for thumb codes.
  void UserScroll(int nID, int nSBCode, int nPos);

  // Hands the palette to every custom control (sent once after building).
  void SendPanelPalette(CAppPalette* pPalette);

 private:
  void Changed(int nID, unsigned nWhat);

  CDialogTemplate m_tmpl;
  CPanelClient* m_pClient;
  CDialogModelListener* m_pListener = nullptr;
  std::vector<CControlState> m_controls;
};
