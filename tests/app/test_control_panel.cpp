/*
 * Works a CControlPanel as a user would, under a headless host, and checks what follows in the
 * document's list, the modules' panels, the enable flags and the counters kept by the test
 * doubles. The fixture builds a document holding only the End, a view on it, and the site and
 * holder that the view reports to. Document, holder and modules refer to the view by plain
 * pointers, so views are closed before the lists they show are emptied. A stop is only requested
 * by the view and completes in a later idle step, which the tests make by hand.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>

#include "app/ControlPanel.h"
#include "engine/ActionEnd.h"
#include "framework/HeadlessHost.h"

namespace {

// One button is enough: the tests look at a panel's caption, rectangle and lifetime, not at its
// controls.
const CDialogTemplate kTinyDialog = {900, "", 0, 0, 45, 20, "", 0, {{1, EControlKind::PushButton, "OK", 2, 2, 40, 14}}};

// Modules of the test: a panel, a title that can change, and a record log.
class CTestModule : public CAction {
 public:
  CTestModule() {
    m_strName = "Gain Control";
    m_strDescription = "This module removes the DC level from a signal.";
  }
  void CreatePanel() override {
    if (!CreateDialogPanel(0, kTinyDialog)) return;
    ActivatePanel();
  }
  // Falls back to the class's name while no title is set. The pointer leads into a member string,
  // so it holds only until that string changes.
  const char* GetTitle() override { return m_strTitle.empty() ? m_strName.c_str() : m_strTitle.c_str(); }
  // The start is counted before the refusal, so a refusing module shows a start as well. The base
  // class is called for its effects and its own answer is ignored; m_bRefuse alone decides.
  bool Start(int32_t nStep, bool bHasInput) override {
    CAction::Start(nStep, bHasInput);
    ++m_nStarts;
    return !m_bRefuse;
  }
  void Stop() override { ++m_nStops; }
  bool Process(int32_t nPosition, int32_t nReserved) override {
    ++m_nProcessCalls;
    return CAction::Process(nPosition, nReserved);
  }
  std::string m_strTitle;
  bool m_bRefuse = false;
  int m_nProcessCalls = 0;
  int m_nStarts = 0;
  int m_nStops = 0;
};

// Derived from CTestModule so that the cast in Module() finds objects of both classes. The
// differing name lets captions tell the two apart.
class COtherModule : public CTestModule {
 public:
  COtherModule() {
    m_strName = "AC Couple";
    m_strDescription = "This module removes the DC level from a signal.";
  }
};

// The order matters: SelectAvailable and InsertAt take an index into this list, 0 for Gain Control
// and 1 for AC Couple.
std::vector<CAvailableProcess> TestClasses() {
  return {{"CTestModule", &CreateActionOf<CTestModule>}, {"COtherModule", &CreateActionOf<COtherModule>}};
}

// A document with any number of views.
class CTestDoc : public CControlDocument {
 public:
  // Starts unmodified, so that the first test can see the view's initial update set the flag.
  CTestDoc() {
    m_list.AddTail(new CActionEnd);
    m_bModified = false;
  }
  CActionList& GetProcessList() override { return m_list; }
  void SetModifiedFlag(bool b) override { m_bModified = b; }
  // Every pointer in m_views is called, so a closed view must be taken out before the next update,
  // as CloseView does.
  void UpdateAllViews() override {
    ++m_nUpdates;
    for (CControlPanel* p : m_views) p->OnUpdate();
  }
  CActionList m_list;
  bool m_bModified = false;
  int m_nUpdates = 0;
  std::vector<CControlPanel*> m_views;
};

// Counts what the view asks of its frame; tests compare a count before and after an action.
class CTestSite : public CControlSite {
 public:
  void InvalidateView() override { ++m_nInvalidations; }
  void OnControlsChanged() override { ++m_nControlChanges; }
  void FitFrame() override { ++m_nFits; }
  int m_nInvalidations = 0;
  int m_nControlChanges = 0;
  int m_nFits = 0;
};

class CHolder : public CControlViewHolder {
 public:
  void WakeIdle() override { ++m_nWakes; }
  int m_nWakes = 0;
};

// Members are destroyed in reverse order, so host, declared first, outlives the document whose
// modules have windows in it.
struct ControlPanelFixture : ::testing::Test {
  CScopedHeadlessHost host;
  CTestDoc doc;
  CHolder holder;
  CTestSite site;
  std::unique_ptr<CControlPanel> view;

  void SetUp() override {
    host->m_bQuiet = true;
    view = MakeView();
  }
  // The view goes first because closing it still reaches the modules in the list: it stops a
  // running list and clears their observers.
  void TearDown() override {
    view.reset();
    doc.m_list.RemoveAll();
  }
  // The site is set before the initial update, which already calls it: the first test expects one
  // FitFrame from here.
  std::unique_ptr<CControlPanel> MakeView() {
    auto p = std::make_unique<CControlPanel>(&doc, &holder, TestClasses());
    p->SetSite(&site);
    doc.m_views.push_back(p.get());
    p->OnInitialUpdate();
    return p;
  }
  // Unlike a plain reset, this also takes the view out of the document, so that UpdateAllViews may
  // be called afterwards.
  void CloseView(std::unique_ptr<CControlPanel>& p) {
    std::erase(doc.m_views, p.get());
    p.reset();
  }
  // Gives nullptr for an entry that is not a test module, such as the End.
  CTestModule* Module(int i) { return dynamic_cast<CTestModule*>(doc.m_list.GetAt(i)); }
  // Inserts the available class a before Process List entry b.
  void InsertAt(int a, int b) {
    // Insert works from both selections, so they are set first. Afterwards the new entry is at
    // index b and selected.
    view->SelectAvailable(a);
    view->SelectProcess(b);
    view->Insert();
  }
};

TEST_F(ControlPanelFixture, NewDocumentShowsStopAndInsertsGainBeforeIt) {
  ASSERT_EQ(view->GetProcessCount(), 1);
  EXPECT_EQ(view->GetProcessText(0), "1. Stop");
  EXPECT_EQ(view->GetProcessSel(), 0);
  EXPECT_EQ(view->GetAvailableText(0), "Gain Control");
  EXPECT_EQ(view->GetAvailableSel(), 0);
  // The selected entry is the End, which cannot be deleted but can be inserted before.
  EXPECT_FALSE(view->GetEnable().bDelete);
  EXPECT_TRUE(view->GetEnable().bInsert);
  EXPECT_TRUE(doc.m_bModified) << "the initial update marks every document modified";
  EXPECT_EQ(holder.m_pControlView, view.get());
  EXPECT_EQ(site.m_nFits, 1);

  doc.m_bModified = false;
  view->Insert();
  ASSERT_EQ(view->GetProcessCount(), 2);
  EXPECT_EQ(view->GetProcessText(0), "1. Gain Control");
  EXPECT_EQ(view->GetProcessText(1), "2. Stop");
  EXPECT_EQ(view->GetProcessSel(), 0);
  EXPECT_TRUE(doc.m_bModified);
  // Counted from the document's construction, so this also shows that the initial update did not
  // go through UpdateAllViews.
  EXPECT_EQ(doc.m_nUpdates, 1);
  EXPECT_TRUE(view->GetEnable().bDelete);
  ASSERT_EQ(host->m_windows.size(), 1u);
  EXPECT_EQ(host->m_windows[0]->m_strCaption, "Step 1 : Gain Control");
  EXPECT_EQ(host->m_windows[0]->m_rc, CRect(50, 50, 300, 200));
  // A new object with default settings, not the prototype.
  EXPECT_NE(doc.m_list.GetAt(0), view->GetAvailableAt(0));
  // The list holds the only reference, so removing the entry frees the module and its panel with
  // it.
  EXPECT_EQ(doc.m_list.GetAt(0)->m_nRefCount, 1);
}

TEST_F(ControlPanelFixture, DeleteOfStepTwoOfFourRenumbersThePanels) {
  InsertAt(0, 0);  // 1. Gain, 2. Stop
  InsertAt(1, 1);  // 1. Gain, 2. AC, 3. Stop
  InsertAt(0, 2);  // 1. Gain, 2. AC, 3. Gain, 4. Stop
  ASSERT_EQ(view->GetProcessCount(), 4);
  EXPECT_EQ(view->GetProcessSel(), 2);
  CAction* pThird = doc.m_list.GetAt(2);
  EXPECT_EQ(pThird->GetWindowText(), "Step 3 : Gain Control");

  // With index 1 gone, the module at index 2 moves up to 1. It stays the same object with the same
  // panel, whose caption changes from step 3 to step 2.
  view->SelectProcess(1);
  view->Delete();
  ASSERT_EQ(view->GetProcessCount(), 3);
  EXPECT_EQ(doc.m_list.GetAt(1), pThird);
  EXPECT_EQ(pThird->GetWindowText(), "Step 2 : Gain Control");
  EXPECT_EQ(view->GetProcessSel(), 1) << "the entry that followed the deleted one";
  // Three modules had three panels; the End has none.
  EXPECT_EQ(host->m_windows.size(), 2u) << "the deleted module's panel closed";
  EXPECT_EQ(view->GetProcessText(2), "3. Stop");
}

TEST_F(ControlPanelFixture, MovingAnEntryRenumbersAndKeepsTheEndLast) {
  InsertAt(0, 0);  // 1. Gain, 2. Stop
  InsertAt(1, 1);  // 1. Gain, 2. AC, 3. Stop
  InsertAt(0, 2);  // 1. Gain, 2. AC, 3. Gain, 4. Stop
  // Kept as pointers, so that the checks after the move compare objects and not just names, two of
  // which are equal.
  CAction* pFirst = doc.m_list.GetAt(0);
  CAction* pEnd = doc.m_list.GetAt(3);
  struct CCase {
    int nFrom, nTo;
    bool bAllowed;
  };
  // The End never moves and nothing goes past it; an entry does not move onto itself.
  const CCase cases[] = {{0, 2, true}, {0, 3, false}, {3, 0, false}, {1, 1, false},
                         {-1, 0, false}, {0, 4, false}, {2, 0, true}};
  // Of four entries the End is at 3. So 0 -> 3 would take the End's place and 3 -> 0 would move
  // it, while -1 and 4 lie outside the list; 0 -> 2 and 2 -> 0 stay among the modules.
  for (const CCase& c : cases)
    EXPECT_EQ(view->CanMoveProcess(c.nFrom, c.nTo), c.bAllowed) << c.nFrom << " -> " << c.nTo;

  doc.m_bModified = false;
  const int nUpdates = doc.m_nUpdates;
  // The second argument is the index the entry has afterwards: Gain, AC, Gain, Stop becomes AC,
  // Gain, Gain, Stop, with the first Gain now at 2.
  ASSERT_TRUE(view->MoveProcess(0, 2));
  EXPECT_EQ(doc.m_list.GetAt(2), pFirst);
  EXPECT_EQ(doc.m_list.GetAt(3), pEnd);
  EXPECT_EQ(pFirst->GetWindowText(), "Step 3 : Gain Control");
  EXPECT_EQ(doc.m_list.GetAt(0)->GetWindowText(), "Step 1 : AC Couple");
  EXPECT_EQ(view->GetProcessSel(), 2) << "the moved entry stays selected";
  EXPECT_TRUE(doc.m_bModified);
  EXPECT_EQ(doc.m_nUpdates, nUpdates + 1);
  EXPECT_EQ(pFirst->m_nRefCount, 1);
  EXPECT_FALSE(view->MoveProcess(3, 0));
  EXPECT_EQ(doc.m_list.GetAt(3), pEnd);

  // Not while running.
  view->Run();
  ASSERT_TRUE(view->GetRunState().IsRunning());
  EXPECT_FALSE(view->CanMoveProcess(0, 1));
  // The list still counts as running until an idle step has carried out the stop, hence the loop
  // before moving is allowed again.
  view->Stop();
  while (view->GetRunState().IsRunning()) view->IdleStep();
  EXPECT_TRUE(view->CanMoveProcess(0, 1));
}

TEST_F(ControlPanelFixture, DescriptionShowsTheTextWithAnInformationIcon) {
  view->SelectAvailable(1);
  EXPECT_TRUE(view->OnCommand(IDC_DESCRIPTION));
  ASSERT_EQ(host->m_messages.size(), 1u);
  EXPECT_EQ(host->m_messages[0], "This module removes the DC level from a signal.");
  EXPECT_EQ(host->m_messageTypes[0], unsigned(MB_OK | MB_ICONINFORMATION));
}

TEST_F(ControlPanelFixture, EnablingFollowsTheRunState) {
  InsertAt(0, 0);
  // A module must be selected for Delete to be enabled; with the End selected it would be off even
  // when stopped.
  view->SelectProcess(0);
  struct Row {
    const char* what;
    CControlEnable e;
  };
  // Run, Pause and Stop are checked twice, as flags and as commands, because buttons and menu must
  // agree. The row's text tells in which state a check failed.
  auto check = [&](const Row& r) {
    const CControlEnable& e = view->GetEnable();
    EXPECT_EQ(e.bRun, r.e.bRun) << r.what;
    EXPECT_EQ(e.bPause, r.e.bPause) << r.what;
    EXPECT_EQ(e.bStop, r.e.bStop) << r.what;
    EXPECT_EQ(e.bInsert, r.e.bInsert) << r.what;
    EXPECT_EQ(e.bDelete, r.e.bDelete) << r.what;
    EXPECT_EQ(view->IsCommandEnabled(ID_CONTROL_RUN), r.e.bRun) << r.what;
    EXPECT_EQ(view->IsCommandEnabled(ID_CONTROL_PAUSE), r.e.bPause) << r.what;
    EXPECT_EQ(view->IsCommandEnabled(ID_CONTROL_STOP), r.e.bStop) << r.what;
  };
  check({"stopped", {true, false, false, true, true}});
  int nWakes = holder.m_nWakes;
  view->OnCommand(IDC_RUN);
  EXPECT_GT(holder.m_nWakes, nWakes) << "a run wakes the idle steps";
  check({"running", {false, true, true, false, false}});
  // A disabled command is refused and leaves the list alone, hence the unchanged count below.
  EXPECT_FALSE(view->OnCommand(IDC_INSERT));
  EXPECT_EQ(view->GetProcessCount(), 2);
  view->OnCommand(ID_CONTROL_PAUSE);
  check({"paused", {true, false, true, false, false}});
  // Paused is still running, but asks for no steps.
  EXPECT_FALSE(view->WantsSteps());
  view->OnCommand(ID_CONTROL_RUN);
  check({"resumed", {false, true, true, false, false}});
  EXPECT_EQ(Module(0)->m_nStarts, 1) << "resuming starts nothing";
  EXPECT_TRUE(holder.OnIdle());
  view->OnCommand(ID_CONTROL_STOP);
  check({"stopping", {false, true, true, false, false}});  // the table leaves Pause on
  // This idle step carries out the stop and, by returning false, asks for no more. Only then are
  // the modules told, once each.
  EXPECT_FALSE(holder.OnIdle());
  check({"stopped again", {true, false, false, true, true}});
  EXPECT_EQ(Module(0)->m_nStops, 1);
}

TEST_F(ControlPanelFixture, RefusedStartLeavesTheRefusingEntrySelected) {
  InsertAt(0, 0);
  InsertAt(0, 1);
  InsertAt(0, 2);  // three modules and the End
  Module(1)->m_bRefuse = true;
  // The End is selected so that the selection seen afterwards, 1, can only come from the refusal.
  // Modules start in list order, so the third is never reached.
  view->SelectProcess(3);
  view->Run();
  EXPECT_FALSE(view->GetRunState().IsRunning());
  EXPECT_EQ(view->GetProcessSel(), 1);
  EXPECT_EQ(Module(0)->m_nStarts, 1);
  EXPECT_EQ(Module(2)->m_nStarts, 0);
  Module(1)->m_bRefuse = false;
  // Selected anew because the refusal left the selection at 1. A run that starts puts back the
  // selection it found.
  view->SelectProcess(3);
  view->Run();
  EXPECT_TRUE(view->GetRunState().IsRunning());
  EXPECT_EQ(view->GetProcessSel(), 3) << "the noted selection comes back";
}

TEST_F(ControlPanelFixture, ObserverRepaintsOnHintOneOnly) {
  InsertAt(0, 0);
  CTestModule* p = Module(0);
  int n = site.m_nInvalidations;
  p->m_strTitle = "Gain Control x2";
  // Any hint but 1 must not repaint; 2 stands for the others here.
  p->NotifyChange(2);
  EXPECT_EQ(site.m_nInvalidations, n);
  p->NotifyChange(1);
  EXPECT_EQ(site.m_nInvalidations, n + 1);
  EXPECT_EQ(view->GetProcessText(0), "1. Gain Control x2");
  // The prototypes in the available list are observed too, not only the modules of the document.
  view->GetAvailableAt(0)->NotifyChange(1);
  EXPECT_EQ(site.m_nInvalidations, n + 2);
}

TEST_F(ControlPanelFixture, SecondViewClosedLeavesObserversValid) {
  InsertAt(0, 0);
  // A site of its own keeps the second view's repaints out of the counts of the first; MakeView
  // would share one site.
  CTestSite site2;
  auto view2 = std::make_unique<CControlPanel>(&doc, &holder, TestClasses());
  view2->SetSite(&site2);
  doc.m_views.push_back(view2.get());
  view2->OnInitialUpdate();
  EXPECT_EQ(holder.m_pControlView, view2.get());
  // A module has a single observer, so the view filled last takes it from the earlier one.
  EXPECT_EQ(Module(0)->GetObserver(), view2->GetObserver());

  CloseView(view2);
  EXPECT_EQ(holder.m_pControlView, nullptr) << "closing any control view stops the idle steps";
  // Closing clears the observer and does not hand it back; until the next refill the modules
  // report to nobody.
  EXPECT_EQ(Module(0)->GetObserver(), nullptr);
  Module(0)->NotifyChange(1);  // must not reach the closed view
  // The next refill points the modules at the remaining view.
  doc.UpdateAllViews();
  EXPECT_EQ(Module(0)->GetObserver(), view->GetObserver());
  int n = site.m_nInvalidations;
  Module(0)->NotifyChange(1);
  EXPECT_EQ(site.m_nInvalidations, n + 1);
}

TEST_F(ControlPanelFixture, ClosingARunningViewStopsItsModules) {
  InsertAt(0, 0);
  view->Run();
  ASSERT_TRUE(view->GetRunState().IsRunning());
  CTestModule* p = Module(0);
  // The extra reference keeps the module readable after the view is gone.
  p->AddRef();
  // The document still lists the view here, so no UpdateAllViews may follow in this test.
  view.reset();
  EXPECT_EQ(p->m_nStops, 1);
  EXPECT_EQ(holder.m_pControlView, nullptr);
  EXPECT_EQ(holder.OnIdle(), false);
  p->Release();
}

TEST_F(ControlPanelFixture, EmptyListKeepsInsertDisabled) {
  doc.m_list.RemoveAll();
  // The list was emptied without telling the view, so it is refilled by hand.
  view->OnInitialUpdate();
  EXPECT_EQ(view->GetProcessCount(), 0);
  EXPECT_EQ(view->GetProcessSel(), -1);
  EXPECT_FALSE(view->GetEnable().bInsert);
  EXPECT_FALSE(view->GetEnable().bDelete);
  // With nothing selected there is no entry to insert before, and the call does nothing.
  view->Insert();
  EXPECT_EQ(view->GetProcessCount(), 0);
  // Run refuses it, and a list of only the End too: either would run
  // forever doing nothing. A module in it runs and stops.
  view->Run();
  EXPECT_FALSE(view->GetRunState().IsRunning());
  doc.m_list.AddTail(new CActionEnd);
  doc.UpdateAllViews();
  view->Run();
  EXPECT_FALSE(view->GetRunState().IsRunning());
  // One message for the empty list and one for the list of only the End.
  EXPECT_EQ(host->m_messages, (std::vector<std::string>(2, kMsgEmptyList)));
  // A plain CAction suffices: what counts is that an entry other than the End is there.
  doc.m_list.Insert(new CAction, doc.m_list.GetAt(0));
  doc.UpdateAllViews();
  view->Run();
  EXPECT_TRUE(holder.OnIdle());
  view->Stop();
  EXPECT_FALSE(holder.OnIdle());
  EXPECT_FALSE(view->GetRunState().IsRunning());
}

TEST_F(ControlPanelFixture, DefaultClassesAreTheAvailableProcesses) {
  CControlPanel p(&doc, &holder);
  ASSERT_EQ(p.GetAvailableCount(), static_cast<int32_t>(AvailableProcesses().size()));
  // A set drops equal names, so its size matches the list's only when no two classes share one.
  std::set<std::string> names;
  for (int i = 0; i < p.GetAvailableCount(); ++i) names.insert(p.GetAvailableText(i));
  EXPECT_EQ(names.size(), AvailableProcesses().size()) << "every class has its own name";
  EXPECT_EQ(names.count("-- End --"), 0u);
}

TEST_F(ControlPanelFixture, AvailableProcessesAreListedInTheirOrderWithTheirNames) {
  // Every class that may be listed, in list order; the 21 specified ones
  // with their names, the modules added later with theirs where known.
  const std::pair<const char*, const char*> kTable[] = {
      {"CActionWaveIn", "Wave Input Device"}, {"CActionWaveFile", "Wave File"},
      {"CActionWaveSave", "Wave File Save"},  {"CActionDIBFile", "Bitmap Image File"},
      {"CActionSigGen", "Signal generator"},  {"CActionAMDet", "AM Detector"},
      {"CActionFMDet", "FM Detector"},        {"CActionFIR", "FIR Filter"},
      {"CActionSquelch", "Squelch control"},  {"CActionDCOffset", "DC offset control"},
      {"CActionGain", "Gain Control"},        {"CActionACCouple", "AC Couple"},
      {"CActionWaveView", "Oscilloscope"},    {"CActionTrigScope", nullptr},
      {"CActionSpectrumView", "Spectrum Analyser"}, {"CActionWaterfall", "Waterfall"},
      {"CActionFAX", "FAX Image Converter"},  {"CActionFAXReceiver", nullptr},
      {"CActionSSTV", "SSTV Image Converter"}, {"CActionSSTVReceiver", nullptr},
      {"CActionSSTVTransmitter", nullptr},    {"CActionImageShift", "Image Shifter"},
      {"CActionImageStretch", "Image Stretcher"}, {"CActionImageView", "Image Viewer"},
      {"CActionWavePlay", "Wave Sound Player"}, {"CActionVUMeter", "Wave VU Meter"},
  };
  // Rows of kTable that may be absent from the program's list. The other 21 of its 26 rows must be
  // there.
  const std::set<std::string> kAdded = {"CActionTrigScope", "CActionWaterfall", "CActionFAXReceiver",
                                        "CActionSSTVReceiver", "CActionSSTVTransmitter"};
  RegisterAllActionClasses();
  CControlPanel p(&doc, &holder);
  // The row reached in kTable. It only moves forward, so a class out of order runs it to the end
  // and fails the assertion. Going from CActionWaveView to CActionSpectrumView without
  // CActionTrigScope between them, j passes row 13, which is allowed, and stops at 14.
  size_t j = 0;
  int nSpecified = 0, nAcIndex = -1;
  for (int i = 0; i < p.GetAvailableCount(); ++i) {
    const char* pszClass = AvailableProcesses()[i].pszClass;
    while (j < std::size(kTable) && std::string(kTable[j].first) != pszClass) {
      EXPECT_TRUE(kAdded.count(kTable[j].first)) << kTable[j].first << " is missing";
      ++j;
    }
    ASSERT_LT(j, std::size(kTable)) << pszClass << " out of order or unknown";
    // A null name means none is specified, and a null pointer must not be compared as text.
    if (kTable[j].second) {
      EXPECT_EQ(p.GetAvailableText(i), kTable[j].second) << " i = " << i;
    }
    EXPECT_EQ(ActionClassName(p.GetAvailableAt(i)), kTable[j].first) << " i = " << i;
    nSpecified += !kAdded.count(pszClass);
    if (std::string(pszClass) == "CActionACCouple") nAcIndex = i;
    ++j;
  }
  // The loop never looks at rows after the last listed class, so a specified class missing at the
  // end shows only in this count.
  EXPECT_EQ(nSpecified, 21);
  // The Description of "AC Couple".
  p.SelectAvailable(nAcIndex);
  p.Description();
  ASSERT_EQ(host->m_messages.size(), 1u);
  EXPECT_EQ(host->m_messages[0], "This module removes the DC level from a signal.");
  EXPECT_EQ(host->m_messageTypes[0], unsigned(MB_OK | MB_ICONINFORMATION));
}

}  // namespace

namespace {
// Two documents' views share one application: the one most recently opened
// is driven, but Run or Stop in the other makes that one driven, so its run
// moves and its Stop ends it (modules told, files closed).
TEST_F(ControlPanelFixture, RunAndStopInAnOlderViewTakeTheIdleSteps) {
  InsertAt(0, 0);
  CTestDoc doc2;
  CTestSite site2;
  auto view2 = std::make_unique<CControlPanel>(&doc2, &holder, TestClasses());
  view2->SetSite(&site2);
  doc2.m_views.push_back(view2.get());
  view2->OnInitialUpdate();
  ASSERT_EQ(holder.m_pControlView, view2.get());

  // Opening the second view took the holder; Run must take it back, or the idle steps would go to
  // a view that has nothing to run.
  view->Run();
  EXPECT_EQ(holder.m_pControlView, view.get());
  EXPECT_TRUE(holder.OnIdle());
  EXPECT_GE(Module(0)->m_nProcessCalls, 1);

  holder.m_pControlView = view2.get();  // e.g. a new window of doc2 opened
  view->Stop();
  EXPECT_EQ(holder.m_pControlView, view.get());
  // The step that completes the stop; had the holder kept view2, the first view would run on and
  // its module never be told.
  holder.OnIdle();
  EXPECT_FALSE(view->GetRunState().IsRunning());
  EXPECT_EQ(Module(0)->m_nStops, 1);
  // The same order as in TearDown, which knows nothing of this document: first the view, then its
  // list.
  view2.reset();
  doc2.m_list.RemoveAll();
}
}  // namespace
