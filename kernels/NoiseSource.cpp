/*
 * Steps a linear congruential generator and turns each accepted pair of its values into two
 * Gaussians, one returned and one kept for the next call.
 */
#include "kernels/NoiseSource.h"

#include <cmath>

namespace {
uint32_t g_nState = 1;
double g_dSpare = 0.0;
bool g_bSpareValid = false;
}  // namespace

int NoiseSource::Rand15() {
  g_nState = g_nState * 214013u + 2531011u;
  return static_cast<int>((g_nState >> 16) & 0x7FFF);
}

double NoiseSource::Uniform() { return Rand15() * 6.103701895199438e-05 - 1.0; }

double NoiseSource::Gaussian() {
  if (g_bSpareValid) {
    g_bSpareValid = false;
    return g_dSpare;
  }
  double a, b, s;
  // Points on or outside the unit circle are redrawn. s is never 0, as no integer draw maps to 0:
  // 16383 gives about -0.00003.
  do {
    a = Uniform();
    b = Uniform();
    s = a * a + b * b;
  } while (s >= 1.0);
  double f = std::sqrt(-2.0 * std::log(s) / s);
  g_dSpare = a * f;
  g_bSpareValid = true;
  return b * f;
}

void NoiseSource::Reset() {
  g_nState = 1;
  g_dSpare = 0.0;
  g_bSpareValid = false;
}

uint32_t NoiseSource::GetState() { return g_nState; }
bool NoiseSource::HasSpare() { return g_bSpareValid; }
