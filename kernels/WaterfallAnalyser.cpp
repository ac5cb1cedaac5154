#include "kernels/WaterfallAnalyser.h"
#include "kernels/CopySamples.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include "kernels/FastLog10.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// out = x * w, 0 where x is not a finite number (it would spoil every bin
// for good); four at a time where the processor can.
void WindowPlain(const double* x, const double* w, double* out, int32_t n) {
  for (int32_t i = 0; i < n; ++i) out[i] = std::fabs(x[i]) <= std::numeric_limits<double>::max() ? x[i] * w[i] : 0.0;
}
void MultiplyPlain(double* a, const double* b, int32_t n) {
  for (int32_t i = 0; i < n; ++i) a[i] *= b[i];
}

// Quick levels of powers held at the floor, as ExactLevel holds exact ones:
// a quick level at the floor is exact, so those that may lie on either side
// of it are left for the exact one (FALSE: some are).
bool HoldAtFloorPlain(const double* p, double* q, int32_t n, double dFloor, double dNearFloor) {
  bool bAll = true;
  for (int32_t k = 0; k < n; ++k) {
    if (!(p[k] > 0.0) || q[k] <= dNearFloor)
      q[k] = dFloor;
    else if (q[k] <= dFloor)
      bAll = false;
  }
  return bAll;
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void WindowAvx2(const double* x, const double* w, double* out, int32_t n) {
  const __m256d vAbs = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFFll));
  const __m256d vMax = _mm256_set1_pd(std::numeric_limits<double>::max());
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m256d v = _mm256_loadu_pd(x + i);
    const __m256d ok = _mm256_cmp_pd(_mm256_and_pd(v, vAbs), vMax, _CMP_LE_OQ);
    _mm256_storeu_pd(out + i, _mm256_and_pd(_mm256_mul_pd(v, _mm256_loadu_pd(w + i)), ok));
  }
  WindowPlain(x + i, w + i, out + i, n - i);
}
__attribute__((target("avx2"))) void MultiplyAvx2(double* a, const double* b, int32_t n) {
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) _mm256_storeu_pd(a + i, _mm256_mul_pd(_mm256_loadu_pd(a + i), _mm256_loadu_pd(b + i)));
  MultiplyPlain(a + i, b + i, n - i);
}
__attribute__((target("avx2"))) bool HoldAtFloorAvx2(const double* p, double* q, int32_t n, double dFloor,
                                                      double dNearFloor) {
  const __m256d vZero = _mm256_setzero_pd(), vFloor = _mm256_set1_pd(dFloor), vNear = _mm256_set1_pd(dNearFloor);
  int nDoubt = 0;
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m256d vp = _mm256_loadu_pd(p + i), vq = _mm256_loadu_pd(q + i);
    const __m256d pos = _mm256_cmp_pd(vp, vZero, _CMP_GT_OQ);
    const __m256d above = _mm256_cmp_pd(vq, vFloor, _CMP_GT_OQ);
    const __m256d near = _mm256_cmp_pd(vq, vNear, _CMP_GT_OQ);
    nDoubt |= _mm256_movemask_pd(_mm256_andnot_pd(above, _mm256_and_pd(pos, near)));
    // Kept where positive and above the floor; the doubtful ones too, for
    // the exact level to replace.
    _mm256_storeu_pd(q + i, _mm256_blendv_pd(vFloor, vq, _mm256_and_pd(pos, near)));
  }
  return HoldAtFloorPlain(p + i, q + i, n - i, dFloor, dNearFloor) && nDoubt == 0;
}
bool HasAvx2() {
  static const bool b = __builtin_cpu_supports("avx2");
  return b;
}
#endif

void Window(const double* x, const double* w, double* out, int32_t n) {
#if defined(__x86_64__)
  if (HasAvx2()) return WindowAvx2(x, w, out, n);
#endif
  WindowPlain(x, w, out, n);
}
void Multiply(double* a, const double* b, int32_t n) {
#if defined(__x86_64__)
  if (HasAvx2()) return MultiplyAvx2(a, b, n);
#endif
  MultiplyPlain(a, b, n);
}
bool HoldAtFloor(const double* p, double* q, int32_t n, double dFloor, double dNearFloor) {
#if defined(__x86_64__)
  if (HasAvx2()) return HoldAtFloorAvx2(p, q, n, dFloor, dNearFloor);
#endif
  return HoldAtFloorPlain(p, q, n, dFloor, dNearFloor);
}

}  // namespace

void MakeWaterfallWindow(int32_t nWindow, int32_t n, double* pOut) {
  // Periodic windows: the block repeats every n samples, as the FFT assumes.
  const double k = 2.0 * std::numbers::pi / n;
  for (int32_t i = 0; i < n; ++i) {
    const double x = k * i;
    if (nWindow == kWaterfallBlackmanHarris)
      pOut[i] = 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2.0 * x) - 0.01168 * std::cos(3.0 * x);
    else
      pOut[i] = 0.5 - 0.5 * std::cos(x);
  }
}

CWaterfallAnalyser::CWaterfallAnalyser() { Configure(2048, kWaterfallHann, 11025.0); }

bool CWaterfallAnalyser::Configure(int32_t nSize, int32_t nWindow, double dRate) {
  if (!IsValidSize(nSize) || !IsValidWindow(nWindow) || !std::isfinite(dRate) || dRate <= 0.0) return false;
  if (!m_fft.SetSize(nSize)) return false;
  m_nSize = nSize;
  m_nWindow = nWindow;
  m_dRate = dRate;
  m_window.assign(static_cast<size_t>(nSize), 0.0);
  MakeWaterfallWindow(nWindow, nSize, m_window.data());
  m_dWindowSum = 0.0;
  for (double w : m_window) m_dWindowSum += w;
  // A sine of amplitude A on bin k gives |X[k]| = A * sum(w) / 2; DC and
  // the half-rate bin have no mirror image and give A * sum(w).
  const int32_t nBins = GetBinCount();
  m_scale.assign(static_cast<size_t>(nBins), 4.0 / (m_dWindowSum * m_dWindowSum));
  m_scale.front() = m_scale.back() = 1.0 / (m_dWindowSum * m_dWindowSum);
  m_samples.assign(static_cast<size_t>(nSize), 0.0);
  m_raw.assign(static_cast<size_t>(nBins), 0.0);
  Reset();
  return true;
}

void CWaterfallAnalyser::SetAveraging(int32_t nCount) {
  m_nAveraging = nCount < 2 ? 0 : std::min(nCount, kMaxAveraging);
  m_history.clear();
  m_sum.assign(static_cast<size_t>(GetBinCount()), 0.0);
  if (m_nAveraging) m_history.assign(static_cast<size_t>(m_nAveraging) * GetBinCount(), 0.0);
  m_nHistoryNext = m_nHistoryFill = 0;
}

void CWaterfallAnalyser::SetPeakHold(bool bOn) {
  m_peaks = GetLevels();
  m_bPeakHold = bOn;
}

double CWaterfallAnalyser::ExactLevel(int32_t k) const {
  const double p = m_power[static_cast<size_t>(k)];
  return p > 0.0 ? std::max(10.0 * std::log10(p), kLevelFloorDb) : kLevelFloorDb;
}

CBoundedLevels CWaterfallAnalyser::GetBoundedLevels() const {
  // Once the exact levels are made, they serve.
  if (m_bLevelsExact) return CBoundedLevels{m_levels.data(), GetBinCount(), 0.0, {}, kLevelFloorDb};
  return CBoundedLevels{m_quick.data(), GetBinCount(), m_dLevelBound, [this](int32_t k) { return ExactLevel(k); },
                        kLevelFloorDb};
}

const std::vector<double>& CWaterfallAnalyser::GetLevels() const {
  if (!m_bLevelsExact) {
    for (size_t k = 0; k < m_levels.size(); ++k) m_levels[k] = ExactLevel(static_cast<int32_t>(k));
    m_bLevelsExact = true;
  }
  return m_levels;
}

void CWaterfallAnalyser::Reset() {
  const size_t nBins = static_cast<size_t>(GetBinCount());
  m_nFill = 0;
  m_bNew = false;
  m_nSpectra = 0;
  m_power.assign(nBins, 0.0);
  m_levels.assign(nBins, kLevelFloorDb);
  m_quick.assign(nBins, kLevelFloorDb);
  m_bLevelsExact = true;
  m_dLevelBound = FastScaledLog10Bound(10.0);
  m_peaks.assign(nBins, kLevelFloorDb);
  SetAveraging(m_nAveraging);
}

int32_t CWaterfallAnalyser::Feed(const double* pSamples, int32_t nCount) {
  m_bNew = false;
  if (nCount <= 0 || !pSamples) return 0;
  const int32_t nTake = std::min(nCount, m_nSize - m_nFill);
  CopySamples(m_samples.data() + m_nFill, pSamples, static_cast<size_t>(nTake));
  m_nFill += nTake;
  if (m_nFill == m_nSize) {
    MakeSpectrum();
    // 50 % overlap: the second half starts the next block.
    const int32_t nHop = GetHop();
    std::memmove(m_samples.data(), m_samples.data() + nHop, static_cast<size_t>(m_nSize - nHop) * sizeof(double));
    m_nFill = m_nSize - nHop;
    m_bNew = true;
  }
  return nTake;
}

void CWaterfallAnalyser::MakeSpectrum() {
  Window(m_samples.data(), m_window.data(), m_fft.Input(), m_nSize);
  m_fft.PowerSpectrum(m_raw.data());
  const int32_t nBins = GetBinCount();
  Multiply(m_raw.data(), m_scale.data(), nBins);

  if (m_nAveraging) {
    double* pSlot = m_history.data() + static_cast<size_t>(m_nHistoryNext) * nBins;
    for (int32_t k = 0; k < nBins; ++k) {
      m_sum[static_cast<size_t>(k)] += m_raw[static_cast<size_t>(k)] - pSlot[k];
      pSlot[k] = m_raw[static_cast<size_t>(k)];
    }
    m_nHistoryNext = (m_nHistoryNext + 1) % m_nAveraging;
    m_nHistoryFill = std::min(m_nHistoryFill + 1, m_nAveraging);
    if (m_nHistoryNext == 0) {
      // A fresh sum once per round, so that rounding cannot pile up.
      std::fill(m_sum.begin(), m_sum.end(), 0.0);
      for (int32_t j = 0; j < m_nAveraging; ++j) {
        const double* p = m_history.data() + static_cast<size_t>(j) * nBins;
        for (int32_t k = 0; k < nBins; ++k) m_sum[static_cast<size_t>(k)] += p[k];
      }
    }
    const double dInv = 1.0 / m_nHistoryFill;
    for (int32_t k = 0; k < nBins; ++k) m_power[static_cast<size_t>(k)] = std::max(0.0, m_sum[static_cast<size_t>(k)] * dInv);
  } else {
    m_power.swap(m_raw);  // m_raw is written whole by the next transform
  }

  // Quick levels (the exact ones when they are read): most spectra are
  // never shown as numbers, only as pixels the quick ones decide.
  const double* pPower = m_power.data();
  double* pQuick = m_quick.data();
  FastScaledLog10(pPower, pQuick, static_cast<size_t>(nBins), 10.0);
  // A quick level at the floor is exact: those that may lie either side of
  // it are made exactly.
  const double dNearFloor = kLevelFloorDb - m_dLevelBound;
  if (!HoldAtFloor(pPower, pQuick, nBins, kLevelFloorDb, dNearFloor))
    for (int32_t k = 0; k < nBins; ++k)
      if (pPower[k] > 0.0 && pQuick[k] > dNearFloor && pQuick[k] <= kLevelFloorDb) pQuick[k] = ExactLevel(k);
  m_bLevelsExact = false;
  if (m_bPeakHold) {
    const double dDecay = kPeakDecayDbPerSecond * GetHop() / m_dRate;
    for (int32_t k = 0; k < nBins; ++k) {
      double& peak = m_peaks[static_cast<size_t>(k)];
      const double dSunk = std::max(peak - dDecay, kLevelFloorDb);
      peak = DecideMonotone(pQuick[k], m_dLevelBound, [dSunk](double d) { return std::max(d, dSunk); },
                            [&] { return ExactLevel(k); });
    }
  }
  ++m_nSpectra;
}
