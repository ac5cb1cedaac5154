// The FM discriminator the receivers share: the input is mixed down so that
// a centre frequency sits at 0 Hz, the complex baseband is low-passed with
// the FIR kernel's block path (which also drops the mixer's image) and the
// phase step between successive kept samples is measured with a fast
// arctangent. Block in, instantaneous frequency out: a step of s radians per
// kept sample is a frequency of centre + s * Rate() / (2 pi) Hz.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kernels/FirDesign.h"

// atan2(y, x) to within 4e-8 rad, 0 for (0, 0); several times faster than
// the library's.
double FastAtan2(double y, double x);
// out[i] = FastAtan2(y[i], x[i]), bit for bit, several at a time.
void FastAtan2Block(const double* y, const double* x, double* out, size_t n);

class CFmDiscriminator {
 public:
  // dRate: input samples per second (> 0); dCentreHz: mixed to 0 Hz; taps:
  // the baseband low pass (at least one); nDecim (>= 1): one filtered sample
  // in nDecim is kept and discriminated.
  void Configure(double dRate, double dCentreHz, std::vector<double> taps, int32_t nDecim = 1);
  // Another low pass of the same length, from the next block on: the
  // samples already taken stay in the filter.
  void SetTaps(const std::vector<double>& taps);
  void Reset();

  // Takes n samples (those that are not finite count as silence); returns
  // how many were kept. For each kept sample k: Re()[k], Im()[k] (the
  // filtered baseband) and Step()[k] (radians since the previous kept
  // sample, -pi .. pi; 0 where the baseband is silent). Valid until the next
  // call.
  int32_t Process(const double* pIn, int32_t n);
  const double* Re() const { return m_keptRe.data(); }
  const double* Im() const { return m_keptIm.data(); }
  const double* Step() const { return m_step.data(); }

  double InputRate() const { return m_dRate; }
  int32_t Decimation() const { return m_nDecim; }
  int32_t Taps() const { return static_cast<int32_t>(m_taps.size()); }
  // Input samples by which the baseband lags the input.
  double Delay() const { return (static_cast<double>(m_taps.size()) - 1.0) / 2.0; }

 private:
  double m_dRate = 11025.0;
  int32_t m_nDecim = 1, m_nDecimCount = 0;
  std::vector<double> m_taps{1.0};
  // The mixed-down input, real and imaginary parts apart: the filter's older
  // samples, then the block; the block filtered (small decimations); the
  // kept samples filtered, and where they lie.
  std::vector<double> m_histRe, m_histIm, m_outRe, m_outIm, m_keptRe, m_keptIm, m_step;
  std::vector<size_t> m_at;
  // The block's samples by phase of the decimation (the kept samples' filter).
  std::vector<double> m_phaseRe, m_phaseIm;
  std::vector<int32_t> m_phaseAt;
  // Each kept sample times the previous one's conjugate.
  std::vector<double> m_dotRe, m_dotIm;
  void PhaseSteps(size_t nKept);
  std::complex<double> m_osc{1.0, 0.0}, m_oscStep{1.0, 0.0};
  double m_dPrevRe = 0.0, m_dPrevIm = 0.0;
  int32_t m_nRenorm = 0;
};
