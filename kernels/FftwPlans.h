// The program's FFTW plans: made once per kind, size and flags under one
// lock (FFTW's planner is not re-entrant) and kept for the life of the
// program, so every user of a size shares one plan. A plan from here is run
// with FFTW's new-array functions on arrays from fftw_alloc_* (the planner
// sees arrays of that alignment), in place or apart as it was planned.
// Null when FFTW cannot make the plan or memory runs out.
#pragma once

#include <fftw3.h>

namespace FftwPlans {

// Real to complex, n real samples in, n/2 + 1 complex values out, apart.
fftw_plan RealToComplex(int n, unsigned flags);
// Complex to real, the inverse of RealToComplex (not normalised), apart.
fftw_plan ComplexToReal(int n, unsigned flags);
// Complex of n points, in place; sign FFTW_FORWARD or FFTW_BACKWARD.
fftw_plan ComplexInPlace(int n, int sign, unsigned flags);

}  // namespace FftwPlans
