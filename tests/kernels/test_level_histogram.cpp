// The rank by buckets against a full sort, over sizes, ranks and kinds of
// levels a waterfall meets (floors of -300 dB, ties, levels beyond the
// buckets' range, one bin).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "kernels/LevelHistogram.h"

namespace {

TEST(LevelHistogram, RanksAsAFullSortDoes) {
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> noise(-140.0, -20.0), wide(-400.0, 150.0);
  CLevelHistogram h;
  for (int32_t n : {1, 2, 3, 7, 64, 129, 1025, 8193}) {
    for (int nKind = 0; nKind < 5; ++nKind) {
      std::vector<double> v(static_cast<size_t>(n));
      for (double& d : v) {
        switch (nKind) {
          case 0: d = noise(gen); break;
          case 1: d = wide(gen); break;                            // beyond the buckets both ways
          case 2: d = std::round(noise(gen) * 4.0) / 4.0; break;   // ties on bucket edges
          case 3: d = gen() % 3 == 0 ? -300.0 : noise(gen); break;  // empty bins at the floor
          default: d = noise(gen);                                   // falling: the lowest last
        }
      }
      if (nKind == 4) std::sort(v.rbegin(), v.rend());
      for (int32_t nRank : {0, n / 5, n / 2, n - 1}) {
        std::vector<double> sorted = v;
        std::nth_element(sorted.begin(), sorted.begin() + nRank, sorted.end());
        double dMax = 0.0;
        EXPECT_EQ(h.Rank(v.data(), n, nRank, &dMax), sorted[static_cast<size_t>(nRank)])
            << "n = " << n << " kind " << nKind << " rank " << nRank;
        EXPECT_EQ(dMax, *std::max_element(v.begin(), v.end()));
      }
    }
  }
}

}  // namespace
