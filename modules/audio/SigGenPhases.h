// The signal generator's phase: phi <- phi + d, less 2pi once when it reaches
// 2pi (a falling phase is brought back into [0, 2pi) as well). Many phases
// are found at once, each with the very bits of the step-by-step loop.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>

// The decimal rounding the generator wraps at, used as it is.
inline constexpr double kSigGenTwoPi = 6.28318530718;

// A phase run below 0 by a negative frequency, wrapped at the bottom too so
// that square and triangle keep their shape (out of line: the loops that
// step the phase keep it in a register).
[[gnu::cold]] double WrapPhaseBelowZero(double phi);

// One step of the phase.
inline double AdvancePhase(double phi, double d) {
  phi += d;
  if (phi >= kSigGenTwoPi) {
    phi -= kSigGenTwoPi;
  } else if (phi < 0.0) [[unlikely]] {
    phi = WrapPhaseBelowZero(phi);
  }
  return phi;
}

// The periods of one step that a generator has met, kept from call to call
// so that later periods are written out at once (see SigGenPhases.cpp).
class CSigGenPeriods {
 public:
  CSigGenPeriods();
  ~CSigGenPeriods();
  CSigGenPeriods(const CSigGenPeriods&) = delete;
  CSigGenPeriods& operator=(const CSigGenPeriods&) = delete;

  struct CData;
  std::unique_ptr<CData> m_p;
};

// pPhases[i] = the phase before step i, for i < n, with one step d for all;
// dPhase is left after the n steps. The same as n calls of AdvancePhase.
// pPeriods (may be null: then what is learnt lasts this call) carries the
// periods met from one call to the next.
void SigGenPhases(double& dPhase, double d, double* pPhases, int32_t n, CSigGenPeriods* pPeriods = nullptr);
