#include "kernels/ScopeTrigger.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
// A screen of 1 s per division at 11025 samples per second holds 110250
// sample periods; anything asked for beyond a few times that is an error.
constexpr double kMaxSpan = 1e7;

double Span(double d) { return d >= 0.0 && d <= kMaxSpan ? d : (d > kMaxSpan ? kMaxSpan : 0.0); }
}  // namespace

void CScopeTrigger::Setup(double dPre, double dPost, int32_t nMode, double dLevel, int32_t nSlope) {
  const bool bKeepHeld = m_eState == EState::Held && m_nMode == kTrigSingle && nMode == kTrigSingle;
  m_dPre = Span(dPre);
  m_dPost = Span(dPost);
  m_nMode = nMode;
  m_dLevel = std::isfinite(dLevel) ? dLevel : 0.0;
  m_nSlope = nSlope;
  m_nAutoWait = std::max<int64_t>(static_cast<int64_t>(std::ceil(1.5 * (m_dPre + m_dPost))), kMinAutoWait);
  ResizeHistory(static_cast<int64_t>(std::ceil(m_dPre)) + 2);
  m_sweep.samples.clear();
  m_eState = bKeepHeld ? EState::Held : EState::Armed;
  m_nSearchFrom = m_nTotal;
  m_nWaited = 0;
}

void CScopeTrigger::Reset() {
  m_nTotal = 0;
  m_nHistoryFrom = 0;
  m_nSearchFrom = 0;
  m_nWaited = 0;
  m_sweep.samples.clear();
  m_eState = EState::Armed;
}

void CScopeTrigger::Arm() {
  if (m_eState != EState::Held) return;
  m_eState = EState::Armed;
  m_nSearchFrom = m_nTotal;
  m_nWaited = 0;
}

void CScopeTrigger::ResizeHistory(int64_t nCapacity) {
  const int64_t nOld = static_cast<int64_t>(m_history.size());
  if (nCapacity == nOld) return;
  std::vector<double> v(static_cast<size_t>(nCapacity));
  const int64_t nKeep = std::min({nCapacity, nOld, m_nTotal});
  for (int64_t i = m_nTotal - nKeep; i < m_nTotal; ++i)
    v[static_cast<size_t>(i % nCapacity)] = m_history[static_cast<size_t>(i % nOld)];
  m_history.swap(v);
  // Samples the ring no longer holds cannot be handed out.
  m_nHistoryFrom = m_nTotal - nKeep;
}

bool CScopeTrigger::Crosses(double dPrev, double d) const {
  if (m_nSlope == kSlopeFalling) return dPrev > m_dLevel && d <= m_dLevel;
  return dPrev < m_dLevel && d >= m_dLevel;
}

void CScopeTrigger::StartCapture(double dTau, bool bTriggered) {
  const int64_t nCap = static_cast<int64_t>(m_history.size());
  const int64_t nAvail = std::max({int64_t{0}, m_nTotal - nCap, m_nHistoryFrom});
  const int64_t i0 = std::clamp(static_cast<int64_t>(std::floor(dTau - m_dPre)), nAvail, m_nTotal);
  m_nEnd = static_cast<int64_t>(std::floor(dTau + m_dPost)) + 1;
  m_sweep.samples.clear();
  m_sweep.samples.reserve(static_cast<size_t>(std::max<int64_t>(m_nEnd - i0 + 1, 0)));
  for (int64_t i = i0; i < m_nTotal; ++i) m_sweep.samples.push_back(m_history[static_cast<size_t>(i % nCap)]);
  m_sweep.dTrigger = dTau - static_cast<double>(i0);
  m_sweep.bTriggered = bTriggered;
  m_sweep.nSerial = ++m_nSerials;
  m_eState = EState::Capturing;
}

int64_t CScopeTrigger::Feed(const double* p, int64_t n) {
  if (m_eState == EState::Done || n <= 0) return 0;
  const int64_t nCap = static_cast<int64_t>(m_history.size());
  for (int64_t i = 0; i < n; ++i) {
    const double x = p[i];
    const int64_t k = m_nTotal;
    if (m_eState == EState::Armed) {
      if (k >= 1 && k >= m_nSearchFrom && Crosses(m_dPrev, x)) {
        // The instant the straight line between the two samples meets the level.
        double f = (m_dLevel - m_dPrev) / (x - m_dPrev);
        if (!(f >= 0.0 && f <= 1.0)) f = 1.0;
        StartCapture(static_cast<double>(k - 1) + f, true);
      } else if (m_nMode == kTrigAuto && ++m_nWaited >= m_nAutoWait) {
        StartCapture(static_cast<double>(k), false);
      }
    }
    if (nCap > 0) m_history[static_cast<size_t>(k % nCap)] = x;
    if (m_eState == EState::Capturing) m_sweep.samples.push_back(x);
    m_dPrev = x;
    ++m_nTotal;
    if (m_eState == EState::Capturing && k >= m_nEnd) {
      m_eState = EState::Done;
      return i + 1;
    }
  }
  return n;
}

void CScopeTrigger::TakeSweep(CSweep& out) {
  if (m_eState != EState::Done) return;
  std::swap(out, m_sweep);
  m_sweep.samples.clear();
  m_eState = m_nMode == kTrigSingle && out.bTriggered ? EState::Held : EState::Armed;
  m_nSearchFrom = m_nEnd + 1;
  m_nWaited = 0;
}
