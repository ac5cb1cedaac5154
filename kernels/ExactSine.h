// The sines of many arguments, each the very double std::sin gives, found
// about three times faster: a sine known to far better than a double is
// rounded, and only where that rounding is in doubt (the true value lies
// near the middle between two doubles, where the library itself may round
// either way) or the argument lies outside 0 .. 2pi does std::sin decide.
#pragma once

#include <cstddef>

// pOut[i] = std::sin(pX[i]) for i < n, bit for bit. pX and pOut may be one.
void ExactSines(const double* pX, double* pOut, size_t n);

// Whether the fast path is in use (the processor has it, and the library's
// sine agreed with it on a sample of arguments when first asked).
bool ExactSinesAreFast();
