// The run state of a process list and the scheduler step. The control panel
// drives it (Run, Pause, Stop buttons and commands) and the idle timer calls
// IdleStep; it tells its listener when commands need enabling again and
// which Process List entry to select.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CAction;
class CActionList;

constexpr const char* kMsgEmptyList =
    "The process list is empty: insert an input module and at least one other module before running.";

class CRunListener {
 public:
  virtual ~CRunListener() = default;
  // The flags changed: enable the commands again ("UpdateControls").
  virtual void OnRunStateChanged();
  // Select this Process List entry (0-based).
  virtual void OnSelectEntry(int32_t nIndex);
};

class CRunState {
 public:
  explicit CRunState(CActionList* pList = nullptr) : m_pList(pList) {}

  void SetList(CActionList* pList) { m_pList = pList; }
  CActionList* GetList() const { return m_pList; }
  void SetListener(CRunListener* p) { m_pListener = p; }

  // TRUE when every action accepted the run (or a paused run resumed).
  bool Run();
  // Run as the user starts it (the Run command, quib-run): a list of no
  // module but the End would run forever doing nothing, so it is refused
  // with kMsgEmptyList.
  bool RunUnlessEmpty();
  void Pause();
  void Stop();
  // Stop with the next step, dropping what sources still hold (the view or
  // the program is closing).
  void StopNow();
  // One scheduler step; TRUE when it wants to be called again at once.
  bool IdleStep(int32_t nIdleCount = 0);
  // Whether the last step moved anything: a record entered or left a queue,
  // or a module asked for another step. After a step that moved nothing the
  // caller may wait for an event (a device buffer, a timer, user input)
  // before the next; the steps and their order stay the same.
  bool LastStepMoved() const { return m_bMoved; }


  // TRUE after a run (or a refused start) in which a module called FailRun;
  // reset by the next Run. The messages module by module, in list order.
  bool LastRunFailed() const { return !m_failures.empty(); }
  const std::vector<std::string>& GetFailures() const { return m_failures; }
  // The same, each headed by the module that failed ("Wave File (step 1): ..."),
  // as a log line or the status bar shows them.
  const std::vector<std::string>& GetFailureLines() const { return m_failureLines; }
  // FALSE when the last Run was refused (a module, or an empty list, would
  // not start): its failures then say why it did not start, not why it ended.
  bool LastRunStarted() const { return m_bLastRunStarted; }
  // Why the last Run was refused, headed by the module ("" when it started
  // or the module said nothing).
  const std::string& GetRefusalLine() const { return m_strRefusal; }

  bool IsRunning() const { return m_bRunning; }
  bool IsPaused() const { return m_bPaused; }
  bool IsStopRequested() const { return m_bStopRequested; }
  bool CanRun() const { return !m_bRunning || m_bPaused; }
  bool CanPause() const { return m_bRunning && !m_bPaused; }
  bool CanStop() const { return m_bRunning; }
  // A run that wants idle steps.
  bool WantsSteps() const { return m_bRunning && !m_bPaused; }

  // The Process List selection as the user left it (-1: none).
  int32_t GetSelection() const { return m_nSelection; }
  void SetSelection(int32_t n) { m_nSelection = n; }

  // Records put out by the last action, counted as they are released.
  int64_t m_nRecordsAtEnd = 0;

  bool m_bRunning = false;
  bool m_bPaused = false;
  bool m_bStopRequested = false;
  bool m_bStopByUser = false;  // Stop was asked for, not the end of the input
  bool m_bDrainCut = false;    // Stop was asked for again: what sources hold is dropped
  int32_t m_nLastEnded = -1;   // last action that returned FALSE in the last step

  // More records than this in an input queue make only that action run.
  static constexpr int32_t kBackPressure = 5;

 private:
  void EndRun();
  // Stops the first nStarted actions as the end of a run does.
  void StopStarted(int32_t nStarted);
  bool AnyRunFailed() const;
  // Whether the run goes on after its input ended, for modules finishing,
  // or after a stop, for sources draining what they took in.
  bool AnyFinishing();
  bool AnyDraining();
  // Process of action nIndex; an allocation failure in it ends the run.
  void ProcessAt(int32_t nIndex, CAction* p);
  // Action nIndex returned FALSE from Process.
  void Ended(int32_t nIndex);
  void CollectFailures();
  void Changed();
  // A module ran out of memory: the run ends as a failure, its files finished.
  void OutOfMemory(CAction* p);
  void Select(int32_t n);
  // Records moved on any queue plus steps asked for, so far.
  static uint64_t CountMoves();

  CActionList* m_pList = nullptr;
  CRunListener* m_pListener = nullptr;
  int32_t m_nSelection = -1;
  std::vector<std::string> m_failures;
  std::vector<std::string> m_failureLines;
  bool m_bLastRunStarted = false;
  std::string m_strRefusal;
  bool m_bInStep = false;  // a message box inside a step must not re-enter it
  bool m_bMoved = false;
  uint64_t m_nAsksSeen = 0;  // step requests taken so far
};
