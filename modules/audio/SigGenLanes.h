// Two doubles at once, for the signal generator's loops (the build's baseline
// has no wider lanes; each operation is the scalar one, lane by lane).
#pragma once

#include <cstring>

using V2 = double __attribute__((vector_size(16)));

inline V2 Load2(const double* p) {
  V2 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void Store2(double* p, V2 v) { std::memcpy(p, &v, sizeof v); }
inline V2 Splat2(double x) { return V2{x, x}; }
