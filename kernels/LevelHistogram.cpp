#include "kernels/LevelHistogram.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr int32_t kBuckets =
    static_cast<int32_t>((CLevelHistogram::kHighDb - CLevelHistogram::kLowDb) * CLevelHistogram::kBucketsPerDb);

inline int32_t Bucket(double d) {
  const double t = (d - CLevelHistogram::kLowDb) * CLevelHistogram::kBucketsPerDb;
  if (!(t > 0.0)) return 0;  // also not-a-number
  return t >= kBuckets - 1 ? kBuckets - 1 : static_cast<int32_t>(t);
}

// pBucket[i] = Bucket(p[i]); returns the largest p[i] (n > 0, no
// not-a-number among them, or the largest is not told).
double Buckets(const double* p, int32_t n, int32_t* pBucket);

double BucketsPlain(const double* p, int32_t n, int32_t* pBucket) {
  double dMax = p[0];
  for (int32_t i = 0; i < n; ++i) {
    pBucket[i] = Bucket(p[i]);
    dMax = std::max(dMax, p[i]);
  }
  return dMax;
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) double BucketsAvx2(const double* p, int32_t n, int32_t* pBucket) {
  const __m256d vLow = _mm256_set1_pd(CLevelHistogram::kLowDb);
  const __m256d vPerDb = _mm256_set1_pd(CLevelHistogram::kBucketsPerDb);
  const __m256d vZero = _mm256_setzero_pd(), vLast = _mm256_set1_pd(kBuckets - 1);
  __m256d vMax = _mm256_set1_pd(p[0]);
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m256d d = _mm256_loadu_pd(p + i);
    vMax = _mm256_max_pd(vMax, d);
    // The same operations as Bucket: not above 0 (or not a number) gives
    // 0, the last bucket holds everything from it up.
    const __m256d t = _mm256_mul_pd(_mm256_sub_pd(d, vLow), vPerDb);
    const __m256d c = _mm256_and_pd(_mm256_min_pd(t, vLast), _mm256_cmp_pd(t, vZero, _CMP_GT_OQ));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pBucket + i), _mm256_cvttpd_epi32(c));
  }
  alignas(32) double m[4];
  _mm256_store_pd(m, vMax);
  double dMax = std::max(std::max(m[0], m[1]), std::max(m[2], m[3]));
  if (i < n) dMax = std::max(dMax, BucketsPlain(p + i, n - i, pBucket + i));
  return dMax;
}
#endif

double Buckets(const double* p, int32_t n, int32_t* pBucket) {
#if defined(__x86_64__)
  static const bool bAvx2 = __builtin_cpu_supports("avx2");
  if (bAvx2) return BucketsAvx2(p, n, pBucket);
#endif
  return BucketsPlain(p, n, pBucket);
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

double CLevelHistogram::Rank(const CBoundedLevels& levels, int32_t k0, int32_t n, int32_t nRank, double* pMax) {
  const double* q = levels.pQuick + k0;
  const double b = levels.dBound;
  // Buckets are half a decibel wide: a value within 2b of the quick value
  // of rank r lies in that value's bucket or a neighbour.
  if (b > 0.0 && b < 0.25 / kBucketsPerDb) {
    m_counts.assign(2 * static_cast<size_t>(kBuckets), 0);
    int32_t* c0 = m_counts.data();
    int32_t* c1 = c0 + kBuckets;
    m_buckets.resize(static_cast<size_t>(n));
    const int32_t* pBucket = m_buckets.data();
    // Not-a-number spoils only the largest: such levels go the exact way below.
    const double dQuickMax = Buckets(q, n, m_buckets.data());
    int32_t i = 0;
    for (; i + 2 <= n; i += 2) {
      ++c0[pBucket[i]];
      ++c1[pBucket[i + 1]];
    }
    if (i < n) ++c0[pBucket[i]];
    int32_t nb = 0, nBelow = 0;
    while (nBelow + c0[nb] + c1[nb] <= nRank) {
      nBelow += c0[nb] + c1[nb];
      ++nb;
    }
    // What lies below the bucket before the rank's is surely lower.
    const int32_t nFirst = std::max(nb - 1, 0), nLast = nb + 1;
    if (nFirst < nb) nBelow -= c0[nFirst] + c1[nFirst];
    // The near buckets' values (those at the floor only counted: they are
    // exact and the lowest), and the exact largest of those that may be it.
    const double dCut = dQuickMax - 2 * b;
    bool bNaN = false;
    int32_t nFloor = 0;
    double dMax = -std::numeric_limits<double>::infinity();
    m_near.clear();
    for (int32_t j = 0; j < n; ++j) {
      const double d = q[j];
      bNaN |= d != d;
      if (d >= dCut) dMax = std::max(dMax, levels.Exact(k0 + j));
      const int32_t nBucket = pBucket[j];
      if (nBucket < nFirst || nBucket > nLast) continue;
      if (d == levels.dFloor)
        ++nFloor;
      else
        m_near.push_back({d, k0 + j});
    }
    if (!bNaN) {
      if (pMax) *pMax = dMax;
      const int32_t nAt = nRank - nBelow;  // rank among the near values
      if (nAt < nFloor) return levels.dFloor;
      auto it = m_near.begin() + (nAt - nFloor);
      std::nth_element(m_near.begin(), it, m_near.end(), [](const CNear& x, const CNear& y) { return x.d < y.d; });
      const double dLow = it->d - 2 * b, dHigh = it->d + 2 * b;
      // Surely lower, and the exact values of those the bound cannot tell apart.
      int32_t nLower = nFloor;
      m_exact.clear();
      for (const CNear& v : m_near) {
        if (v.d < dLow)
          ++nLower;
        else if (v.d <= dHigh)
          m_exact.push_back(levels.Exact(v.k));
      }
      auto e = m_exact.begin() + (nAt - nLower);
      std::nth_element(m_exact.begin(), e, m_exact.end());
      return *e;
    }
  }
  // Exact values (or some that are not numbers, which sort first): as they are.
  m_exact.resize(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) m_exact[static_cast<size_t>(i)] = levels.Exact(k0 + i);
  return Rank(m_exact.data(), n, nRank, pMax);
}
