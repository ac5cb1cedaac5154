#include "kernels/ScopeTrigger.h"
#include "kernels/CopySamples.h"

#include <algorithm>
#include <cmath>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
// A screen of 1 s per division at 11025 samples per second holds 110250
// sample periods; anything asked for beyond a few times that is an error.
constexpr double kMaxSpan = 1e7;

double Span(double d) { return d >= 0.0 && d <= kMaxSpan ? d : (d > kMaxSpan ? kMaxSpan : 0.0); }
}  // namespace

int64_t FindCrossing(const double* p, int64_t n, double dPrev, double dLevel, int32_t nSlope) {
  const bool bFalling = nSlope == kSlopeFalling;
  auto Crosses = [&](double a, double b) { return bFalling ? a > dLevel && b <= dLevel : a < dLevel && b >= dLevel; };
  if (n <= 0) return n;
  if (Crosses(dPrev, p[0])) return 0;
  int64_t j = 1;
#if defined(__SSE2__)
  // Four pairs of neighbours at a time; comparisons with not-a-number are
  // false, as they are one by one.
  const __m128d vLevel = _mm_set1_pd(dLevel);
  for (; j + 4 <= n; j += 4) {
    const __m128d a0 = _mm_loadu_pd(p + j - 1), b0 = _mm_loadu_pd(p + j);
    const __m128d a1 = _mm_loadu_pd(p + j + 1), b1 = _mm_loadu_pd(p + j + 2);
    __m128d c0, c1;
    if (bFalling) {
      c0 = _mm_and_pd(_mm_cmpgt_pd(a0, vLevel), _mm_cmple_pd(b0, vLevel));
      c1 = _mm_and_pd(_mm_cmpgt_pd(a1, vLevel), _mm_cmple_pd(b1, vLevel));
    } else {
      c0 = _mm_and_pd(_mm_cmplt_pd(a0, vLevel), _mm_cmpge_pd(b0, vLevel));
      c1 = _mm_and_pd(_mm_cmplt_pd(a1, vLevel), _mm_cmpge_pd(b1, vLevel));
    }
    const int nMask = _mm_movemask_pd(c0) | (_mm_movemask_pd(c1) << 2);
    if (nMask) return j + __builtin_ctz(static_cast<unsigned>(nMask));
  }
#endif
  for (; j < n; ++j)
    if (Crosses(p[j - 1], p[j])) return j;
  return n;
}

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
  if (i0 < m_nTotal) {
    // Samples i0 .. m_nTotal - 1 of the ring, in at most two pieces.
    const double* h = m_history.data();
    const int64_t a = i0 % nCap, b = m_nTotal % nCap;
    if (a < b) {
      m_sweep.samples.insert(m_sweep.samples.end(), h + a, h + b);
    } else {
      m_sweep.samples.insert(m_sweep.samples.end(), h + a, h + nCap);
      m_sweep.samples.insert(m_sweep.samples.end(), h, h + b);
    }
  }
  m_sweep.dTrigger = dTau - static_cast<double>(i0);
  m_sweep.bTriggered = bTriggered;
  m_sweep.nSerial = ++m_nSerials;
  m_eState = EState::Capturing;
}

// Samples p[0 .. n-1] into the ring after the last one seen.
void CScopeTrigger::Remember(const double* p, int64_t n) {
  const int64_t nCap = static_cast<int64_t>(m_history.size());
  if (n <= 0) return;
  if (nCap > 0) {
    // Only the last nCap of them stay.
    const int64_t nSkip = std::max<int64_t>(n - nCap, 0);
    int64_t pos = (m_nTotal + nSkip) % nCap;
    for (int64_t i = nSkip; i < n;) {
      const int64_t k = std::min(n - i, nCap - pos);
      CopySamples(m_history.data() + pos, p + i, static_cast<size_t>(k));
      i += k;
      pos = 0;
    }
  }
  m_dPrev = p[n - 1];
  m_nTotal += n;
}

int64_t CScopeTrigger::Feed(const double* p, int64_t n) {
  if (m_eState == EState::Done || n <= 0) return 0;
  int64_t i = 0;
  while (i < n) {
    if (m_eState == EState::Capturing) {
      // Up to the sweep's last index every sample goes to the sweep as well.
      const int64_t nTake = std::clamp<int64_t>(m_nEnd - m_nTotal + 1, 1, n - i);
      m_sweep.samples.insert(m_sweep.samples.end(), p + i, p + i + nTake);
      Remember(p + i, nTake);
      i += nTake;
      if (m_nTotal - 1 >= m_nEnd) {
        m_eState = EState::Done;
        return i;
      }
    } else if (m_eState == EState::Armed) {
      // The samples before the next trigger (or the end of the wait) only
      // pass through the history. A trigger may fall from index
      // max(1, m_nSearchFrom) on; the wait of auto mode runs out at jAuto.
      const int64_t kFrom = std::max<int64_t>(1, m_nSearchFrom);
      const int64_t jFrom = std::min(n, i + std::max<int64_t>(0, kFrom - m_nTotal));
      const bool bAuto = m_nMode == kTrigAuto;
      const int64_t jAuto = bAuto ? i + std::max<int64_t>(0, m_nAutoWait - m_nWaited - 1) : n;
      const int64_t jEnd = std::min(n, jAuto + 1);
      int64_t jCross = jEnd;
      if (jFrom < jEnd)
        jCross = jFrom + FindCrossing(p + jFrom, jEnd - jFrom, jFrom == i ? m_dPrev : p[jFrom - 1], m_dLevel, m_nSlope);
      if (jCross < jEnd) {
        // The instant the straight line between the two samples meets the level.
        const double dPrev = jCross == i ? m_dPrev : p[jCross - 1];
        const double x = p[jCross];
        const int64_t k = m_nTotal + (jCross - i);
        double f = (m_dLevel - dPrev) / (x - dPrev);
        if (!(f >= 0.0 && f <= 1.0)) f = 1.0;
        if (bAuto) m_nWaited += jCross - i;
        Remember(p + i, jCross - i);
        StartCapture(static_cast<double>(k - 1) + f, true);
        i = jCross;
      } else if (jAuto < n) {
        const int64_t k = m_nTotal + (jAuto - i);
        m_nWaited += jAuto - i + 1;
        Remember(p + i, jAuto - i);
        StartCapture(static_cast<double>(k), false);
        i = jAuto;
      } else {
        if (bAuto) m_nWaited += n - i;
        Remember(p + i, n - i);
        i = n;
      }
    } else {
      Remember(p + i, n - i);
      i = n;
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
