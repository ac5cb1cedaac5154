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

// Levels known only within a bound rank as their exact values do: quick
// values pushed to either end of the bound, so that near-equal levels swap
// places, across bucket edges, with floors (exact there) and clusters
// closer together than the bound.
TEST(LevelHistogram, BoundedLevelsRankAsTheirExactValues) {
  std::mt19937 gen(9);
  std::uniform_real_distribution<double> noise(-140.0, -20.0), wide(-400.0, 150.0), unit(-1.0, 1.0);
  const double b = 1e-9;
  CLevelHistogram h;
  for (int32_t n : {1, 2, 5, 129, 1025}) {
    for (int nKind = 0; nKind < 6; ++nKind) {
      std::vector<double> e(static_cast<size_t>(n)), q(e.size());
      const double dFloor = nKind == 1 ? -INFINITY : -300.0;
      for (size_t i = 0; i < e.size(); ++i) {
        switch (nKind) {
          case 0: e[i] = noise(gen); break;
          case 1: e[i] = wide(gen); break;                                    // no floor
          case 2: e[i] = std::round(noise(gen) * 2.0) / 2.0 + unit(gen) * 2 * b; break;  // on bucket edges
          case 3: e[i] = gen() % 3 == 0 ? -300.0 : noise(gen); break;           // some at the floor
          case 4: e[i] = gen() % 4 != 0 ? -300.0 : -300.0 + std::fabs(unit(gen)) * 3 * b; break;  // mostly
          default: e[i] = -77.0 + (gen() % 8) * 0.3 * b;                         // a cluster
        }
        const double dPush = i % 3 == 0 ? b : i % 3 == 1 ? -b : unit(gen) * b;
        q[i] = e[i] == dFloor ? e[i] : std::max(e[i] + dPush, dFloor);
      }
      const CBoundedLevels levels{q.data(), n, b, [&](int32_t k) { return e[static_cast<size_t>(k)]; }, dFloor};
      for (int32_t k0 : {0, n / 3}) {
        const int32_t m = n - k0;
        for (int32_t nRank : {0, m / 5, m / 2, m - 1}) {
          std::vector<double> sorted(e.begin() + k0, e.end());
          std::nth_element(sorted.begin(), sorted.begin() + nRank, sorted.end());
          double dMax = 0.0;
          EXPECT_EQ(h.Rank(levels, k0, m, nRank, &dMax), sorted[static_cast<size_t>(nRank)])
              << "n = " << n << " kind " << nKind << " from " << k0 << " rank " << nRank;
          EXPECT_EQ(dMax, *std::max_element(e.begin() + k0, e.end()));
        }
      }
    }
  }
}

}  // namespace
