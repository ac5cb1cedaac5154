// FM demodulator of the facsimile subcarrier: mixes the carrier down to zero,
// low-passes the complex baseband and measures the phase step per sample.
// Puts out brightness, 0.0 at black (centre - shift / 2) and 1.0 at white
// (centre + shift / 2); a frequency offset of the channel shows as an offset
// of the brightness, which the receiver measures and takes off later.
#pragma once

#include <complex>
#include <cstdint>
#include <vector>

class CFaxDemodulator {
 public:
  // dRate: samples per second (> 0); dCentreHz, dShiftHz (> 0) in Hz.
  void Configure(double dRate, double dCentreHz, double dShiftHz);
  void Reset();
  // Writes one brightness value per input sample into pOut. Samples that
  // are not finite are taken as silence.
  void Process(const double* pIn, double* pOut, int32_t n);
  // Samples from an input change to the middle of the output's change.
  double GetDelay() const { return (m_nFilterLength - 1.0) / 2.0 + 0.5; }

 private:
  double m_dRate = 11025.0;
  double m_dShiftHz = 800.0;
  std::vector<double> m_taps;
  int32_t m_nFilterLength = 33;  // taps before the padding
  std::vector<double> m_histI, m_histQ;  // twice the taps long, so a window is contiguous
  int32_t m_nPos = 0;
  std::complex<double> m_osc{1.0, 0.0}, m_step{1.0, 0.0};
  std::complex<double> m_prev{0.0, 0.0};
  int32_t m_nRenorm = 0;
};
