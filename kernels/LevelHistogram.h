// The value of a given rank among levels in decibels (the noise a display
// shows is the level a fifth of its bins stay below) without sorting them:
// one pass counts them into half-decibel buckets, a second takes the few in
// the bucket that holds the rank. The result is the one a full sort gives.
#pragma once

#include <cstdint>
#include <vector>

#include "kernels/FastLog10.h"

class CLevelHistogram {
 public:
  // Buckets span this range; levels beyond it share the end buckets.
  static constexpr double kLowDb = -320.0;
  static constexpr double kHighDb = 80.0;
  static constexpr double kBucketsPerDb = 2.0;

  // The element of rank nRank (0 the smallest) of p[0 .. n-1], as
  // std::nth_element would place it, and the largest. n > 0, 0 <= nRank < n;
  // not-a-number counts as the lowest level.
  double Rank(const double* p, int32_t n, int32_t nRank, double* pMax = nullptr);
  // The same of levels k0 .. k0 + n - 1 known within a bound: the exact
  // values are asked for only where the quick ones cannot tell the rank or
  // the largest apart, and the results are those of the exact values.
  double Rank(const CBoundedLevels& levels, int32_t k0, int32_t n, int32_t nRank, double* pMax = nullptr);

 private:
  std::vector<int32_t> m_counts;
  std::vector<double> m_inBucket;
  std::vector<double> m_exact;
  struct CNear {
    double d;
    int32_t k;
  };
  std::vector<CNear> m_near;
  std::vector<int32_t> m_buckets;
};
