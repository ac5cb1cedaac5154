// The receivers' manual clock knob: positions 0 to 100, 50 for a factor of
// 1, each position dStep away from the next.
#pragma once

#include <cmath>

inline double ClockFromKnobPos(int nPos, double dStep) { return 1.0 + (nPos - 50) * dStep; }

// The nearest position, so that every position comes back as itself.
inline int KnobPosFromClock(double dClock, double dStep) {
  const double p = std::round((dClock - 1.0) / dStep);
  if (!(p > -50.0)) return 0;
  if (p > 50.0) return 100;
  return static_cast<int>(p) + 50;
}
