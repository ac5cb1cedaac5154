// The program-wide noise of the signal generators: one 15-bit pseudo-random
// sequence (state starting at 1, never reseeded, so the noise repeats from
// one program start to the next) and one Gaussian spare shared by every
// generator.
#pragma once

#include <cstdint>

namespace NoiseSource {
// Next value of the sequence, 0 to 32767.
int Rand15();
// Uniform in [-1, +1]: r * 2/32767 - 1.
double Uniform();
// Gaussian of unit variance (polar method with the cached spare).
double Gaussian();

// Back to the state at program start (tests and benchmarks).
void Reset();
uint32_t GetState();
bool HasSpare();
}  // namespace NoiseSource
