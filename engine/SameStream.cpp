/*
 * Measures the tolerance against the built rate, so 44100 continues up to 44541.
 */
#include "engine/SameStream.h"

#include <cmath>

bool IsSameStream(double dBuiltRate, double dRate) {
  if (!(std::isfinite(dBuiltRate) && dBuiltRate > 0.0 && std::isfinite(dRate) && dRate > 0.0)) return false;
  return std::fabs(dRate - dBuiltRate) <= kSameStreamTolerance * dBuiltRate;
}
