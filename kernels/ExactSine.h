// The sines of many arguments, each the very double std::sin gives, found
// several times faster than by calling it: by the library's own steps in
// four lanes where the library is the one they replicate, else by a sine
// known to far better than a double is rounded, the library deciding only
// where that rounding is in doubt. Each method is checked against the
// library at first use and used only if it agrees.
#pragma once

#include <cstddef>
#include <vector>

// pOut[i] = std::sin(pX[i]) for i < n, bit for bit. pX and pOut may be one.
void ExactSines(const double* pX, double* pOut, size_t n);

enum class ESineMethod {
  kLibrarysSteps,  // LibrarySines
  kBounded,        // BoundedSines
  kCalls,          // std::sin for each
};

// The method chosen at first use (rounding to nearest; under another
// rounding mode every sine is std::sin's call).
ESineMethod ExactSineMethod();

// Whether one of the fast methods is in use.
bool ExactSinesAreFast();

// Arguments where the methods are most likely to part from the library:
// its own branch points, and those among 16384 spread over 0 .. 2pi where
// the bounded method's rounding is in doubt. The check at first use takes
// them and some thousands more.
std::vector<double> HardSineArguments();
