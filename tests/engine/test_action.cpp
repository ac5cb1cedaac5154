/*
 * Checks what an action does by itself, with its panel and inside the list that owns it. Tests
 * that open panels put a headless host in scope first, so each frame is an object whose rectangle,
 * caption and activations can be read back. An action's reference count decides its lifetime: the
 * list or a test holds a reference, and the last Release destroys the action together with its
 * frame. Step numbers link the parts, since the list assigns them and the panel caption shows
 * them.
 */
#include <gtest/gtest.h>

#include "engine/Action.h"
#include "engine/ActionClasses.h"
#include "engine/ActionEnd.h"
#include "engine/ActionList.h"
#include "framework/Archive.h"
#include "framework/HeadlessHost.h"

namespace {

// The button's id 1 is IDOK, which is what lets UserClick(IDOK) end up in OnPanelOK.
const CDialogTemplate kTinyDialog = {
    900, "", 0, 0, 45, 56, "", 0,
    {{1, EControlKind::PushButton, "OK", 2, 2, 40, 14}, {10, EControlKind::Edit, "", 2, 20, 40, 12}}};

class CPanelAction : public CAction {
 public:
  CPanelAction() { m_strName = "Gain Control"; }
  void CreatePanel() override {
    // When no frame could be made, return before ActivatePanel, which needs a window.
    // FailedFrameLeavesNoWindow takes this path.
    if (!CreateDialogPanel(0, kTinyDialog)) return;
    ActivatePanel();
  }
  void OnPanelOK() override { ++m_nOK; }
  int m_nOK = 0;
};

class CCountingObserver : public CActionObserver {
 public:
  void OnActionChange(int32_t nHint) override { m_hints.push_back(nHint); }
  std::vector<int32_t> m_hints;
};

CDspRecordRef MakeRecord(int nSeq) {
  CDspRecordRef ref;
  ref.NewRecord();
  ref->m_nSequence = nSeq;
  return ref;
}

TEST(Action, NewActionDefaults) {
  CAction a;
  EXPECT_STREQ(a.GetName(), "Action");
  EXPECT_STREQ(a.GetTitle(), "Action");
  EXPECT_STREQ(a.GetDescription(), "Action not defined");
  EXPECT_EQ(a.m_nStep, 0);
  EXPECT_EQ(a.m_rcPanel, CRect(50, 50, 300, 200));
  EXPECT_EQ(a.m_qIn.GetCount(), 0);
  EXPECT_EQ(a.m_qOut.GetCount(), 0);
  // A new action belongs to nobody. The first holder has to call AddRef, and an action on the
  // stack can stay at 0 because its scope ends it.
  EXPECT_EQ(a.m_nRefCount, 0);
  EXPECT_FALSE(a.HasWindow());
}

TEST(Action, SetStepWithoutWindowEmptiesQueues) {
  CAction a;
  a.m_qIn.AddTail(MakeRecord(1));
  a.m_qOut.AddTail(MakeRecord(2));
  a.SetStep(3);
  EXPECT_EQ(a.m_nStep, 3);
  EXPECT_EQ(a.m_qIn.GetCount(), 0);
  EXPECT_EQ(a.m_qOut.GetCount(), 0);
  // Step 0 is not a number to take over: the action keeps 3. The end of a run relies on this to
  // empty the queues without losing the numbering.
  a.SetStep(0);
  EXPECT_EQ(a.m_nStep, 3);
}

TEST(Action, PanelCaptionFollowsStepAndFrameFollowsMoves) {
  CScopedHeadlessHost host;
  auto* p = new CPanelAction;
  // This is the only reference, so the Release at the end of the test destroys the action and its
  // frame.
  p->AddRef();
  p->m_rcPanel = CRect(10, 20, 210, 170);
  p->CreatePanel();
  ASSERT_TRUE(p->HasWindow());
  ASSERT_EQ(host->m_windows.size(), 1u);
  CHeadlessPanelWindow* w = host->m_windows[0];
  EXPECT_EQ(w->m_rc, CRect(10, 20, 210, 170));
  EXPECT_EQ(w->m_nActivations, 1);
  p->SetStep(2);
  EXPECT_EQ(w->GetCaption(), "Step 2 : Gain Control");

  // A move of the frame is written back to m_rcPanel, the rectangle that Serialize stores.
  w->MoveWindow(CRect(5, 6, 105, 86));
  EXPECT_EQ(p->m_rcPanel, CRect(5, 6, 105, 86));
  // Closing only minimizes the frame. The action keeps its window, and the click below still
  // reaches it.
  w->Close();
  EXPECT_TRUE(w->IsMinimized());
  EXPECT_TRUE(p->HasWindow());

  p->GetPanel()->UserClick(IDOK);
  EXPECT_EQ(p->m_nOK, 1);
  p->Release();
  EXPECT_TRUE(host->m_windows.empty());  // the frame went with the action
}

TEST(Action, TitleIsCutAt127Characters) {
  CScopedHeadlessHost host;
  CPanelAction a;
  // The prefix "Step 1 : " takes 9 of the 127 characters, so 118 of the 300 x's remain.
  a.m_strName = std::string(300, 'x');
  a.CreatePanel();
  a.SetStep(1);
  EXPECT_EQ(a.GetWindowText().size(), 127u);
  EXPECT_EQ(a.GetWindowText().substr(0, 9), "Step 1 : ");
}

TEST(Action, FailedFrameLeavesNoWindow) {
  CScopedHeadlessHost host;
  host->m_bFailPanels = true;
  CPanelAction a;
  a.CreatePanel();
  EXPECT_FALSE(a.HasWindow());
  EXPECT_EQ(a.GetPanel(), nullptr);
}

// An empty input queue counts as success and yields no output. With records waiting, one call
// moves them all, first in first out.
TEST(Action, BaseProcessMovesInputInOrder) {
  CAction a;
  EXPECT_TRUE(a.Process(0, 0));
  EXPECT_EQ(a.m_qOut.GetCount(), 0);
  for (int i = 0; i < 3; ++i) a.m_qIn.AddTail(MakeRecord(i));
  EXPECT_TRUE(a.Process(0, 0));
  EXPECT_EQ(a.m_qIn.GetCount(), 0);
  CDspRecordRef ref;
  for (int i = 0; i < 3; ++i) {
    a.m_qOut.RemoveHead(ref);
    EXPECT_EQ(ref->m_nSequence, i);
    // The count is 1 because only ref holds the record now: the queues gave up their references
    // when it was moved on.
    EXPECT_EQ(ref->m_nRefCount, 1);
  }
}

TEST(Action, NotifyChangeReachesObserverOnlyWhenSet) {
  CAction a;
  a.NotifyChange(1);  // no observer: nothing happens
  CCountingObserver obs;
  a.SetObserver(&obs);
  a.NotifyChange(1);
  a.NotifyChange(5);
  EXPECT_EQ(obs.m_hints, (std::vector<int32_t>{1, 5}));
}

TEST(Action, BaseBlockIsThePanelRectangle) {
  CAction a;
  a.m_rcPanel = CRect(-1, 2, 0x12345678, 4);
  CArchive out;
  a.Serialize(out);
  // The block is four 32-bit integers, left, top, right, bottom, lowest byte first and without a
  // header. So -1 gives four 0xFF bytes and 0x12345678 gives 78 56 34 12.
  const std::vector<uint8_t> expected = {0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 0x78, 0x56, 0x34, 0x12, 4, 0, 0, 0};
  EXPECT_EQ(out.Buffer(), expected);
  CArchive in(out.Buffer());
  CAction b;
  b.Serialize(in);
  EXPECT_FALSE(in.Failed());
  EXPECT_EQ(b.m_rcPanel, a.m_rcPanel);
}

// A stored rectangle needs a right edge beyond left and a bottom beyond top. Otherwise the frame
// keeps the stored corner and takes the default 250 x 150: 120, 80 leads to 370, 230. An edge past
// the integer range stays at INT32_MAX instead of wrapping to a negative value.
TEST(Action, StoredRectangleWithoutSizeOpensAtTheDefaultSize) {
  struct {
    CRect rcStored, rcFrame;
  } cases[] = {
      {{0, 0, 0, 0}, {0, 0, 250, 150}},
      {{120, 80, 120, 300}, {120, 80, 370, 230}},                      // no width
      {{120, 80, 400, 80}, {120, 80, 370, 230}},                       // no height
      {{500, 400, 100, 100}, {500, 400, 750, 550}},                    // turned inside out
      {{INT32_MAX - 5, 7, 0, 0}, {INT32_MAX - 5, 7, INT32_MAX, 157}},  // no overflow
      {{10, 20, 30, 40}, {10, 20, 30, 40}},                            // a size of its own stays
  };
  for (const auto& c : cases) {
    CScopedHeadlessHost host;
    CPanelAction a;
    a.m_rcPanel = c.rcStored;
    CArchive out;
    a.Serialize(out);
    CArchive in(out.Buffer());
    auto* b = new CPanelAction;  // default 50, 50, 300, 200: 250 x 150
    b->AddRef();
    b->Serialize(in);
    // The document keeps what it held; only the frame gets a size.
    EXPECT_EQ(b->m_rcPanel, c.rcStored);
    // Only b opens a panel, so the host must hold exactly one window. The action a serves just to
    // write the archive.
    b->CreatePanel();
    ASSERT_EQ(host->m_windows.size(), 1u);
    EXPECT_EQ(host->m_windows[0]->m_rc, c.rcFrame) << c.rcStored.left << "," << c.rcStored.top << ","
                                                   << c.rcStored.right << "," << c.rcStored.bottom;
    b->Release();
  }
}

TEST(ActionEnd, Texts) {
  CActionEnd e;
  EXPECT_STREQ(e.GetName(), "-- End --");
  EXPECT_STREQ(e.GetTitle(), "Stop");
  EXPECT_STREQ(e.GetDescription(), "The last item in the process list. Stops the process.");
  EXPECT_TRUE(e.Start(1, true));
  e.CreatePanel();
  EXPECT_FALSE(e.HasWindow());
}

TEST(ActionClasses, BaseAndEndAreKnownByName) {
  const CActionClass* pEnd = FindActionClass("CActionEnd");
  ASSERT_NE(pEnd, nullptr);
  EXPECT_EQ(pEnd->nSchema, 0u);
  // The created action comes back with no owner, so this test may delete it directly. The lookup
  // itself needs the exact name, including upper and lower case.
  CAction* p = pEnd->pfnCreate();
  EXPECT_EQ(ActionClassName(p), "CActionEnd");
  delete p;
  ASSERT_NE(FindActionClass("CAction"), nullptr);
  EXPECT_EQ(FindActionClass("CActionNope"), nullptr);
  EXPECT_EQ(FindActionClass("cactionend"), nullptr);
}

TEST(ActionList, InsertDeleteAndRenumber) {
  CScopedHeadlessHost host;
  CActionList list;
  auto* pEnd = new CActionEnd;
  list.AddTail(pEnd);
  auto* pA = new CPanelAction;
  auto* pB = new CAction;
  // The new action goes in front of the one named by the second argument, which gives pB, pA, pEnd
  // after both inserts.
  EXPECT_TRUE(list.Insert(pA, pEnd));
  EXPECT_TRUE(list.Insert(pB, nullptr));  // not in the list: at the front
  ASSERT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list.GetAt(0), pB);
  EXPECT_EQ(list.GetAt(1), pA);
  EXPECT_EQ(pA->m_nRefCount, 1);
  list.CreatePanels();
  list.Renumber();
  EXPECT_EQ(pB->m_nStep, 1);
  EXPECT_EQ(pA->m_nStep, 2);
  EXPECT_EQ(pEnd->m_nStep, 3);
  EXPECT_EQ(pA->GetWindowText(), "Step 2 : Gain Control");
  pA->AddRef();  // a second holder keeps it alive
  // Delete gives up the list's own reference and no more. The count falls from 2 to 1, and pA
  // stays usable until the Release below.
  list.Delete(pA);
  EXPECT_EQ(pA->m_nRefCount, 1);
  EXPECT_EQ(list.GetCount(), 2);
  pA->Release();
  list.RemoveAll();
  EXPECT_EQ(list.GetCount(), 0);
}

}  // namespace
