/*
 * Fills an array with sines by the first method that matched std::sin bit for bit in a trial over
 * hard and spread arguments. The trial runs once, when the method is first asked for, and its
 * result is kept for the process. ExactSines looks at the rounding mode first, and on x86-64 a
 * mode other than nearest sends the batch to std::sin.
 */
#include "kernels/ExactSine.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "kernels/BoundedSine.h"
#include "kernels/LibrarySine.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

std::vector<double> SpreadArguments(size_t n) {
  std::vector<double> x(n);
  uint64_t s = 0x9E3779B97F4A7C15u;
  for (double& v : x) {
    s = s * 6364136223846793005u + 1442695040888963407u;
    // The top 53 bits fit a double exactly and give [0, 1); times 6.3 they reach just past 2pi
    // (about 6.283).
    v = static_cast<double>(s >> 11) * 0x1p-53 * 6.3;
  }
  return x;
}

bool AgreesWithLibrary(void (*fnSines)(const double*, double*, size_t), const std::vector<double>& x) {
  std::vector<double> y(x.size());
  fnSines(x.data(), y.data(), x.size());
  for (size_t i = 0; i < x.size(); ++i) {
    const double d = std::sin(x[i]);
    // Bytes are compared, so 0.0 and -0.0 count as different.
    if (std::memcmp(&y[i], &d, sizeof d) != 0) return false;
  }
  return true;
}

void Bounded(const double* pX, double* pOut, size_t n) { BoundedSines(pX, pOut, n); }

ESineMethod Choose() {
  if (!LibrarySinesCanRun()) return ESineMethod::kCalls;
  std::vector<double> x = HardSineArguments();
  const std::vector<double> spread = SpreadArguments(4096);
  x.insert(x.end(), spread.begin(), spread.end());
  if (AgreesWithLibrary(LibrarySines, x)) return ESineMethod::kLibrarysSteps;
  // Another library: the bounded method decides all but the doubtful.
  if (BoundedSinesCanRun() && AgreesWithLibrary(Bounded, x)) return ESineMethod::kBounded;
  return ESineMethod::kCalls;
}

ESineMethod Method() {
  static const ESineMethod m = Choose();
  return m;
}

// Both fast methods round to nearest, as the library does whatever the
// caller's mode.
bool RoundsToNearest() {
#if defined(__x86_64__)
  // Bits 13 and 14 of MXCSR select the rounding; both clear means nearest.
  return (_mm_getcsr() & 0x6000) == 0;
#else
  return true;
#endif
}

}  // namespace

std::vector<double> HardSineArguments() {
  std::vector<double> x = LibrarySineEdges();
  const std::vector<double> spread = SpreadArguments(16384);
  std::vector<double> y(spread.size()), doubtful(spread.size());
  // The buffer has room for the worst case; the returned count trims it to the arguments left to
  // std::sin.
  doubtful.resize(BoundedSines(spread.data(), y.data(), spread.size(), doubtful.data()));
  x.insert(x.end(), doubtful.begin(), doubtful.end());
  return x;
}

ESineMethod ExactSineMethod() { return Method(); }

bool ExactSinesAreFast() { return Method() != ESineMethod::kCalls; }

void ExactSines(const double* pX, double* pOut, size_t n) {
  const ESineMethod m = RoundsToNearest() ? Method() : ESineMethod::kCalls;
  if (m == ESineMethod::kLibrarysSteps) return LibrarySines(pX, pOut, n);
  if (m == ESineMethod::kBounded) {
    BoundedSines(pX, pOut, n);
    return;
  }
  for (size_t i = 0; i < n; ++i) pOut[i] = std::sin(pX[i]);
}
