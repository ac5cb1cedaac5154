// The one rule for "is this record still the same stream".
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/SameStream.h"

namespace {

struct SCase {
  double dBuilt, dRate;
  bool bSame;
};

TEST(SameStream, WanderIsTheSameStreamAndAnotherNominalRateIsNot) {
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  const SCase cases[] = {
      {11025.0, 11025.0, true},
      {11025.0, 11025.0 + 1e-9, true},   // a stamp moved by a part per trillion
      {11025.0, 11025.13, true},         // the measured rate's ppm wander
      {11025.0, 11045.0, true},          // a card 0.2 % off
      {11025.0, 10940.0, true},          // 0.8 % slow
      {11025.0, 11025.0 * 1.011, false}, // more than a card is ever off
      {44100.0, 48000.0, false},         // a 44.1 kHz card read as 48 kHz
      {48000.0, 44100.0, false},
      {11025.0, 12000.0, false},
      {11025.0, 8000.0, false},
      {11025.0, kNaN, false},
      {kNaN, 11025.0, false},
      {11025.0, 0.0, false},
      {0.0, 0.0, false},
      {11025.0, -11025.0, false},
      {11025.0, std::numeric_limits<double>::infinity(), false},
  };
  for (const SCase& c : cases) EXPECT_EQ(IsSameStream(c.dBuilt, c.dRate), c.bSame) << c.dBuilt << " -> " << c.dRate;
}

}  // namespace
