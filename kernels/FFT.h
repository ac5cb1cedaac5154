// The magnitude spectrum of a record of samples: a radix-2 transform of the
// record's first N samples (N the largest power of two not above its count,
// at most 1024), whose lower N/2 magnitudes go into another record. The
// twiddles are made once by their recurrence and the butterflies run several
// at a time, with the bits of the one-at-a-time transform.
#pragma once

#include <cstddef>

#include "engine/DspRecord.h"

constexpr int kFFTMaxPoints = 1024;

// FALSE (out untouched) when the input holds fewer than 2 samples, is not
// dspDOUBLE, or out's record cannot take N/2 doubles. Otherwise out holds the
// N/2 magnitudes and its count is N/2; its type, capacity and rate stay.
// Not re-entrant: one workspace serves all callers.
bool FFT(const CDspRecord& in, CDspRecordRef& out);

// Elements the shared workspace holds (0 before the first transform).
size_t FFTWorkspaceSize();

// The butterfly code the transform runs: the widest the processor has,
// chosen at start; every path gives the same bits. Setting one the processor
// lacks fails and keeps the current path.
enum class EFFTPath { Plain, SSE2, AVX2 };
EFFTPath FFTGetPath();
bool FFTSetPath(EFFTPath ePath);
