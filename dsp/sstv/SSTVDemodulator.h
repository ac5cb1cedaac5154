// Turns audio into the instantaneous frequency of the SSTV tone: the signal
// is mixed down around 1900 Hz, low-pass filtered to the SSTV band (which
// also drops the mixer's image and the noise outside the band) and put
// through a quadrature discriminator. A decimated copy of the complex
// baseband feeds the VIS detector, which measures tone energies.
#pragma once

#include <complex>
#include <cstdint>
#include <vector>

namespace sstv {

class CDemodulator {
 public:
  static constexpr double kCentreHz = 1900.0;

  explicit CDemodulator(double dRate);

  // n samples in, n frequencies (Hz) out into pFreq; every Decimation()-th
  // baseband value is appended to base. Samples that are not finite count as
  // silence.
  void Process(const double* pIn, int32_t n, float* pFreq, std::vector<std::complex<float>>& base);
  void Reset();

  double Rate() const { return m_dRate; }
  int32_t Decimation() const { return m_nDecim; }
  double BasebandRate() const { return m_dRate / m_nDecim; }
  // Samples by which the frequency lags the input (the filter's delay).
  double Delay() const { return (static_cast<double>(m_taps.size()) - 1.0) / 2.0; }

 private:
  double m_dRate;
  int32_t m_nDecim;
  std::vector<double> m_taps;
  std::vector<std::complex<double>> m_hist;  // twice the taps, so a window never wraps
  size_t m_nPos = 0;
  std::complex<double> m_osc{1.0, 0.0}, m_step;
  std::complex<double> m_prev{0.0, 0.0};
  int32_t m_nDecimCount = 0;
  int32_t m_nRenorm = 0;
};

}  // namespace sstv
