// The model side of a module's panel frame: the frame window is the host's
// (CPanelWindow), the panel dialog is a CDialogModel built from the module's
// template. Notifications of the panel's controls arrive here as virtual
// calls, so every module handles its own controls.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/DialogModel.h"
#include "framework/Host.h"
#include "framework/PanelClient.h"

class CAppPalette;

class CDlgPanelFrame : public CPanelClient {
 public:
  CDlgPanelFrame();
  ~CDlgPanelFrame() override;
  CDlgPanelFrame(const CDlgPanelFrame&) = delete;
  CDlgPanelFrame& operator=(const CDlgPanelFrame&) = delete;

  // The panel's buttons with ids IDOK and IDCANCEL.
  virtual void OnPanelOK();
  virtual void OnPanelCancel();

  // A frame showing the panel dialog, which is built from pDialog and
  // handed the palette. FALSE (and no window) when it cannot be made.
  bool Create(const std::string& strCaption, const CRect& rc, int nIconID, const CDialogTemplate& dialog,
              CAppPalette* pPalette);
  // A frame without a panel dialog (display modules), resizable or not.
  bool Create(const std::string& strCaption, bool bResizable, const CRect& rc, int nIconID, CAppPalette* pPalette);
  // An extra dialog bar on a frame made without a panel dialog; its model, or
  // null on failure. The palette is handed to its controls.
  CDialogModel* CreatePanelBar(const CDialogTemplate& dialog, bool bBottom, CAppPalette* pPalette);
  // The same along the frame's left edge.
  CDialogModel* CreateSidePanel(const CDialogTemplate& dialog, CAppPalette* pPalette);
  // Destroys the frame and its dialogs (the action stays).
  void DestroyPanelWindow();

  bool HasWindow() const { return m_pWnd != nullptr; }
  CPanelWindow* GetPanelWindow() const { return m_pWnd.get(); }
  // The panel dialog (or the first panel bar); null without one.
  CDialogModel* GetPanel() const;
  const std::vector<std::unique_ptr<CDialogModel>>& GetPanelBars() const { return m_bars; }
  int GetDialogID() const { return m_nDialogID; }
  CAppPalette* GetPalette() const { return m_pPalette; }

  // The size a frame opens at when the rectangle it is given has none (a
  // document may store such a rectangle); {0, 0}: as given.
  void SetDefaultPanelSize(CSize sz) { m_szDefaultPanel = sz; }
  // rc, or rc's top left with the default size when rc has no size.
  CRect SizedPanelRect(const CRect& rc) const;

  // Makes the frame the active MDI child.
  void ActivatePanel();
  void SetWindowText(const std::string& str);
  std::string GetWindowText() const;

  // Panel utilities; they act on the panel dialog's controls.
  void SetRadio(int nFirstID, int nLastID, int nSelectedID);
  void SetItemDouble(int nID, const char* pszFormat, double dValue);
  double GetItemDouble(int nID) const;
  void SetItemPrintf(int nID, const char* pszFormat, ...) __attribute__((format(printf, 3, 4)));

  // CPanelClient: IDOK / IDCANCEL to the virtual handlers.
  void OnCommand(int nID, int nCode) override;

 protected:
  CAppPalette* m_pPalette = nullptr;
  int m_nDialogID = 0;

 private:
  std::vector<std::unique_ptr<CDialogModel>> m_bars;
  std::unique_ptr<CPanelWindow> m_pWnd;
  CSize m_szDefaultPanel{0, 0};
};

// The leading decimal number of a text (white space skipped first), or 0.0.
double ParseLeadingDouble(const std::string& str);
