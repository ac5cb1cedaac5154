#include "kernels/LevelHistogram.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kBuckets =
    static_cast<int32_t>((CLevelHistogram::kHighDb - CLevelHistogram::kLowDb) * CLevelHistogram::kBucketsPerDb);

inline int32_t Bucket(double d) {
  const double t = (d - CLevelHistogram::kLowDb) * CLevelHistogram::kBucketsPerDb;
  if (!(t > 0.0)) return 0;  // also not-a-number
  return t >= kBuckets - 1 ? kBuckets - 1 : static_cast<int32_t>(t);
}

}  // namespace

double CLevelHistogram::Rank(const double* p, int32_t n, int32_t nRank, double* pMax) {
  // Two interleaved counts: neighbouring bins of the noise mostly fall in
  // one bucket, and each increment would otherwise wait for the last.
  m_counts.assign(2 * static_cast<size_t>(kBuckets), 0);
  int32_t* c0 = m_counts.data();
  int32_t* c1 = c0 + kBuckets;
  double dMax = p[0];
  int32_t i = 0;
  for (; i + 2 <= n; i += 2) {
    ++c0[Bucket(p[i])];
    ++c1[Bucket(p[i + 1])];
    dMax = std::max(dMax, p[i]);
    dMax = std::max(dMax, p[i + 1]);
  }
  if (i < n) {
    ++c0[Bucket(p[i])];
    dMax = std::max(dMax, p[i]);
  }
  if (pMax) *pMax = dMax;
  int32_t b = 0, nBelow = 0;
  while (nBelow + c0[b] + c1[b] <= nRank) {
    nBelow += c0[b] + c1[b];
    ++b;
  }
  m_inBucket.clear();
  for (int32_t i = 0; i < n; ++i)
    if (Bucket(p[i]) == b) m_inBucket.push_back(p[i]);
  auto it = m_inBucket.begin() + (nRank - nBelow);
  // Not-a-number sorts first, as the buckets put it.
  std::nth_element(m_inBucket.begin(), it, m_inBucket.end(), [](double a, double c) {
    return std::isnan(a) ? !std::isnan(c) : a < c;
  });
  return *it;
}
