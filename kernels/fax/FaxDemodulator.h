// FM demodulator of the facsimile subcarrier: the shared discriminator with
// a low pass wide enough for the finest lines a chart holds. Beside the
// brightness it measures the subcarrier's signal-to-noise ratio over fixed
// windows of the input and chooses from it how far the brightness should be
// smoothed (the receiver applies that to each line): not at all on a clean
// signal, so that thin lines stay black, more as the noise grows. Puts out
// brightness, 0.0 at black (centre - shift / 2) and 1.0 at white (centre +
// shift / 2); a frequency offset of the channel shows as an offset of the
// brightness, which the receiver measures and takes off later.
#pragma once

#include <cstdint>
#include <vector>

#include "kernels/FmDiscriminator.h"

// One measuring window: where it ended (input samples since the start), the
// subcarrier's SNR in the discriminator's band over the last second (dB;
// -99 for silence, low for noise alone) and the smoothing chosen from it.
struct CFaxMeasure {
  int64_t nEnd = 0;
  double dSnrDb = -99.0;
  int32_t nSmoothing = 0;  // index into FaxSmoothingCycles(); 0: none
};

// The smoothing steps, each the cut-off of a low pass as pixels per cycle
// (0: no low pass).
int32_t FaxSmoothingCount();
double FaxSmoothingCycles(int32_t nSmoothing);

class CFaxDemodulator {
 public:
  // Below this SNR the input holds no subcarrier (silence, noise alone).
  static constexpr double kSignalDb = 0.0;

  // dRate: samples per second (> 0); dCentreHz, dShiftHz (> 0) in Hz.
  void Configure(double dRate, double dCentreHz, double dShiftHz);
  void Reset();
  // Writes one brightness value per input sample into pOut. Samples that
  // are not finite are taken as silence.
  void Process(const double* pIn, double* pOut, int32_t n);
  // Samples from an input change to the middle of the output's change.
  double GetDelay() const { return m_disc.Delay() + 0.5; }
  // The windows measured since the last call, oldest first; cleared by the caller.
  std::vector<CFaxMeasure>& Measures() { return m_measures; }
  const CFaxMeasure& Latest() const { return m_latest; }

 private:
  void EndWindow();

  double m_dRate = 11025.0;
  double m_dShiftHz = 800.0;
  CFmDiscriminator m_disc;
  int64_t m_nSamples = 0;
  int32_t m_nWindow = 2205, m_nInWindow = 0;
  double m_dSum2 = 0.0, m_dSum4 = 0.0;
  static constexpr int kWindows = 5;
  double m_dWin2[kWindows] = {}, m_dWin4[kWindows] = {};
  int32_t m_nWindows = 0;
  CFaxMeasure m_latest;
  std::vector<CFaxMeasure> m_measures;
};
