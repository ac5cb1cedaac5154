// Sines computed four at a time by the very steps the system's C library
// (GNU libc 2.36, its build for processors with fused multiply-add) takes
// for one, so that each is the double std::sin gives there, without calls.
#pragma once

#include <cstddef>
#include <vector>

// Whether this processor can run LibrarySines (AVX2 and FMA).
bool LibrarySinesCanRun();

// pOut[i] = the library's sin(pX[i]) for i < n; pX and pOut may be one.
// Arguments of 105414350 and more in size, infinities and NaNs are passed
// to std::sin. Only for a processor LibrarySinesCanRun says yes to, and
// only bit for bit where the library is the one named above: ExactSines
// checks that before it relies on it.
void LibrarySines(const double* pX, double* pOut, size_t n);

// Arguments at and beside the points where the library's steps change
// (its ranges, the series' bound, the table's rounding, the quadrants) up
// to 2pi, and their negatives.
std::vector<double> LibrarySineEdges();
