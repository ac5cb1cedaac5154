// Sines found as double-doubles, about three times faster than the library:
// each is known to far better than a double is rounded, and only where that
// rounding is in doubt (the true value lies near the middle between two
// doubles, where the library itself may round either way) or the argument
// lies outside 0 .. 2pi does std::sin decide. Whatever the library, each is
// then the double std::sin gives, as far as its rounding was ever seen off
// the nearest by less than the margin kept (ExactSines checks at first use).
#pragma once

#include <cstddef>

// Whether this processor can run the fast path (AVX2 and FMA); without it
// BoundedSines calls std::sin for every argument.
bool BoundedSinesCanRun();

// pOut[i] = sin(pX[i]) for i < n; pX and pOut may be one. Returns how many
// were left to std::sin; their arguments go to pDoubtful when it is given
// (room for n).
size_t BoundedSines(const double* pX, double* pOut, size_t n, double* pDoubtful = nullptr);
