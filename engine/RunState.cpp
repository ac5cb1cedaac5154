#include "engine/RunState.h"

#include <new>

#include "engine/ActionEnd.h"
#include "engine/ActionList.h"
#include "framework/Format.h"
#include "framework/MessageSource.h"

void CRunListener::OnRunStateChanged() {}
void CRunListener::OnSelectEntry(int32_t) {}

void CRunState::Changed() {
  if (m_pListener) m_pListener->OnRunStateChanged();
}

void CRunState::Select(int32_t n) {
  m_nSelection = n;
  if (m_pListener) m_pListener->OnSelectEntry(n);
}

bool CRunState::Run() {
  if (m_bRunning && !m_bPaused) return true;
  int32_t nNoted = m_nSelection < 0 ? 0 : m_nSelection;
  if (m_bPaused) {
    m_bPaused = false;
  } else if (m_pList) {
    m_failures.clear();
    m_failureLines.clear();
    m_strRefusal.clear();
    for (CAction* p : *m_pList) {
      p->ClearRunFailures();
      p->m_strLastMessageLine.clear();
    }
    int32_t i = 1;
    for (CAction* p : *m_pList) {
      Select(i - 1);
      bool bStarted = false;
      try {
        CMessageSource source(*p);
        bStarted = p->Start(i, i > 1);
      } catch (const std::bad_alloc&) {
        p->FailRun(FormatLimited(255, "There is not enough memory for the module \"%s\" to start.", p->GetName()));
      }
      if (!bStarted) {
        // What had started is told, so no device stays open without a run.
        StopStarted(i - 1);
        CollectFailures();
        m_bLastRunStarted = false;
        m_strRefusal = !m_failureLines.empty() ? m_failureLines.back() : p->GetLastMessageLine();
        Changed();  // the refusal is shown where the run's state is
        return false;
      }
      ++i;
    }
    Select(nNoted);
  }
  m_bRunning = true;
  m_bLastRunStarted = true;
  m_bMoved = true;  // the first step follows at once
  m_nAsksSeen = CAction::GetStepAsks();
  Changed();
  return true;
}

bool CRunState::RunUnlessEmpty() {
  if (!m_bRunning && m_pList) {
    bool bAnyModule = false;
    for (CAction* p : *m_pList) bAnyModule = bAnyModule || !dynamic_cast<CActionEnd*>(p);
    if (!bAnyModule) {
      m_failures.assign(1, kMsgEmptyList);
      m_failureLines = m_failures;
      m_bLastRunStarted = false;
      m_strRefusal = kMsgEmptyList;
      QuibMessageBox(kMsgEmptyList, MB_OK | MB_ICONWARNING);
      Changed();
      return false;
    }
  }
  return Run();
}

void CRunState::OutOfMemory(CAction* p) {
  p->FailRun(FormatLimited(255, "There is not enough memory for the module \"%s\" to go on; the run has ended.",
                           p->GetName()));
  m_bStopRequested = true;
}

void CRunState::Pause() {
  m_bPaused = true;
  Changed();
}

void CRunState::Stop() {
  if (m_bStopByUser) m_bDrainCut = true;
  m_bStopRequested = true;
  m_bStopByUser = true;
  m_bPaused = false;
  m_bMoved = true;  // the step that ends the run follows at once
  Changed();
}

void CRunState::StopNow() {
  Stop();
  m_bDrainCut = true;
}

void CRunState::EndRun() {
  m_bRunning = false;
  m_bPaused = false;
  m_bStopRequested = false;
  m_bStopByUser = false;
  m_bDrainCut = false;
  Changed();
  if (!m_pList) return;
  StopStarted(m_pList->GetCount());
  CollectFailures();
}

void CRunState::StopStarted(int32_t nStarted) {
  int32_t i = 0;
  for (CAction* p : *m_pList) {
    if (i++ >= nStarted) break;
    // Every module is told, so that each finishes its files.
    try {
      CMessageSource source(*p);
      p->Stop();
    } catch (const std::bad_alloc&) {
      p->FailRun(FormatLimited(255, "There is not enough memory for the module \"%s\" to finish.", p->GetName()));
    }
    p->SetStep(0);
  }
}

void CRunState::Ended(int32_t nIndex) {
  m_bStopRequested = true;
  m_nLastEnded = nIndex;
}

void CRunState::ProcessAt(int32_t nIndex, CAction* p) {
  try {
    CMessageSource source(*p);
    if (!p->Process(nIndex, 0)) Ended(nIndex);
  } catch (const std::bad_alloc&) {
    OutOfMemory(p);
    Ended(nIndex);
  }
}

bool CRunState::AnyDraining() {
  bool bAny = false;
  for (CAction* p : *m_pList) {
    try {
      CMessageSource source(*p);
      if (p->Draining()) bAny = true;
    } catch (const std::bad_alloc&) {
      OutOfMemory(p);
      return false;
    }
  }
  return bAny;
}

bool CRunState::AnyFinishing() {
  if (AnyRunFailed()) return false;
  if (m_bStopByUser) return !m_bDrainCut && AnyDraining();
  // Only a module after every one that ended may finish: one that refused
  // what a finishing module sends would refuse it again.
  bool bAny = false;
  int32_t i = 0;
  for (CAction* p : *m_pList) {
    if (i++ <= m_nLastEnded) continue;
    try {
      CMessageSource source(*p);
      if (p->Finishing()) bAny = true;
    } catch (const std::bad_alloc&) {
      OutOfMemory(p);
      return false;
    }
  }
  return bAny;
}

bool CRunState::AnyRunFailed() const {
  for (CAction* p : *m_pList)
    if (p->HasRunFailed()) return true;
  return false;
}

void CRunState::CollectFailures() {
  m_failures.clear();
  m_failureLines.clear();
  for (CAction* p : *m_pList) {
    for (const std::string& str : p->GetRunFailures()) m_failures.push_back(str);
    for (const std::string& str : p->GetRunFailureLines()) m_failureLines.push_back(str);
  }
}

uint64_t CRunState::CountMoves() { return CCountedQueue::GetMoves() + CAction::GetStepAsks(); }

bool CRunState::IdleStep(int32_t) {
  if (m_bInStep) return false;
  m_bMoved = false;
  if (!m_bRunning || m_bPaused) return false;
  // A failure reported outside Process (a device timer) ends the run now.
  if (m_pList && AnyRunFailed()) m_bStopRequested = true;
  if (!m_pList || (m_bStopRequested && !AnyFinishing())) {
    m_bInStep = true;
    EndRun();
    m_bMoved = true;
    m_bInStep = false;
    return false;
  }
  m_bInStep = true;
  CActionList& list = *m_pList;
  const int32_t n = list.GetCount();
  // A request made between steps (a device notice) asks for this step.
  const bool bAskedBefore = CAction::GetStepAsks() != m_nAsksSeen;
  const uint64_t nMovesBefore = CountMoves();
  // Once the input has ended, a step of modules finishing that moved nothing
  // (a player waiting for its device) lets the caller wait for the device.
  const bool bStopBefore = m_bStopRequested;

  for (int32_t i = 0; i < n; ++i) {
    CAction* p = list.GetAt(i);
    if (p->m_qIn.GetCount() > kBackPressure) {
      m_nLastEnded = -1;
      ProcessAt(i, p);
      m_bMoved = bAskedBefore || (m_bStopRequested && !bStopBefore) || CountMoves() != nMovesBefore;
      m_nAsksSeen = CAction::GetStepAsks();
      m_bInStep = false;
      return true;
    }
  }

  CDspRecordRef ref;
  CAction* pPrev = nullptr;
  m_nLastEnded = -1;
  for (int32_t i = 0; i < n; ++i) {
    CAction* p = list.GetAt(i);
    if (pPrev) {
      while (!pPrev->m_qOut.IsEmpty()) {
        pPrev->m_qOut.RemoveHead(ref);
        p->m_qIn.AddTail(ref);
        ref.Set(nullptr);
      }
    }
    ProcessAt(i, p);
    pPrev = p;
  }
  if (pPrev) {
    m_nRecordsAtEnd += pPrev->m_qOut.GetCount();
    pPrev->m_qOut.RemoveAll();
  }
  // A stop request made in this step moves too: the next step ends the run at once.
  m_bMoved = bAskedBefore || (m_bStopRequested && !bStopBefore) || CountMoves() != nMovesBefore;
  m_nAsksSeen = CAction::GetStepAsks();
  m_bInStep = false;
  return true;
}
