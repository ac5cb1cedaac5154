// Pixel values round as std::lround does, halves and their neighbours too.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kernels/sstv/SSTVColour.h"

namespace {

uint8_t ByLround(double v) {
  // Written as a negation so that NaN, which fails every comparison, gives 0 too.
  if (!(v > 0.0)) return 0;
  if (v >= 255.0) return 255;
  return static_cast<uint8_t>(std::lround(v));
}

}  // namespace

TEST(SstvColour, ClampByteRoundsAsLround) {
  const double inf = std::numeric_limits<double>::infinity();
  for (int k = -2; k <= 257; ++k) {
    for (double v : {k + 0.0, k + 0.5, k + 0.25, k + 0.75}) {
      // The neighbours on both sides of a half must part: 2.5 gives 3, the double just below it 2.
      for (double w : {std::nextafter(v, -inf), v, std::nextafter(v, inf)})
        EXPECT_EQ(sstv::ClampByte(w), ByLround(w)) << w;
    }
  }
  // The first value is the largest double below 0.5: adding 0.5 to it gives exactly 1.0, so
  // rounding by floor(v + 0.5) would return 1 instead of 0.
  for (double v : {0.49999999999999994, 1e-300, 254.99999999999997, -0.0, std::nan(""), inf, -inf})
    EXPECT_EQ(sstv::ClampByte(v), ByLround(v)) << v;
}
