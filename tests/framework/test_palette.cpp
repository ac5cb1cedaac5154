/*
 * Checks the 256-entry palette that CAppPalette builds and its search for the nearest colour.
 * Entries 10-225 are a 6 x 6 x 6 colour cube and 226-245 a grey ramp, with ten fixed colours at
 * each end. The tests look at single entries, at the formulas behind the ranges, and at lookups
 * against a plain search. Nothing can be read from a palette until Build() has run.
 */
#include <gtest/gtest.h>

#include "framework/AppPalette.h"

namespace {

CAppPalette Built() {
  CAppPalette p;
  p.Build();
  return p;
}

void ExpectEntry(const CAppPalette& p, int i, int r, int g, int b) {
  const PALETTEENTRY& e = p.GetEntry(i);
  EXPECT_EQ(e.peRed, r) << "entry " << i;
  EXPECT_EQ(e.peGreen, g) << "entry " << i;
  EXPECT_EQ(e.peBlue, b) << "entry " << i;
}

}  // namespace

TEST(AppPalette, NamedEntries) {
  CAppPalette p = Built();
  ASSERT_EQ(p.GetEntryCount(), 256);
  ExpectEntry(p, 10, 0, 0, 0);
  // 225 is 10 + 215, the cube's brightest corner, which stops at 212; full white exists only as
  // entry 255.
  ExpectEntry(p, 225, 212, 212, 212);
  ExpectEntry(p, 226, 0, 0, 0);
  ExpectEntry(p, 245, 242, 242, 242);
  ExpectEntry(p, 190, 212, 0, 0);
  ExpectEntry(p, 15, 0, 0, 212);
}

TEST(AppPalette, CubeAndGreysFollowTheirFormulas) {
  CAppPalette p = Built();
  // Steps of 212 / 5 rounded to nearest: 84.8 becomes 85 and 127.2 becomes 127.
  const int levels[6] = {0, 42, 85, 127, 170, 212};
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) {
        // Blue varies fastest and red slowest: full red alone is 10 + 36 * 5 = 190.
        int i = 10 + 36 * r + 6 * g + b;
        ExpectEntry(p, i, levels[r], levels[g], levels[b]);
        EXPECT_EQ(p.GetEntry(i).peFlags, PC_NOCOLLAPSE);
      }
  for (int k = 0; k < 20; ++k) {
    // Integer division drops the fraction, so step 1 is 12 (from 12.75) and the last, step 19, is
    // 242.
    ExpectEntry(p, 226 + k, 255 * k / 20, 255 * k / 20, 255 * k / 20);
    EXPECT_EQ(p.GetEntry(226 + k).peFlags, PC_NOCOLLAPSE);
  }
  ExpectEntry(p, 227, 12, 12, 12);
  ExpectEntry(p, 228, 25, 25, 25);
}

TEST(AppPalette, StaticColoursAtBothEnds) {
  CAppPalette p = Built();
  ExpectEntry(p, 0, 0, 0, 0);
  ExpectEntry(p, 7, 192, 192, 192);
  ExpectEntry(p, 8, 192, 220, 192);
  ExpectEntry(p, 9, 166, 202, 240);
  ExpectEntry(p, 246, 255, 251, 240);
  ExpectEntry(p, 248, 128, 128, 128);
  ExpectEntry(p, 249, 255, 0, 0);
  ExpectEntry(p, 250, 0, 255, 0);
  ExpectEntry(p, 251, 255, 255, 0);
  ExpectEntry(p, 254, 0, 255, 255);
  ExpectEntry(p, 255, 255, 255, 255);
  // The fixed colours carry no flag, unlike the cube and the greys with PC_NOCOLLAPSE.
  for (int i : {0, 9, 246, 255}) EXPECT_EQ(p.GetEntry(i).peFlags, 0) << i;
}

TEST(AppPalette, NearestEntryTakesTheLowestIndexOnTies) {
  CAppPalette p = Built();
  // Black is entries 0, 10 and 226; white is 255 only.
  EXPECT_EQ(p.GetNearestPaletteIndex(0, 0, 0), 0);
  EXPECT_EQ(p.GetNearestPaletteIndex(255, 255, 255), 255);
  EXPECT_EQ(p.GetNearestPaletteIndex(0, 255, 255), 254);
  // The cube holds (212, 0, 0) exactly, so it wins over the pure red at 249.
  EXPECT_EQ(p.GetNearestPaletteIndex(212, 0, 0), 190);
  // Grey 102 is grey step 8; 165 step 13; 51 step 4.
  EXPECT_EQ(p.GetNearestPaletteIndex(102, 102, 102), 234);
  EXPECT_EQ(p.GetNearestPaletteIndex(165, 165, 165), 239);
  EXPECT_EQ(p.GetNearestPaletteIndex(51, 51, 51), 230);
  // (212, 212, 127): cube (212, 212, 127) exactly.
  EXPECT_EQ(p.GetNearestPaletteIndex(212, 212, 127), 10 + 36 * 5 + 6 * 5 + 3);
  // Colour values: palette-relative and plain map alike; an index is itself.
  EXPECT_EQ(p.GetNearestPaletteIndex(PALETTERGB(255, 255, 0)), 251);
  EXPECT_EQ(p.GetNearestPaletteIndex(RGB(255, 255, 0)), 251);
  // Here the value names an entry, so 77 comes back without any colour search.
  EXPECT_EQ(p.GetNearestPaletteIndex(PALETTEINDEX(77)), 77);
}

TEST(AppPalette, NearestIsTheLeastSquaredDistanceEverywhere) {
  CAppPalette p = Built();
  // The casts keep the low 8 bits, and the different multipliers scatter the 586 samples over the
  // colour space.
  for (int c = 0; c < 4096; c += 7) {
    uint8_t r = static_cast<uint8_t>(c * 37), g = static_cast<uint8_t>(c * 11 + 3), b = static_cast<uint8_t>(c * 5);
    int best = -1, bestD = 0;
    for (int i = 0; i < 256; ++i) {
      const PALETTEENTRY& e = p.GetEntry(i);
      int d = (e.peRed - r) * (e.peRed - r) + (e.peGreen - g) * (e.peGreen - g) + (e.peBlue - b) * (e.peBlue - b);
      // The strict < keeps the first of equally distant entries, matching the lowest-index rule
      // for ties.
      if (best < 0 || d < bestD) best = i, bestD = d;
    }
    EXPECT_EQ(p.GetNearestPaletteIndex(r, g, b), best) << int(r) << "," << int(g) << "," << int(b);
  }
}

TEST(AppPalette, EmptyUntilBuiltAndRebuildReplaces) {
  CAppPalette p;
  EXPECT_FALSE(p.IsBuilt());
  EXPECT_EQ(p.GetEntryCount(), 0);
  PALETTEENTRY buf[4];
  EXPECT_EQ(p.GetPaletteEntries(0, 4, buf), 0);
  EXPECT_TRUE(p.Build());
  // A second Build must leave 256 entries, not append another set.
  EXPECT_TRUE(p.Build());
  EXPECT_EQ(p.GetEntryCount(), 256);
  ExpectEntry(p, 225, 212, 212, 212);
  EXPECT_EQ(p.GetPaletteEntries(2, 4, buf), 4);
  EXPECT_EQ(buf[3], p.GetEntry(5));
  PALETTEENTRY tail[10];
  // Only entries 250-255 exist from there, so six are copied and the rest of tail stays unset.
  EXPECT_EQ(p.GetPaletteEntries(250, 10, tail), 6);
  EXPECT_EQ(tail[5], p.GetEntry(255));
  p.DeleteObject();
  EXPECT_EQ(p.GetEntryCount(), 0);
}
