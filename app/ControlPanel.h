// The control panel of a document, without its widgets: the two lists, Insert,
// Delete, Description, the run state with its scheduler step, the button
// enabling and the observer through which modules ask for a repaint. The Qt
// view (qt/ControlDlg) shows it; tests drive it directly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/AvailableProcesses.h"
#include "engine/ActionList.h"
#include "engine/RunState.h"
#include "framework/DialogTemplate.h"

class CControlPanel;

// Control ids of dialog 101.
enum : int {
  IDD_CONTROL = 101,
  IDC_PROCESS_LIST = 103,
  IDC_AVAILABLE_LIST = 104,
  IDC_INSERT = 105,
  IDC_DELETE = 106,
  IDC_RUN = 107,
  IDC_STOP = 119,
  IDC_PAUSE = 120,
  IDC_DESCRIPTION = 110,
};

// Control commands of the menu and the tool bar.
enum : int { ID_CONTROL_RUN = 32768, ID_CONTROL_PAUSE = 32769, ID_CONTROL_STOP = 32770 };

extern const CDialogTemplate kControlDialog;

// What the panel needs of its document.
class CControlDocument {
 public:
  virtual ~CControlDocument() = default;
  virtual CActionList& GetProcessList() = 0;
  virtual void SetModifiedFlag(bool bModified = true) = 0;
  // Every view of the document refills its Process List (CControlPanel::OnUpdate).
  virtual void UpdateAllViews() = 0;
};

// The view's widgets.
class CControlSite {
 public:
  virtual ~CControlSite() = default;
  // The number or order of entries of a list changed.
  virtual void OnListsChanged() {}
  // A list's selection changed from the model side.
  virtual void OnSelectionChanged() {}
  // The button states changed (and with them the Control commands).
  virtual void OnControlsChanged() {}
  // Repaint the whole view with erasing (changed titles).
  virtual void InvalidateView() {}
  // Lay out the frame around the view and fit it to the form.
  virtual void FitFrame() {}
  // A panel that Insert just opened may be moved where the user can see it
  // beside the list (it opened at its default rectangle).
  virtual void PlaceNewPanel(CPanelWindow&) {}
};

// The application's side of the idle steps: it drives the one control view
// most recently given its initial update.
class CControlViewHolder {
 public:
  virtual ~CControlViewHolder() = default;
  // The driven view's run changed: it may want idle calls now (a run began
  // or resumed) or no more (paused, ended).
  virtual void WakeIdle() {}
  // One idle call: TRUE when another is wanted at once.
  bool OnIdle();
  // The step of that call moved something; if not, the caller may wait for
  // the next event before the next call.
  bool LastStepMoved() const;

  CControlPanel* m_pControlView = nullptr;
};

class CControlObserver : public CActionObserver {
 public:
  explicit CControlObserver(CControlPanel* pView) : m_pView(pView) {}
  void OnActionChange(int32_t nHint) override;

 private:
  CControlPanel* m_pView;
};

// Enabled states of the panel's buttons; the Control commands follow the
// run state's own rules (CRunState::CanRun ...).
struct CControlEnable {
  bool bRun = true;
  bool bPause = false;
  bool bStop = false;
  bool bInsert = false;
  bool bDelete = false;
  bool operator==(const CControlEnable&) const = default;
};

class CControlPanel : public CRunListener {
 public:
  // Prototypes of every available class (the default), or of the given ones.
  CControlPanel(CControlDocument* pDoc, CControlViewHolder* pHolder);
  CControlPanel(CControlDocument* pDoc, CControlViewHolder* pHolder, const std::vector<CAvailableProcess>& classes);
  ~CControlPanel() override;
  CControlPanel(const CControlPanel&) = delete;
  CControlPanel& operator=(const CControlPanel&) = delete;

  void SetSite(CControlSite* pSite) { m_pSite = pSite; }
  CControlDocument* GetDocument() const { return m_pDoc; }

  // Framework events.
  void OnInitialUpdate();
  void OnUpdate();

  // The lists. Selections are 0-based, -1 for none.
  int32_t GetProcessCount() const;
  int32_t GetAvailableCount() const { return m_listAvailable.GetCount(); }
  CAction* GetProcessAt(int32_t i) const;
  CAction* GetAvailableAt(int32_t i) const;
  std::string GetProcessText(int32_t i) const;    // "%d. %s" with the title
  std::string GetAvailableText(int32_t i) const;  // the name
  int32_t GetProcessSel() const { return m_nProcessSel; }
  int32_t GetAvailableSel() const { return m_nAvailableSel; }
  // The user selected an entry.
  void SelectProcess(int32_t i);
  void SelectAvailable(int32_t i);

  // Buttons and commands.
  void Insert();
  void Delete();
  // Moves a Process List entry so that it ends at nTo (drag and drop,
  // Alt+Up/Alt+Down). Not while running, never the End, never past an End.
  bool CanMoveProcess(int32_t nFrom, int32_t nTo) const;
  bool MoveProcess(int32_t nFrom, int32_t nTo);
  void Description();
  void Run();
  void Pause();
  void Stop();
  // A command of the panel (button id) or of the menu (ID_CONTROL_*).
  bool OnCommand(int nID);
  bool IsCommandEnabled(int nID) const;

  void UpdateControls();
  const CControlEnable& GetEnable() const { return m_enable; }

  CRunState& GetRunState() { return m_run; }
  const CRunState& GetRunState() const { return m_run; }
  bool IdleStep() { return m_run.IdleStep(0); }
  bool LastStepMoved() const { return m_run.LastStepMoved(); }
  bool WantsSteps() const { return m_run.WantsSteps(); }

  CActionObserver* GetObserver() { return &m_observer; }
  void Invalidate();

  // CRunListener
  void OnRunStateChanged() override;
  void OnSelectEntry(int32_t nIndex) override;

 private:
  void TakeIdleSteps();
  void FillAvailable();
  void FillProcessList();
  void SetProcessSel(int32_t i);

  CControlDocument* m_pDoc;
  CControlViewHolder* m_pHolder;
  CControlSite* m_pSite = nullptr;
  std::vector<CActionFactory> m_factories;
  CActionList m_listAvailable;
  CControlObserver m_observer;
  CRunState m_run;
  CControlEnable m_enable;
  int32_t m_nProcessSel = -1;
  int32_t m_nAvailableSel = -1;
};
