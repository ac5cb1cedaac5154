#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "display/SurfaceDamage.h"

namespace {

using Rows = std::vector<std::pair<int, int>>;

Rows BandsOf(const CSurfaceDamage& d) {
  Rows v;
  for (int i = 0; i < d.Bands(); ++i) v.push_back({d.Band(i).nTop, d.Band(i).nBottom});
  return v;
}

// Rows drawn on, in the order they are drawn, and the bands they leave:
// apart, top to bottom, at most four, every drawn row inside one.
TEST(SurfaceDamage, BandsHoldEveryRowDrawnAndStayApart) {
  const struct {
    Rows adds;
    Rows bands;
  } kCases[] = {
      {{}, {}},
      {{{5, 9}}, {{5, 9}}},
      {{{5, 9}, {6, 7}}, {{5, 9}}},
      {{{20, 30}, {0, 4}, {40, 44}}, {{0, 4}, {20, 30}, {40, 44}}},
      // Touching rows join; a band that spans two gaps joins three.
      {{{0, 4}, {4, 6}}, {{0, 6}}},
      {{{0, 4}, {10, 12}, {20, 22}, {3, 21}}, {{0, 22}}},
      {{{10, 12}, {0, 2}, {11, 30}}, {{0, 2}, {10, 30}}},
      // A fifth band: the two nearest each other join (here the new one
      // and the band below it).
      {{{0, 2}, {20, 22}, {40, 42}, {60, 62}, {44, 45}}, {{0, 2}, {20, 22}, {40, 45}, {60, 62}}},
      {{{0, 2}, {20, 22}, {40, 42}, {60, 62}, {90, 91}, {100, 101}}, {{0, 22}, {40, 42}, {60, 62}, {90, 101}}},
  };
  for (const auto& c : kCases) {
    CSurfaceDamage d;
    d.Reset();
    for (const auto& [t, b] : c.adds) d.Add(0, t, 10, b);
    EXPECT_EQ(BandsOf(d), c.bands);
    EXPECT_EQ(d.IsEmpty(), c.bands.empty());
    for (const auto& [t, b] : c.adds) {
      bool bIn = false;
      for (const auto& [bt, bb] : c.bands) bIn = bIn || (t >= bt && b <= bb);
      EXPECT_TRUE(bIn) << t << ".." << b;
    }
  }
}

TEST(SurfaceDamage, EmptyBoxesAndAll) {
  CSurfaceDamage d;
  d.Add(3, 5, 3, 9);  // no columns
  d.Add(0, 5, 4, 5);  // no rows
  EXPECT_TRUE(d.IsEmpty());
  d.Add(0, 1, 4, 2);
  EXPECT_EQ(d.Top(), 1);
  EXPECT_EQ(d.Bottom(), 2);
  EXPECT_EQ(d.Rows(), 1);
  d.AddAll();
  EXPECT_TRUE(d.IsAll());
  EXPECT_FALSE(d.IsEmpty());
  d.Reset();
  EXPECT_TRUE(d.IsEmpty());
  EXPECT_FALSE(d.IsAll());
}

}  // namespace
