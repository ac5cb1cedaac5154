/*
 * Keeps a document's process list, the prototypes of the available modules and the run state in
 * step, without drawing anything itself. Commands come in through OnCommand or the direct methods,
 * change the list or the run, and go out again as notices to the site, which may be absent. An
 * edit marks the document modified, updates all its views, restores the selection and only then
 * renumbers. The run reports back through OnRunStateChanged and OnSelectEntry, while the holder
 * supplies the idle steps that move it, for one driven view at a time.
 */
#include "app/ControlPanel.h"

#include "engine/ActionEnd.h"
#include "framework/Format.h"
#include "framework/Host.h"

namespace {
constexpr uint32_t kListStyle = CS_OWNERDRAW | CS_NOTIFY | CS_BORDER | CS_TABSTOP | CS_VERT;
}

const CDialogTemplate kControlDialog = {
    IDD_CONTROL,
    "",
    0,
    0,
    253,
    204,
    "MS Sans Serif",
    8,
    {
        {-1, EControlKind::LText, "Process List:", 4, 0, 48, 8},
        {IDC_PROCESS_LIST, EControlKind::ListBox, "", 4, 12, 120, 144, kListStyle},
        {-1, EControlKind::LText, "Available Processes:", 128, 0, 80, 8},
        {IDC_AVAILABLE_LIST, EControlKind::ListBox, "", 128, 12, 120, 144, kListStyle},
        {IDC_DELETE, EControlKind::PushButton, "Delete", 4, 164, 44, 14, CS_TABSTOP},
        {IDC_INSERT, EControlKind::PushButton, "Insert", 52, 164, 44, 14, CS_TABSTOP},
        {IDC_DESCRIPTION, EControlKind::PushButton, "Description", 128, 164, 44, 14, CS_TABSTOP},
        {IDC_RUN, EControlKind::DefPushButton, "Run", 4, 184, 28, 14, CS_TABSTOP},
        {IDC_PAUSE, EControlKind::PushButton, "Pause", 36, 184, 28, 14, CS_TABSTOP},
        {IDC_STOP, EControlKind::PushButton, "Stop", 68, 184, 28, 14, CS_TABSTOP},
    },
};

bool CControlViewHolder::OnIdle() { return m_pControlView ? m_pControlView->IdleStep() : false; }

bool CControlViewHolder::LastStepMoved() const { return m_pControlView && m_pControlView->LastStepMoved(); }

void CControlObserver::OnActionChange(int32_t nHint) {
  if (nHint == 1 && m_pView) m_pView->Invalidate();
}

CControlPanel::CControlPanel(CControlDocument* pDoc, CControlViewHolder* pHolder)
    : CControlPanel(pDoc, pHolder, AvailableProcesses()) {}

CControlPanel::CControlPanel(CControlDocument* pDoc, CControlViewHolder* pHolder,
                             const std::vector<CAvailableProcess>& classes)
    : m_pDoc(pDoc), m_pHolder(pHolder), m_observer(this) {
  // m_factories and m_listAvailable grow together, so one index fits both: Insert takes the
  // factory at the row selected among the prototypes. The prototypes are there to be shown and
  // described; a document gets a new object.
  for (const auto& c : classes) {
    m_factories.push_back(c.pfnCreate);
    m_listAvailable.AddTail(c.pfnCreate());
  }
  m_run.SetList(pDoc ? &pDoc->GetProcessList() : nullptr);
  m_run.SetListener(this);
}

CControlPanel::~CControlPanel() {
  // Cleared first, because stopping the run can call back into UpdateControls, which would
  // otherwise reach for the widgets of a view being destroyed.
  m_pSite = nullptr;
  // A run of this view ends with it, so that modules close their devices and
  // files the usual way while the document is still there.
  if (m_run.IsRunning()) {
    m_run.StopNow();
    m_run.IdleStep(0);
  }
  m_run.SetListener(nullptr);
  // No module may keep pointing at this view's observer.
  if (m_pDoc) {
    for (CAction* p : m_pDoc->GetProcessList())
      if (p->GetObserver() == &m_observer) p->SetObserver(nullptr);
  }
  for (CAction* p : m_listAvailable)
    if (p->GetObserver() == &m_observer) p->SetObserver(nullptr);
  m_listAvailable.RemoveAll();
  if (m_pHolder) m_pHolder->m_pControlView = nullptr;
}

void CControlPanel::OnInitialUpdate() {
  OnUpdate();
  if (m_pSite) m_pSite->FitFrame();
  FillAvailable();
  // OnUpdate has just left nothing selected in the process list; a new view starts on the first
  // entry of each list, or at -1 for an empty one.
  m_nAvailableSel = GetAvailableCount() > 0 ? 0 : -1;
  FillProcessList();
  SetProcessSel(GetProcessCount() > 0 ? 0 : -1);
  if (m_pSite) m_pSite->OnSelectionChanged();
  UpdateControls();
  if (m_pHolder) {
    m_pHolder->m_pControlView = this;
    m_pHolder->WakeIdle();
  }
  // From here on every document asks to be saved when it is closed.
  if (m_pDoc) m_pDoc->SetModifiedFlag(true);
  UpdateControls();
}

void CControlPanel::OnUpdate() {
  FillProcessList();
  SetProcessSel(-1);
  if (m_pSite) m_pSite->OnSelectionChanged();
  UpdateControls();
}

void CControlPanel::FillAvailable() {
  for (CAction* p : m_listAvailable) p->SetObserver(&m_observer);
  if (m_pSite) m_pSite->OnListsChanged();
}

void CControlPanel::FillProcessList() {
  if (m_pDoc)
    for (CAction* p : m_pDoc->GetProcessList()) p->SetObserver(&m_observer);
  if (m_pSite) m_pSite->OnListsChanged();
}

int32_t CControlPanel::GetProcessCount() const { return m_pDoc ? m_pDoc->GetProcessList().GetCount() : 0; }

CAction* CControlPanel::GetProcessAt(int32_t i) const {
  return i >= 0 && i < GetProcessCount() ? m_pDoc->GetProcessList().GetAt(i) : nullptr;
}

CAction* CControlPanel::GetAvailableAt(int32_t i) const {
  return i >= 0 && i < GetAvailableCount() ? m_listAvailable.GetAt(i) : nullptr;
}

std::string CControlPanel::GetProcessText(int32_t i) const {
  CAction* p = GetProcessAt(i);
  return p ? FormatLimited(255, "%d. %s", i + 1, p->GetTitle()) : std::string();
}

std::string CControlPanel::GetAvailableText(int32_t i) const {
  CAction* p = GetAvailableAt(i);
  return p ? std::string(p->GetName()) : std::string();
}

// An index outside the list becomes -1, and the run is told the result, so both hold the same
// selection. With 3 entries, 2 is kept and 3 turns into -1.
void CControlPanel::SetProcessSel(int32_t i) {
  m_nProcessSel = i >= 0 && i < GetProcessCount() ? i : -1;
  m_run.SetSelection(m_nProcessSel);
}

void CControlPanel::SelectProcess(int32_t i) {
  SetProcessSel(i);
  UpdateControls();
}

void CControlPanel::SelectAvailable(int32_t i) {
  m_nAvailableSel = i >= 0 && i < GetAvailableCount() ? i : -1;
  UpdateControls();
}

void CControlPanel::Insert() {
  // Works out the enabling afresh, so the test below cannot rest on an older selection or run
  // state. With bInsert set, both selections are valid and nothing is running, which makes the
  // index into m_factories good.
  UpdateControls();
  if (!m_enable.bInsert || !m_pDoc) return;
  CActionFactory pfn = m_factories[static_cast<size_t>(m_nAvailableSel)];
  CAction* pNew = pfn();
  CActionList& list = m_pDoc->GetProcessList();
  // Until the list accepts the object it belongs to this method, which must delete it on refusal.
  if (!list.Insert(pNew, GetProcessAt(m_nProcessSel))) {
    delete pNew;
    return;
  }
  m_pDoc->SetModifiedFlag(true);
  m_pDoc->UpdateAllViews();
  // Updating the views clears the selection through OnUpdate, so the new entry is looked up and
  // selected afterwards.
  SetProcessSel(list.Find(pNew));
  if (m_pSite) m_pSite->OnSelectionChanged();
  UpdateControls();
  list.Renumber();
  pNew->CreatePanel();
  if (CPanelWindow* pWnd = pNew->GetPanelWindow(); pWnd && m_pSite) m_pSite->PlaceNewPanel(*pWnd);
}

void CControlPanel::Delete() {
  UpdateControls();
  if (!m_enable.bDelete || !m_pDoc) return;
  const int32_t nPos = m_nProcessSel;
  CActionList& list = m_pDoc->GetProcessList();
  list.Delete(list.GetAt(nPos));
  m_pDoc->SetModifiedFlag(true);
  m_pDoc->UpdateAllViews();
  // The old position now holds the entry that followed the deleted one, which becomes the
  // selection: deleting index 1 of A, B, C selects C. If nothing followed, the selection becomes
  // -1.
  SetProcessSel(nPos);
  if (m_pSite) m_pSite->OnSelectionChanged();
  UpdateControls();
  list.Renumber();
}

bool CControlPanel::CanMoveProcess(int32_t nFrom, int32_t nTo) const {
  const int32_t n = GetProcessCount();
  if (m_run.IsRunning() || nFrom == nTo || nFrom < 0 || nFrom >= n || nTo < 0 || nTo >= n) return false;
  const CActionList& list = m_pDoc->GetProcessList();
  if (dynamic_cast<CActionEnd*>(list.GetAt(nFrom))) return false;
  // Place nTo of the list without the entry must not lie beyond its first End.
  for (int32_t i = 0, j = 0; i < n; ++i) {
    if (i == nFrom) continue;
    // j is the End's place once the moved entry is taken out. For A, B, End, moving A to 1 gives j
    // = 1 and is allowed (B, A, End); moving it to 2 would put it behind the End and is refused.
    if (dynamic_cast<CActionEnd*>(list.GetAt(i))) return nTo <= j;
    ++j;
  }
  return true;
}

bool CControlPanel::MoveProcess(int32_t nFrom, int32_t nTo) {
  if (!CanMoveProcess(nFrom, nTo)) return false;
  CActionList& list = m_pDoc->GetProcessList();
  list.Move(nFrom, nTo);
  m_pDoc->SetModifiedFlag(true);
  m_pDoc->UpdateAllViews();
  SetProcessSel(nTo);
  if (m_pSite) m_pSite->OnSelectionChanged();
  UpdateControls();
  list.Renumber();
  return true;
}

void CControlPanel::Description() {
  CAction* p = GetAvailableAt(m_nAvailableSel);
  if (p) QuibMessageBox(p->GetDescription(), MB_OK | MB_ICONINFORMATION);
}

// A run started or stopped from a view that the application does not drive
// would never move (and a Stop never end it), so that view takes the idle steps.
void CControlPanel::TakeIdleSteps() {
  if (m_pHolder) m_pHolder->m_pControlView = this;
}

void CControlPanel::Run() {
  if (!m_run.CanRun()) return;
  // Must come before the run starts: OnRunStateChanged wakes the holder only if this view is the
  // driven one.
  TakeIdleSteps();
  m_run.RunUnlessEmpty();
}

void CControlPanel::Pause() {
  if (m_run.CanPause()) m_run.Pause();
}

void CControlPanel::Stop() {
  if (!m_run.CanStop()) return;
  TakeIdleSteps();
  m_run.Stop();
}

bool CControlPanel::OnCommand(int nID) {
  // Insert and Delete are judged by the states of the last UpdateControls, the run commands by
  // asking the run directly. A true result means the command was enabled and passed on, not that
  // it changed anything.
  if (!IsCommandEnabled(nID)) return false;
  switch (nID) {
    case IDC_INSERT:
      Insert();
      return true;
    case IDC_DELETE:
      Delete();
      return true;
    case IDC_DESCRIPTION:
      Description();
      return true;
    case IDC_RUN:
    case ID_CONTROL_RUN:
      Run();
      return true;
    case IDC_PAUSE:
    case ID_CONTROL_PAUSE:
      Pause();
      return true;
    case IDC_STOP:
    case ID_CONTROL_STOP:
      Stop();
      return true;
    default:
      return false;
  }
}

bool CControlPanel::IsCommandEnabled(int nID) const {
  switch (nID) {
    case IDC_INSERT:
      return m_enable.bInsert;
    case IDC_DELETE:
      return m_enable.bDelete;
    case IDC_DESCRIPTION:
      return true;
    case IDC_RUN:
    case ID_CONTROL_RUN:
      return m_run.CanRun();
    case IDC_PAUSE:
    case ID_CONTROL_PAUSE:
      return m_run.CanPause();
    case IDC_STOP:
    case ID_CONTROL_STOP:
      return m_run.CanStop();
    default:
      return false;
  }
}

void CControlPanel::UpdateControls() {
  CControlEnable e;
  // While a run exists the lists are locked: Insert and Delete keep their false defaults. When
  // paused, Run serves to resume, so Run and Stop are on and Pause is off.
  if (m_run.IsRunning()) {
    e.bStop = true;
    e.bRun = m_run.IsPaused();
    e.bPause = !m_run.IsPaused();
  } else {
    e.bRun = true;
    CAction* p = GetProcessAt(m_nProcessSel);
    e.bDelete = p && !dynamic_cast<CActionEnd*>(p);
    e.bInsert = p && GetAvailableAt(m_nAvailableSel);
  }
  m_enable = e;
  if (m_pSite) m_pSite->OnControlsChanged();
}

void CControlPanel::Invalidate() {
  if (m_pSite) m_pSite->InvalidateView();
}

void CControlPanel::OnRunStateChanged() {
  UpdateControls();
  // Also when the run no longer wants steps (paused, ended): a waiting idle timer stops.
  if (m_pHolder && m_pHolder->m_pControlView == this) m_pHolder->WakeIdle();
}

void CControlPanel::OnSelectEntry(int32_t nIndex) {
  // Set directly instead of through SetProcessSel, since the run is the one reporting the entry
  // and needs no SetSelection in return.
  m_nProcessSel = nIndex >= 0 && nIndex < GetProcessCount() ? nIndex : -1;
  if (m_pSite) m_pSite->OnSelectionChanged();
}
