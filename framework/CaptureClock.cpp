/*
 * Estimates the counter time that belongs to a byte position of a capture, from the times at which
 * data arrived. The least delayed arrival within the window sets the offset between byte time and
 * counter time. Slow changes of that offset reach TimeOf, while sudden steps are summed in
 * m_dAbsorbed and taken out again.
 */
#include "framework/CaptureClock.h"

#include <cmath>

#include "framework/Host.h"

void CCaptureClock::Restart() {
  m_lowest.clear();
  m_bAny = false;
}

void CCaptureClock::Arrived(int64_t nBytes, uint32_t nBytesPerSec) {
  ArrivedAt(QuibHost().QueryPerformanceCounter(), QuibHost().QueryPerformanceFrequency(), nBytes, nBytesPerSec);
}

void CCaptureClock::ArrivedAt(int64_t nTicks, int64_t nFrequency, int64_t nBytes, uint32_t nBytesPerSec) {
  if (nFrequency <= 0 || nBytesPerSec == 0) return;
  if (!m_bAny || nFrequency != m_nFrequency) {
    m_lowest.clear();
    m_nBase = nTicks;
    m_nFrequency = nFrequency;
    m_bAny = true;
    m_dAbsorbed = 0.0;
    // Equals the first offset, as t is 0 then, so the first step is zero.
    m_dRaw = static_cast<double>(-nBytes) / nBytesPerSec;
    m_dRawSeconds = 0.0;
  }
  const double t = static_cast<double>(nTicks - m_nBase) / static_cast<double>(m_nFrequency);
  // Dropping earlier offsets that are no smaller keeps the queue rising, with the window's minimum
  // in front.
  const double dOffset = t - static_cast<double>(nBytes) / nBytesPerSec;
  while (!m_lowest.empty() && m_lowest.back().dOffset >= dOffset) m_lowest.pop_back();
  m_lowest.push_back({t, dOffset});
  while (m_lowest.front().dSeconds < t - kWindowSeconds) m_lowest.pop_front();
  const double dRaw = m_lowest.front().dOffset;
  const double dStep = dRaw - m_dRaw;
  if (std::fabs(dStep) > kMaxDrift * (t - m_dRawSeconds) + kScatterSeconds) m_dAbsorbed += dStep;
  m_dRaw = dRaw;
  m_dRawSeconds = t;
}

int64_t CCaptureClock::TimeOf(int64_t nBytes, uint32_t nBytesPerSec) const {
  if (!m_bAny || m_lowest.empty() || nBytesPerSec == 0) return 0;
  const double t = static_cast<double>(nBytes) / nBytesPerSec + m_dRaw - m_dAbsorbed;
  const int64_t n = m_nBase + std::llround(t * static_cast<double>(m_nFrequency));
  // 0 means "unknown" to the caller.
  return n != 0 ? n : 1;
}
