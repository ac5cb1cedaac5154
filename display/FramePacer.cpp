/*
 * Lets at most one repaint request be pending, either as an invalidation or as a timer. Changed
 * picks one of them by the time since the last paint, OnTimer turns the timer into an
 * invalidation, and Painted opens the way for the next request.
 */
#include "display/FramePacer.h"

#include "framework/CoreWindow.h"
#include "framework/Host.h"

int64_t CFramePacer::NowMs() const {
  CHost& host = QuibHost();
  const int64_t nFrequency = host.QueryPerformanceFrequency();
  if (nFrequency <= 0) return 0;
  const int64_t n = host.QueryPerformanceCounter();
  // Whole seconds and the remainder are converted apart, so the large counter is never multiplied
  // by 1000.
  return n / nFrequency * 1000 + n % nFrequency * 1000 / nFrequency;
}

void CFramePacer::Changed(CWindowSite* pSite, bool bErase) {
  if (!pSite) return;
  m_bErase = m_bErase || bErase;
  if (m_bInvalid || m_bTimer) return;  // a paint is on its way
  const int64_t nSince = NowMs() - m_nLastPaintMs;
  // A negative span means the clock went backwards; painting at once avoids an overlong timer.
  if (nSince >= kFrameMs || nSince < 0) {
    m_bInvalid = true;
    pSite->Invalidate(nullptr, m_bErase);
    m_bErase = false;
    return;
  }
  m_bTimer = true;
  pSite->SetTimer(kTimerID, static_cast<unsigned>(kFrameMs - nSince));
}

bool CFramePacer::OnTimer(CWindowSite* pSite, int nIDEvent) {
  if (nIDEvent != kTimerID) return false;
  if (pSite) pSite->KillTimer(kTimerID);
  m_bTimer = false;
  if (pSite && !m_bInvalid) {
    m_bInvalid = true;
    pSite->Invalidate(nullptr, m_bErase);
    m_bErase = false;
  }
  return true;
}

void CFramePacer::Painted() {
  m_nLastPaintMs = NowMs();
  m_bInvalid = false;
}
