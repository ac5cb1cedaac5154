/*
 * Drives CRunState through hand-made lists of fake actions and checks which calls it makes, in
 * which order, and what is left in the queues. The usual path is Run, which starts the actions one
 * after another, then repeated IdleStep calls, each a pass of Process along the list or, when an
 * input queue is too long, a call to that one action. Stop and a refusing Process merely ask for
 * the end; a later IdleStep calls the Stop methods and returns false. The fakes write to a shared
 * log, which tests clear after Run so that they compare the calls that follow. The later tests
 * check LastStepMoved, by which a caller decides whether it may wait between steps.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "engine/ActionEnd.h"
#include "engine/ActionList.h"
#include "engine/RunState.h"
#include "framework/HeadlessHost.h"

namespace {

// A pass-through action that writes what happens to it into a shared log.
class CLogAction : public CAction {
 public:
  CLogAction(std::vector<std::string>* pLog, std::string strTag) : m_pLog(pLog), m_strTag(std::move(strTag)) {}
  // The logged step number counts from 1 while Process logs a position counted from 0, so the
  // first action gives "a.Start(1,noin)" and later "a.Process(0)".
  bool Start(int32_t nStep, bool bHasInput) override {
    CAction::Start(nStep, bHasInput);
    m_pLog->push_back(m_strTag + ".Start(" + std::to_string(nStep) + "," + (bHasInput ? "in" : "noin") + ")");
    // The refusal comes after the log entry, so a refused start still shows in the log.
    return m_bAcceptStart;
  }
  // New records go out first, then input is handled, and the result is returned last. An action
  // set to refuse has therefore already delivered its records for this call.
  bool Process(int32_t nPos, int32_t nReserved) override {
    m_pLog->push_back(m_strTag + ".Process(" + std::to_string(nPos) + ")");
    for (int i = 0; i < m_nEmit; ++i) {
      CDspRecordRef ref;
      ref.NewRecord();
      // Numbering runs on from call to call and starts at 0.
      ref->m_nSequence = m_nNextSeq++;
      PutOutput(ref);
    }
    if (m_bConsume) {
      // Takes one record per call, to make a queue build up.
      CDspRecordRef ref;
      // With several records waiting, the queue shrinks by exactly one per call; with none
      // waiting, nothing is put out.
      if (GetInput(ref)) PutOutput(ref);
    } else {
      CAction::Process(nPos, nReserved);
    }
    return m_bProcessOK;
  }
  void Stop() override { m_pLog->push_back(m_strTag + ".Stop"); }

  // Points to a log the test holds, which has to outlive the action.
  std::vector<std::string>* m_pLog;
  std::string m_strTag;
  bool m_bAcceptStart = true;
  bool m_bProcessOK = true;
  bool m_bConsume = false;
  int m_nEmit = 0;
  int m_nNextSeq = 0;
};

// Keeps the selections in the order they are reported, so tests can compare the whole sequence and
// not just the last one.
class CRecordingListener : public CRunListener {
 public:
  void OnRunStateChanged() override { ++m_nChanges; }
  void OnSelectEntry(int32_t n) override { m_selections.push_back(n); }
  int m_nChanges = 0;
  std::vector<int32_t> m_selections;
};

class SchedulerTest : public ::testing::Test {
 protected:
  // Returns the raw pointer so that a test can change the action's flags or fill its queues while
  // it is in the list, even in the middle of a run.
  CLogAction* Add(const std::string& strTag) {
    auto* p = new CLogAction(&m_log, strTag);
    m_list.AddTail(p);
    return p;
  }
  void AddEnd() { m_list.AddTail(new CActionEnd); }
  void SetUp() override { m_run.SetListener(&m_listener); }

  // The order of these members matters. The log comes first and so is destroyed after the list,
  // whose actions point to it; the list precedes the run state, which is built with its address.
  std::vector<std::string> m_log;
  CActionList m_list;
  CRunState m_run{&m_list};
  CRecordingListener m_listener;
};

// Run itself accepts a list holding nothing but the End; the refusal of such a list belongs to
// RunUnlessEmpty.
TEST_F(SchedulerTest, OnlyEndRunsAndStops) {
  AddEnd();
  EXPECT_TRUE(m_run.CanRun());
  EXPECT_FALSE(m_run.CanStop());
  ASSERT_TRUE(m_run.Run());
  EXPECT_TRUE(m_run.IsRunning());
  EXPECT_FALSE(m_run.CanRun());
  EXPECT_TRUE(m_run.CanPause());
  EXPECT_TRUE(m_run.IdleStep());
  // Stop only asks. The next step does the ending and returns false, and any step after that
  // returns false as well.
  m_run.Stop();
  EXPECT_FALSE(m_run.IdleStep());
  EXPECT_FALSE(m_run.IsRunning());
  EXPECT_FALSE(m_run.IdleStep());  // stopped: nothing to do
}

TEST_F(SchedulerTest, OnePassCarriesARecordToTheEnd) {
  CLogAction* pSrc = Add("src");
  pSrc->m_nEmit = 1;
  Add("a");
  Add("b");
  AddEnd();
  ASSERT_TRUE(m_run.Run());
  // Drops the Start entries, so the comparison below covers one pass alone. The End writes no log,
  // hence three entries for four actions.
  m_log.clear();
  ASSERT_TRUE(m_run.IdleStep());
  EXPECT_EQ(m_log, (std::vector<std::string>{"src.Process(0)", "a.Process(1)", "b.Process(2)"}));
  EXPECT_EQ(m_run.m_nRecordsAtEnd, 1);
  for (CAction* p : m_list) {
    EXPECT_EQ(p->m_qIn.GetCount(), 0);
    EXPECT_EQ(p->m_qOut.GetCount(), 0);
  }
}

// The number of records put into the middle action's input before the step, and whether that step
// should then run the middle action alone.
struct BackPressureCase {
  int nQueued;
  bool bOnlyThatAction;
};

class BackPressureTest : public SchedulerTest, public ::testing::WithParamInterface<BackPressureCase> {};

TEST_P(BackPressureTest, ThresholdIsMoreThanFive) {
  Add("src");
  CLogAction* pMid = Add("mid");
  // Taking one record per call makes the count after the step predictable: 6 queued leaves 5 in
  // the input and 1 in the output.
  pMid->m_bConsume = true;
  Add("tail");
  AddEnd();
  ASSERT_TRUE(m_run.Run());
  for (int i = 0; i < GetParam().nQueued; ++i) {
    CDspRecordRef ref;
    ref.NewRecord();
    pMid->m_qIn.AddTail(ref);
  }
  m_log.clear();
  ASSERT_TRUE(m_run.IdleStep());
  if (GetParam().bOnlyThatAction) {
    EXPECT_EQ(m_log, (std::vector<std::string>{"mid.Process(1)"}));
    EXPECT_EQ(pMid->m_qIn.GetCount(), GetParam().nQueued - 1);
    // The tail is not processed in such a step, so the record that was taken stays in the output
    // queue.
    EXPECT_EQ(pMid->m_qOut.GetCount(), 1);  // waits for the next full pass
  } else {
    EXPECT_EQ(m_log, (std::vector<std::string>{"src.Process(0)", "mid.Process(1)", "tail.Process(2)"}));
  }
}

// 5 and 6 lie on either side of the limit: five waiting records still allow a full pass, six do
// not. The last argument names the cases, such as "queued6".
INSTANTIATE_TEST_SUITE_P(Queues, BackPressureTest,
                         ::testing::Values(BackPressureCase{5, false}, BackPressureCase{6, true},
                                           BackPressureCase{9, true}),
                         [](const auto& info) { return "queued" + std::to_string(info.param.nQueued); });

// The source gets no Process in any of these three steps, so it adds nothing while an action
// further down is over the limit.
TEST_F(SchedulerTest, OnlyTheFirstOverloadedActionRuns) {
  Add("src");
  CLogAction* pA = Add("a");
  CLogAction* pB = Add("b");
  // If either action emptied its queue in one call, the move from the first overloaded action to
  // the second would come too early to show the limit.
  pA->m_bConsume = pB->m_bConsume = true;
  AddEnd();
  ASSERT_TRUE(m_run.Run());
  for (CLogAction* p : {pA, pB})
    for (int i = 0; i < 7; ++i) {
      CDspRecordRef ref;
      ref.NewRecord();
      p->m_qIn.AddTail(ref);
    }
  m_log.clear();
  // a goes 7 -> 6 -> 5; only then is b, still over, the first one.
  for (int i = 0; i < 3; ++i) m_run.IdleStep();
  EXPECT_EQ(m_log, (std::vector<std::string>{"a.Process(1)", "a.Process(1)", "b.Process(2)"}));
}

// A refusal stops what had started, in end-of-run order, and leaves the
// later actions untouched; the refusing action stays selected.
TEST_F(SchedulerTest, ThirdOfFourRefusesToStartStopsTheFirstTwo) {
  // Message boxes raised while this object lives are collected in its message list, which the test
  // reads afterwards.
  CScopedHeadlessHost host;
  struct CRefuser : CLogAction {
    using CLogAction::CLogAction;
    bool Start(int32_t nStep, bool bHasInput) override {
      // Called for its log entry; its result is dropped because this action refuses in any case.
      CLogAction::Start(nStep, bHasInput);
      QuibMessageBox("refused");
      return false;
    }
  };
  CLogAction* pA = Add("a");
  Add("b");
  m_list.AddTail(new CRefuser(&m_log, "c"));
  CLogAction* pD = Add("d");
  // One record each in an action that will have started and in one that will not: the first must
  // be gone after the refusal, the second must remain.
  for (CAction* p : {static_cast<CAction*>(pA), static_cast<CAction*>(pD)}) {
    CDspRecordRef ref;
    ref.NewRecord();
    p->m_qOut.AddTail(ref);
  }
  // Index 3 is the last action. After the refusal the selection is 2, the refusing action, so this
  // earlier choice is not brought back as it is after a successful Run.
  m_run.SetSelection(3);
  EXPECT_FALSE(m_run.Run());
  // The refusing action gets no Stop, since it never started; the two before it are stopped in
  // list order, not in reverse.
  EXPECT_EQ(m_log, (std::vector<std::string>{"a.Start(1,noin)", "b.Start(2,in)", "c.Start(3,in)", "a.Stop",
                                             "b.Stop"}));
  EXPECT_EQ(pA->m_qOut.GetCount(), 0) << "SetStep(0) empties the started action";
  EXPECT_EQ(pD->m_qOut.GetCount(), 1) << "an action after the refusal is not touched";
  EXPECT_EQ(host->m_messages, (std::vector<std::string>{"refused"}));
  EXPECT_FALSE(m_run.IsRunning());
  EXPECT_FALSE(m_run.LastRunFailed()) << "a plain refusal is no failure";
  EXPECT_EQ(m_run.GetSelection(), 2);
  // One report for each action whose start was tried. The SetSelection call above is not reported
  // to the listener.
  EXPECT_EQ(m_listener.m_selections, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_FALSE(m_run.IdleStep());
}

// A module that fails returns FailRun's FALSE: the run ends as after any
// FALSE, the message is shown once and kept until the next Run.
class CFailingAction : public CLogAction {
 public:
  using CLogAction::CLogAction;
  bool Process(int32_t nPos, int32_t nReserved) override {
    CLogAction::Process(nPos, nReserved);
    // The counter is not reset between runs. It equals 2 once, on the second call, and a limit of
    // -1 is never reached because the count is always positive here.
    if (++m_nCalls == m_nFailAt) return FailRun("disk full");
    return true;
  }
  int m_nCalls = 0;
  int m_nFailAt = 2;
};

TEST_F(SchedulerTest, FailRunEndsTheRunAndIsKeptUntilTheNextRun) {
  CScopedHeadlessHost host;
  Add("a");
  auto* pFail = new CFailingAction(&m_log, "f");
  m_list.AddTail(pFail);
  AddEnd();
  ASSERT_TRUE(m_run.Run());
  EXPECT_FALSE(m_run.LastRunFailed());
  int nSteps = 0;
  while (m_run.IdleStep()) ++nSteps;
  // The first step is normal. In the second the module fails, but the step still returns true; the
  // third ends the run and returns false, so it is not counted.
  EXPECT_EQ(nSteps, 2);
  EXPECT_FALSE(m_run.IsRunning());
  EXPECT_TRUE(m_run.LastRunFailed());
  EXPECT_EQ(m_run.GetFailures(), (std::vector<std::string>{"disk full"}));
  EXPECT_EQ(host->m_messages, (std::vector<std::string>{"disk full"}));

  // Switches the failure off, so whatever the second run reports could only be left over from the
  // first.
  pFail->m_nFailAt = -1;
  ASSERT_TRUE(m_run.Run());
  EXPECT_FALSE(m_run.LastRunFailed()) << "Run forgets the last run's failure";
  m_run.IdleStep();
  m_run.Stop();
  m_run.IdleStep();
  EXPECT_FALSE(m_run.LastRunFailed());
}

// A failure outside Process (a device timer) or in Stop (the last write of a
// file) counts too; the first ends the run at the next step without Process.
TEST_F(SchedulerTest, FailRunOutsideProcessEndsTheRunAtTheNextStep) {
  CScopedHeadlessHost host;
  struct CStopFails : CLogAction {
    using CLogAction::CLogAction;
    void Stop() override {
      CLogAction::Stop();
      // Fails after the run has already been brought to its end, to show that such a failure is
      // still added to the list.
      FailRun("could not close");
    }
  };
  CLogAction* pA = Add("a");
  m_list.AddTail(new CStopFails(&m_log, "s"));
  ASSERT_TRUE(m_run.Run());
  ASSERT_TRUE(m_run.IdleStep());
  m_log.clear();
  // Called from outside any step, as a device callback would do. It returns false like any
  // FailRun, and the run stays up until the next step.
  EXPECT_FALSE(pA->FailRun("device lost"));
  EXPECT_FALSE(m_run.IdleStep());
  EXPECT_EQ(m_log, (std::vector<std::string>{"a.Stop", "s.Stop"}));
  EXPECT_FALSE(m_run.IsRunning());
  // Both failures are kept in the order they happened; the second does not replace the first.
  EXPECT_EQ(m_run.GetFailures(), (std::vector<std::string>{"device lost", "could not close"}));
}

// Run as the user starts it: a list of nothing, or of only the End, would
// run forever doing nothing and is refused with a message; a module in it is
// enough to run.
TEST_F(SchedulerTest, AnEmptyListIsRefusedAtRun) {
  CScopedHeadlessHost host;
  EXPECT_FALSE(m_run.RunUnlessEmpty());
  AddEnd();
  EXPECT_FALSE(m_run.RunUnlessEmpty());
  EXPECT_FALSE(m_run.IsRunning());
  EXPECT_TRUE(m_run.LastRunFailed());
  // The host has seen both refusals, one for the empty list and one for the list with just an End,
  // whereas the failure list below holds one entry because each attempt starts it afresh.
  EXPECT_EQ(host->m_messages, (std::vector<std::string>(2, kMsgEmptyList)));
  EXPECT_EQ(m_run.GetFailures(), (std::vector<std::string>{kMsgEmptyList}));
  m_list.Insert(new CLogAction(&m_log, "a"), m_list.GetAt(0));
  ASSERT_TRUE(m_run.RunUnlessEmpty());
  EXPECT_FALSE(m_run.LastRunFailed());
  m_run.Stop();
  m_run.IdleStep();
}

// A module that runs out of memory ends the run as a failure naming it;
// every module is still stopped, so that each finishes its files, and a
// module failing the same way at its start or stop is reported too.
TEST_F(SchedulerTest, RunningOutOfMemoryEndsTheRunWithAMessage) {
  CScopedHeadlessHost host;
  struct CGreedy : CLogAction {
    using CLogAction::CLogAction;
    bool Process(int32_t nPos, int32_t nReserved) override {
      CLogAction::Process(nPos, nReserved);
      // Thrown after the log entry, so the failing call is on record, and on the second call, so
      // the run has one good pass behind it.
      if (++m_nCalls == m_nThrowAt) throw std::bad_alloc();
      return true;
    }
    bool Start(int32_t nStep, bool bHasInput) override {
      // Thrown before the base Start, so a start that fails this way leaves no entry in the log.
      if (m_bThrowAtStart) throw std::bad_alloc();
      return CLogAction::Start(nStep, bHasInput);
    }
    void Stop() override {
      // Logged before the throw, so the log proves that Stop was called on this module even though
      // it did not complete normally.
      CLogAction::Stop();
      if (m_bThrowAtStop) throw std::bad_alloc();
    }
    int m_nCalls = 0, m_nThrowAt = 2;
    bool m_bThrowAtStart = false, m_bThrowAtStop = false;
  };
  Add("a");
  auto* pGreedy = new CGreedy(&m_log, "g");
  // The message uses this name, while the log uses the tag given to the constructor.
  pGreedy->m_strName = "Greedy";
  m_list.AddTail(pGreedy);
  Add("b");
  AddEnd();
  ASSERT_TRUE(m_run.Run());
  while (m_run.IdleStep()) {
  }
  EXPECT_FALSE(m_run.IsRunning());
  const std::string strMsg = "There is not enough memory for the module \"Greedy\" to go on; the run has ended.";
  EXPECT_EQ(m_run.GetFailures(), (std::vector<std::string>{strMsg}));
  EXPECT_EQ(host->m_messages, (std::vector<std::string>{strMsg}));
  // The three Stop calls come last in the log. The module after the one that threw is stopped too.
  const std::vector<std::string> tail(m_log.end() - 3, m_log.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"a.Stop", "g.Stop", "b.Stop"}));
  EXPECT_NE(std::find(m_log.begin(), m_log.end(), "b.Process(2)"), m_log.end()) << "the pass goes on";

  pGreedy->m_nThrowAt = -1;
  pGreedy->m_bThrowAtStop = true;
  ASSERT_TRUE(m_run.Run());
  m_log.clear();
  m_run.Stop();
  m_run.IdleStep();
  EXPECT_EQ(m_log, (std::vector<std::string>{"a.Stop", "g.Stop", "b.Stop"}));
  EXPECT_EQ(m_run.GetFailures(),
            (std::vector<std::string>{"There is not enough memory for the module \"Greedy\" to finish."}));

  // The throw in Stop is still switched on. If the module that failed to start were stopped as
  // well, a "g.Stop" entry and a second failure would show up below.
  pGreedy->m_bThrowAtStart = true;
  m_log.clear();
  EXPECT_FALSE(m_run.Run());
  EXPECT_EQ(m_log, (std::vector<std::string>{"a.Start(1,noin)", "a.Stop"}));
  EXPECT_EQ(m_run.GetFailures(),
            (std::vector<std::string>{"There is not enough memory for the module \"Greedy\" to start."}));
}

TEST_F(SchedulerTest, RunSelectsEachEntryThenTheNotedOne) {
  Add("a");
  Add("b");
  AddEnd();
  m_run.SetSelection(1);
  ASSERT_TRUE(m_run.Run());
  // The three entries, the End included, are selected as they start; then the selection noted
  // before Run, index 1, is put back.
  EXPECT_EQ(m_listener.m_selections, (std::vector<int32_t>{0, 1, 2, 1}));
  m_run.Stop();
  m_run.IdleStep();
  m_listener.m_selections.clear();
  m_run.SetSelection(-1);  // nothing selected: the first entry is noted
  ASSERT_TRUE(m_run.Run());
  EXPECT_EQ(m_listener.m_selections.back(), 0);
}

TEST_F(SchedulerTest, PauseKeepsQueuesAndRunResumesWithoutStart) {
  CLogAction* pSrc = Add("src");
  pSrc->m_nEmit = 1;
  CLogAction* pMid = Add("mid");
  pMid->m_bConsume = true;
  AddEnd();
  ASSERT_TRUE(m_run.Run());
  // With one record placed here and one more from the source, the middle action takes one in the
  // step and leaves a backlog, which the pause has to preserve.
  pMid->m_qIn.AddTail([] {
    CDspRecordRef r;
    r.NewRecord();
    return r;
  }());
  m_run.IdleStep();
  const int nQueued = pMid->m_qIn.GetCount();
  ASSERT_GT(nQueued, 0);
  m_run.Pause();
  EXPECT_TRUE(m_run.CanRun());
  EXPECT_FALSE(m_run.CanPause());
  EXPECT_TRUE(m_run.CanStop());
  m_log.clear();
  // False here does not mean the run is over: a paused run also answers false, and it makes no
  // calls.
  EXPECT_FALSE(m_run.IdleStep());
  EXPECT_TRUE(m_log.empty());
  // The same Run call resumes a paused run. The queues stay as they were and, as the log check
  // below shows, no action is started again.
  ASSERT_TRUE(m_run.Run());
  EXPECT_EQ(pMid->m_qIn.GetCount(), nQueued);
  m_run.IdleStep();
  for (const auto& s : m_log) EXPECT_EQ(s.find("Start"), std::string::npos) << s;
  EXPECT_FALSE(m_log.empty());
}

TEST_F(SchedulerTest, StopWhilePausedEndsAtTheNextStep) {
  Add("a");
  AddEnd();
  ASSERT_TRUE(m_run.Run());
  m_run.Pause();
  m_run.Stop();
  // Stop lifts the pause at once but the run still counts as running. Without that, the next step
  // would return early and the actions would never be stopped.
  EXPECT_FALSE(m_run.IsPaused());
  EXPECT_TRUE(m_run.IsRunning());
  m_log.clear();
  EXPECT_FALSE(m_run.IdleStep());
  EXPECT_FALSE(m_run.IsRunning());
  EXPECT_EQ(m_log, (std::vector<std::string>{"a.Stop"}));
}

TEST_F(SchedulerTest, FailingFirstActionLetsThePassFinishThenEndsTheRun) {
  CLogAction* a = Add("a");
  a->m_nEmit = 2;
  // The first action refuses after emitting its two records, so those after it still get their
  // turn in the same pass.
  a->m_bProcessOK = false;
  Add("b");
  Add("c");
  Add("d");
  ASSERT_TRUE(m_run.Run());
  m_log.clear();
  // True although an action has refused: the step records a stop request and leaves the ending to
  // the next one.
  EXPECT_TRUE(m_run.IdleStep());
  EXPECT_EQ(m_log, (std::vector<std::string>{"a.Process(0)", "b.Process(1)", "c.Process(2)", "d.Process(3)"}));
  EXPECT_TRUE(m_run.IsStopRequested());
  m_log.clear();
  EXPECT_FALSE(m_run.IdleStep());
  EXPECT_EQ(m_log, (std::vector<std::string>{"a.Stop", "b.Stop", "c.Stop", "d.Stop"}));
  EXPECT_FALSE(m_run.IsRunning());
  EXPECT_FALSE(m_run.IsStopRequested());
}

TEST_F(SchedulerTest, EndOfRunEmptiesEveryQueueAndStopsEachOnceInOrder) {
  CLogAction* pSrc = Add("src");
  pSrc->m_nEmit = 3;
  // The source emits three records per call and this action takes one, so input is still waiting
  // when the run is stopped.
  CLogAction* pMid = Add("mid");
  pMid->m_bConsume = true;
  Add("sink");
  AddEnd();
  ASSERT_TRUE(m_run.Run());
  for (int i = 0; i < 4; ++i) m_run.IdleStep();
  ASSERT_GT(pMid->m_qIn.GetCount(), 0);
  // Puts a record into an output queue as well, so that the emptying of both kinds of queue is
  // tested.
  pSrc->m_qOut.AddTail([] {
    CDspRecordRef r;
    r.NewRecord();
    return r;
  }());
  m_run.Stop();
  m_log.clear();
  m_run.IdleStep();
  EXPECT_EQ(m_log, (std::vector<std::string>{"src.Stop", "mid.Stop", "sink.Stop"}));
  int nStep = 1;
  for (CAction* p : m_list) {
    EXPECT_EQ(p->m_qIn.GetCount(), 0);
    EXPECT_EQ(p->m_qOut.GetCount(), 0);
    EXPECT_EQ(p->m_nStep, nStep++);  // SetStep(0) keeps the numbers
  }
  EXPECT_GE(m_listener.m_nChanges, 2);
}

// Each action sees, at its Stop, the run already over, its own queues still
// full and the queues of the actions before it already emptied.
TEST_F(SchedulerTest, EndingARunStopsThenEmptiesEachActionInTurn) {
  // Writes down at Stop whether the run still counts as running, its own input count, and that of
  // the action before it, with -1 where there is none.
  struct CStopProbe : CAction {
    CStopProbe(std::vector<std::string>* pLog, const CRunState* pRun, const CAction* pPrev, std::string strTag)
        : m_pLog(pLog), m_pRun(pRun), m_pPrev(pPrev), m_strTag(std::move(strTag)) {}
    void Stop() override {
      m_pLog->push_back(m_strTag + (m_pRun->IsRunning() ? " running" : " stopped") + " own " +
                        std::to_string(m_qIn.GetCount()) + " prev " +
                        std::to_string(m_pPrev ? m_pPrev->m_qIn.GetCount() : -1));
    }
    std::vector<std::string>* m_pLog;
    const CRunState* m_pRun;
    const CAction* m_pPrev;
    std::string m_strTag;
  };
  auto* a = new CStopProbe(&m_log, &m_run, nullptr, "a");
  auto* b = new CStopProbe(&m_log, &m_run, a, "b");
  m_list.AddTail(a);
  m_list.AddTail(b);
  ASSERT_TRUE(m_run.Run());
  for (CAction* p : {static_cast<CAction*>(a), static_cast<CAction*>(b)}) {
    CDspRecordRef ref;
    ref.NewRecord();
    p->m_qIn.AddTail(ref);
  }
  m_run.Stop();
  // Read after Stop, so the single change expected below is the one made by the ending step.
  const int nChanges = m_listener.m_nChanges;
  m_run.IdleStep();
  // Each action had one record. Emptying all queues before the first Stop would give "own 0", and
  // stopping all actions before any emptying would give "prev 1" for the second.
  EXPECT_EQ(m_log, (std::vector<std::string>{"a stopped own 1 prev -1", "b stopped own 1 prev 0"}));
  EXPECT_EQ(m_listener.m_nChanges, nChanges + 1);
}

}  // namespace

namespace {

// A module that, once the input has ended, needs a number of further steps to
// deliver what it holds.
class CFinishingAction : public CLogAction {
 public:
  using CLogAction::CLogAction;
  bool Finishing() override {
    m_pLog->push_back(m_strTag + ".Finishing");
    // Starting from 2, the calls answer true, true, false, and the count then goes below zero, so
    // further calls keep answering false.
    return m_nLeft-- > 0;
  }
  int m_nLeft = 2;
};

TEST_F(SchedulerTest, AFinishingModuleKeepsAnEndedRunGoingUntilItIsDone) {
  CLogAction* pSource = Add("a");
  auto* pTx = new CFinishingAction(&m_log, "b");
  m_list.AddTail(pTx);
  ASSERT_TRUE(m_run.Run());
  pSource->m_bProcessOK = false;  // the input ends
  m_log.clear();
  EXPECT_TRUE(m_run.IdleStep());
  EXPECT_TRUE(m_run.IdleStep());
  // In this third step Finishing answers false, yet the step still returns true. As with a
  // refusal, the Stop calls are left to a step of their own.
  EXPECT_TRUE(m_run.IdleStep());
  EXPECT_FALSE(m_run.IdleStep());
  EXPECT_FALSE(m_run.IsRunning());
  // The first action keeps getting Process while the second finishes, although it answers false
  // every time.
  std::vector<std::string> expected = {"a.Process(0)", "b.Process(1)", "b.Finishing", "a.Process(0)", "b.Process(1)",
                                       "b.Finishing", "a.Process(0)", "b.Process(1)", "b.Finishing", "a.Stop",
                                       "b.Stop"};
  EXPECT_EQ(m_log, expected);
}

// The step in which the input ends asks for the next at once; a finishing
// step that moved nothing (a player waiting for its device) lets the caller
// wait for the device instead of spinning.
TEST_F(SchedulerTest, AFinishingStepThatMovesNothingLetsTheCallerWait) {
  CLogAction* pSource = Add("a");
  m_list.AddTail(new CFinishingAction(&m_log, "b"));
  ASSERT_TRUE(m_run.Run());
  pSource->m_bProcessOK = false;
  EXPECT_TRUE(m_run.IdleStep());
  EXPECT_TRUE(m_run.LastStepMoved());
  // The return value says that the run goes on; LastStepMoved says whether to call again at once.
  // Here the first is true and the second false.
  EXPECT_TRUE(m_run.IdleStep());
  EXPECT_FALSE(m_run.LastStepMoved());
  m_run.Stop();
  EXPECT_TRUE(m_run.LastStepMoved()) << "a stop asks for the step that ends the run";
  EXPECT_FALSE(m_run.IdleStep());
  EXPECT_FALSE(m_run.IsRunning());
}

TEST_F(SchedulerTest, StopEndsARunAtOnceEvenWhileAModuleIsFinishing) {
  Add("a");
  auto* pTx = new CFinishingAction(&m_log, "b");
  // Far more steps than the test makes, so the run cannot end because the module has finished. The
  // log has no "b.Finishing": a requested stop does not even ask.
  pTx->m_nLeft = 100;
  m_list.AddTail(pTx);
  ASSERT_TRUE(m_run.Run());
  m_run.Stop();
  m_log.clear();
  EXPECT_FALSE(m_run.IdleStep());
  EXPECT_EQ(m_log, (std::vector<std::string>{"a.Stop", "b.Stop"}));
}

}  // namespace

namespace {

TEST_F(SchedulerTest, AModuleAfterAFinishingOneThatRefusesEndsTheRunAtOnce) {
  Add("a");
  auto* pTx = new CFinishingAction(&m_log, "b");
  pTx->m_nLeft = 100;
  m_list.AddTail(pTx);
  CLogAction* pSink = Add("c");
  ASSERT_TRUE(m_run.Run());
  // The position of the refusal decides. An action before the finishing one lets it deliver the
  // rest, but this one comes after it, so there is nobody to deliver to and Finishing is not
  // called.
  pSink->m_bProcessOK = false;  // refuses what b sends
  m_log.clear();
  EXPECT_TRUE(m_run.IdleStep());
  EXPECT_FALSE(m_run.IdleStep());
  EXPECT_EQ(m_log, (std::vector<std::string>{"a.Process(0)", "b.Process(1)", "c.Process(2)", "a.Stop", "b.Stop",
                                             "c.Stop"}));
}

}  // namespace

// Pacing: a step reports whether it moved anything, so that the caller may
// wait for an event after one that did not.
namespace {

// Emits script[n] records at its n-th Process (0 after the script), passes
// on what it receives, and asks for a step where bAsk[n] says so.
class CScriptedAction : public CAction {
 public:
  // The log may be null, in which case the calls are not recorded.
  CScriptedAction(std::vector<int> script, std::vector<bool> ask = {}, std::vector<std::string>* pLog = nullptr)
      : m_script(std::move(script)), m_ask(std::move(ask)), m_pLog(pLog) {}
  bool Process(int32_t nPos, int32_t) override {
    // The index of this call, from 0, selects the entry in both vectors. Either may be shorter
    // than the run: past its end nothing is emitted or asked for.
    const size_t n = m_nCalls++;
    if (m_pLog) m_pLog->push_back("P" + std::to_string(nPos) + "#" + std::to_string(n));
    for (int i = 0; i < (n < m_script.size() ? m_script[n] : 0); ++i) {
      CDspRecordRef ref;
      ref.NewRecord();
      ref->m_nSequence = m_nNextSeq++;
      PutOutput(ref);
    }
    if (m_bPass) {
      CDspRecordRef ref;
      while (GetInput(ref)) PutOutput(ref);
    }
    if (n < m_ask.size() && m_ask[n]) AskForStep();
    return true;
  }
  std::vector<int> m_script;
  std::vector<bool> m_ask;
  std::vector<std::string>* m_pLog;
  // When false, the input is left untouched, which imitates an action that is stuck.
  bool m_bPass = true;
  size_t m_nCalls = 0;
  int m_nNextSeq = 0;
};

// Collects the sequence numbers that reach it.
class CSinkAction : public CAction {
 public:
  explicit CSinkAction(std::vector<int>* pSeen) : m_pSeen(pSeen) {}
  bool Process(int32_t, int32_t) override {
    CDspRecordRef ref;
    while (GetInput(ref)) m_pSeen->push_back(ref->m_nSequence);
    return true;
  }
  std::vector<int>* m_pSeen;
};

// The length of the expected results sets the number of steps; the other two vectors may be
// shorter or empty.
struct CPacingCase {
  const char* pszName;
  std::vector<int> script;  // records the source emits per step
  std::vector<bool> ask;    // the source asks for a step
  std::vector<bool> moved;  // what each step reports
};

class PacingTest : public ::testing::TestWithParam<CPacingCase> {};

TEST_P(PacingTest, AStepReportsWhetherItMovedAnything) {
  const CPacingCase& c = GetParam();
  // Declared before the list because the sink in it keeps a pointer to this vector.
  std::vector<int> seen;
  CActionList list;
  list.AddTail(new CScriptedAction(c.script, c.ask));
  list.AddTail(new CScriptedAction({}));
  list.AddTail(new CSinkAction(&seen));
  list.AddTail(new CActionEnd);
  CRunState run(&list);
  ASSERT_TRUE(run.Run());
  for (size_t i = 0; i < c.moved.size(); ++i) {
    // The step returns true even where it moved nothing, as long as the run goes on.
    EXPECT_TRUE(run.IdleStep());
    EXPECT_EQ(run.LastStepMoved(), c.moved[i]) << c.pszName << " step " << i;
  }
  run.Stop();
  EXPECT_TRUE(run.LastStepMoved()) << "a stop asks for the step that ends the run";
  run.IdleStep();
  EXPECT_FALSE(run.IsRunning());
}

// A step counts as moving if a record passed or a step was asked for, and neither carries over:
// the last case does both in its first step and reports false in the second.
INSTANTIATE_TEST_SUITE_P(
    Steps, PacingTest,
    ::testing::Values(CPacingCase{"Idle", {}, {}, {false, false, false}},
                      CPacingCase{"Produces", {1, 0, 2, 0}, {}, {true, false, true, false}},
                      CPacingCase{"Asks", {0, 0, 0}, {false, true, false}, {false, true, false}},
                      CPacingCase{"ProducesAndAsks", {1, 0}, {true, false}, {true, false}}),
    [](const auto& info) { return std::string(info.param.pszName); });

TEST(Pacing, BackPressureStepMovesOnlyWhenTheActionTakesSomething) {
  CActionList list;
  auto* pSource = new CScriptedAction({});
  auto* pStuck = new CScriptedAction({});
  pStuck->m_bPass = false;
  list.AddTail(pSource);
  list.AddTail(pStuck);
  CRunState run(&list);
  ASSERT_TRUE(run.Run());
  // Six records are one over the limit, so both steps below call the stuck action alone.
  for (int i = 0; i < 6; ++i) {
    CDspRecordRef ref;
    ref.NewRecord();
    pStuck->m_qIn.AddTail(ref);
  }
  run.IdleStep();
  EXPECT_FALSE(run.LastStepMoved()) << "an overloaded action that takes nothing moves nothing";
  pStuck->m_bPass = true;
  run.IdleStep();
  EXPECT_TRUE(run.LastStepMoved());
  // Once it passes records on, this action empties its whole queue in a single call.
  EXPECT_EQ(pStuck->m_qIn.GetCount(), 0);
}

TEST(Pacing, AStepAskedForBetweenStepsMoves) {
  CActionList list;
  auto* p = new CScriptedAction({});
  list.AddTail(p);
  CRunState run(&list);
  ASSERT_TRUE(run.Run());
  run.IdleStep();
  EXPECT_FALSE(run.LastStepMoved());
  // A request made outside Process is kept for the next step, which reports it and clears it.
  p->AskForStep();  // from a device notice, say
  run.IdleStep();
  EXPECT_TRUE(run.LastStepMoved());
  run.IdleStep();
  EXPECT_FALSE(run.LastStepMoved()) << "a request is taken once";
}

// Waiting after the steps that moved nothing changes neither the calls nor
// what reaches the end: a driver with pacing and one without see the same.
TEST(Pacing, WaitingChangesNeitherCallsNorOutputs) {
  const std::vector<int> script = {2, 0, 0, 1, 7, 0, 3, 0, 0, 0, 1, 9, 0};
  auto drive = [&](bool bPaced, int& nWaits) {
    // Both vectors are declared before the list, so they outlive the actions that point to them.
    std::vector<std::string> log;
    std::vector<int> seen;
    CActionList list;
    list.AddTail(new CScriptedAction(script, {}, &log));
    list.AddTail(new CScriptedAction({}, {}, &log));
    list.AddTail(new CSinkAction(&seen));
    CRunState run(&list);
    // An ASSERT would not compile here, because it returns without a value and this lambda returns
    // a pair.
    EXPECT_TRUE(run.Run());
    nWaits = 0;
    // Six steps beyond the script give records held back by long queues time to reach the sink.
    for (size_t i = 0; i < script.size() + 6; ++i) {
      run.IdleStep();
      if (bPaced && !run.LastStepMoved()) {
        ++nWaits;
        log.push_back("wait");
      }
    }
    // The markers stood for the waiting. With them removed, the two logs hold nothing but Process
    // calls and can be compared directly.
    std::erase(log, std::string("wait"));
    run.Stop();
    run.IdleStep();
    return std::make_pair(log, seen);
  };
  int nPacedWaits = 0, nPlainWaits = 0;
  const auto paced = drive(true, nPacedWaits);
  const auto plain = drive(false, nPlainWaits);
  EXPECT_EQ(paced.first, plain.first);
  EXPECT_EQ(paced.second, plain.second);
  // The script adds up to 2 + 1 + 7 + 3 + 1 + 9 = 23, so no record is lost or doubled on the way.
  EXPECT_EQ(paced.second.size(), 23u);
  // Back-pressure (7 and 9 records) spreads some records over later steps, so
  // only steps with an empty chain wait.
  EXPECT_GT(nPacedWaits, 4);
  // The driver makes 13 + 6 = 19 steps, and the ones that carry records must not count as waits.
  EXPECT_LT(nPacedWaits, static_cast<int>(script.size()) + 6);
}

}  // namespace
