#include "kernels/sstv/SSTVStream.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kernels/sstv/SSTVModes.h"


namespace sstv {

void CStream::Append(const float* pFreq, const float* pSync, int32_t n, double dOffsetHz) {
  const double dSync = kSyncHz + dOffsetHz, dSpan = kBlackHz - kSyncHz;
  if (m_freq.capacity() < m_freq.size() + static_cast<size_t>(n)) {
    const size_t nCap = 2 * (m_freq.size() + static_cast<size_t>(n));
    m_freq.reserve(nCap);
    m_sumF.reserve(nCap + 1);
    m_sumU.reserve(nCap + 1);
    m_sumE.reserve(nCap + 1);
  }
  for (int32_t i = 0; i < n; ++i) {
    // A click of the discriminator (noise) must not outweigh many samples.
    const float f = std::clamp(pFreq[i], 900.0f, 2700.0f);
    m_freq.push_back(f);
    const double u = std::clamp(static_cast<double>(pSync[i]), 0.0, 1.0);
    m_sumF.push_back(m_sumF.back() + f);
    m_sumU.push_back(m_sumU.back() + u);
    m_sumE.push_back(m_sumE.back() + std::clamp((f - dSync) / dSpan, 0.0, 1.0));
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

void CStream::Clear() {
  m_nBase = End();
  m_freq.clear();
  m_sumF.assign(1, 0.0);
  m_sumU.assign(1, 0.0);
  m_sumE.assign(1, 0.0);
}

double CStream::SumTo(const std::vector<double>& sum, double x) const {
  // x in samples relative to the base, within [0, size].
  const size_t i = static_cast<size_t>(x);
  if (i + 1 >= sum.size()) return sum.back();
  return sum[i] + (x - static_cast<double>(i)) * (sum[i + 1] - sum[i]);
}

double CStream::Mean(const std::vector<double>& sum, double a, double b) const {
  const double n = static_cast<double>(m_freq.size());
  a = std::clamp(a - static_cast<double>(m_nBase), 0.0, n);
  b = std::clamp(b - static_cast<double>(m_nBase), 0.0, n);
  if (!(b > a)) return std::numeric_limits<double>::quiet_NaN();
  return (SumTo(sum, b) - SumTo(sum, a)) / (b - a);
}

}  // namespace sstv
