#include "kernels/sstv/SSTVStream.h"

#include <algorithm>
#include <cmath>

#include "kernels/sstv/SSTVModes.h"

#if defined(__x86_64__)
#include <emmintrin.h>
#endif


namespace sstv {

void CStream::Append(const float* pFreq, const float* pSync, int32_t n, double dOffsetHz) {
  if (n <= 0) return;
  const double dSync = kSyncHz + dOffsetHz, dSpan = kBlackHz - kSyncHz;
  const size_t nOld = m_freq.size(), nNew = nOld + static_cast<size_t>(n);
  if (m_freq.capacity() < nNew) {
    // Room for the longest picture at once (a picture's stream is kept
    // whole, and copying it as it grows would cost more than receiving it):
    // 2^21 samples are over 200 s at the work rate. Pages are taken as used.
    const size_t nCap = std::max<size_t>(2 * nNew, 1 << 21);
    m_freq.reserve(nCap);
    m_sumF.reserve(nCap + 1);
    m_sumU.reserve(nCap + 1);
    m_sumE.reserve(nCap + 1);
  }
  m_freq.resize(nNew);
  m_sumF.resize(nNew + 1);
  m_sumU.resize(nNew + 1);
  m_sumE.resize(nNew + 1);
  float* pF = m_freq.data() + nOld;
  double* pSumF = m_sumF.data() + nOld;
  double* pSumU = m_sumU.data() + nOld;
  double* pSumE = m_sumE.data() + nOld;
  double sf = *pSumF, su = *pSumU, se = *pSumE;
  for (int32_t i = 0; i < n; ++i) {
    // A click of the discriminator (noise) must not outweigh many samples.
    const float f = std::clamp(pFreq[i], 900.0f, 2700.0f);
    pF[i] = f;
    const double u = std::clamp(static_cast<double>(pSync[i]), 0.0, 1.0);
    pSumF[i + 1] = sf += f;
    pSumU[i + 1] = su += u;
    pSumE[i + 1] = se += std::clamp((f - dSync) / dSpan, 0.0, 1.0);
  }
}

void CStream::Trim(int64_t nKeepFrom) {
  if (nKeepFrom <= m_nBase) return;
  const size_t nDrop = static_cast<size_t>(std::min<int64_t>(nKeepFrom - m_nBase, static_cast<int64_t>(m_freq.size())));
  // Erasing from the front is linear; do it only when it frees a lot.
  if (nDrop < 65536 && nDrop < m_freq.size() / 2) return;
  m_freq.erase(m_freq.begin(), m_freq.begin() + static_cast<std::ptrdiff_t>(nDrop));
  // The sums restart from zero at the new base (only differences are used).
  const double f0 = m_sumF[nDrop], u0 = m_sumU[nDrop], e0 = m_sumE[nDrop];
  m_sumF.erase(m_sumF.begin(), m_sumF.begin() + static_cast<std::ptrdiff_t>(nDrop));
  m_sumU.erase(m_sumU.begin(), m_sumU.begin() + static_cast<std::ptrdiff_t>(nDrop));
  m_sumE.erase(m_sumE.begin(), m_sumE.begin() + static_cast<std::ptrdiff_t>(nDrop));
  for (double& v : m_sumE) v -= e0;
  for (double& v : m_sumF) v -= f0;
  for (double& v : m_sumU) v -= u0;
  m_nBase += static_cast<int64_t>(nDrop);
}

void CStream::MeanFreqs(const double* a, const double* b, int32_t n, double* out) const {
  // Mean()'s steps: the sums and spans first, then their quotients.
  const double dSize = static_cast<double>(m_freq.size());
  m_spans.resize(static_cast<size_t>(std::max(0, n)));
  bool bAnyEmpty = false;
  for (int32_t i = 0; i < n; ++i) {
    const double x = std::clamp(a[i] - static_cast<double>(m_nBase), 0.0, dSize);
    const double y = std::clamp(b[i] - static_cast<double>(m_nBase), 0.0, dSize);
    if (!(y > x)) {
      bAnyEmpty = true;
      out[i] = 0.0;
      m_spans[static_cast<size_t>(i)] = 1.0;
      continue;
    }
    out[i] = SumTo(m_sumF, y) - SumTo(m_sumF, x);
    m_spans[static_cast<size_t>(i)] = y - x;
  }
  int32_t i = 0;
#if defined(__x86_64__)
  for (; i + 2 <= n; i += 2)
    _mm_storeu_pd(out + i, _mm_div_pd(_mm_loadu_pd(out + i), _mm_loadu_pd(m_spans.data() + i)));
#endif
  for (; i < n; ++i) out[i] /= m_spans[static_cast<size_t>(i)];
  if (!bAnyEmpty) return;
  for (i = 0; i < n; ++i) {
    const double x = std::clamp(a[i] - static_cast<double>(m_nBase), 0.0, dSize);
    const double y = std::clamp(b[i] - static_cast<double>(m_nBase), 0.0, dSize);
    if (!(y > x)) out[i] = std::numeric_limits<double>::quiet_NaN();
  }
}

void CStream::Clear() {
  m_nBase = End();
  m_freq.clear();
  m_sumF.assign(1, 0.0);
  m_sumU.assign(1, 0.0);
  m_sumE.assign(1, 0.0);
}

}  // namespace sstv
