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
  m_counts.assign(static_cast<size_t>(kBuckets), 0);
  double dMax = p[0];
  for (int32_t i = 0; i < n; ++i) {
    ++m_counts[static_cast<size_t>(Bucket(p[i]))];
    dMax = std::max(dMax, p[i]);
  }
  if (pMax) *pMax = dMax;
  int32_t b = 0, nBelow = 0;
  while (nBelow + m_counts[static_cast<size_t>(b)] <= nRank) nBelow += m_counts[static_cast<size_t>(b++)];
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
