// Turns audio into the instantaneous frequency of the SSTV tone: the signal
// is mixed down around 1900 Hz, low-pass filtered to the SSTV band (which
// also drops the mixer's image and the noise outside the band) and put
// through a quadrature discriminator. Beside the frequency it gives the
// sync likeness: the share of the SSTV band's power (about 1000 .. 2500 Hz)
// that lies within about 250 Hz of the sync tone over 4 ms, which stays
// clear far below the signal-to-noise ratio where the discriminator fails.
// Noise beside the band (a receiver's wide audio) is left out of the share:
// the 4 ms power is scaled by the band's part of the baseband's power over
// the last fifth of a second. A decimated copy of the complex baseband
// feeds the VIS detector, which measures tone energies.
#pragma once

#include <complex>
#include <cstdint>
#include <utility>
#include <vector>

#include "kernels/FmDiscriminator.h"

namespace sstv {

class CDemodulator {
 public:
  static constexpr double kCentreHz = 1900.0;

  // The input is taken down by a whole factor to about 5 to 10 kHz (the
  // complex baseband of +-2 kHz needs no more): Rate() is the rate of the
  // outputs, InputRate() that of the input.
  explicit CDemodulator(double dInputRate);
  static int32_t InputDecimation(double dInputRate);

  // n samples in; for every InputDecimation()-th of them a frequency (Hz)
  // into pFreq and a sync likeness (0 .. 1, aligned with the frequency) into
  // pSync (room for n / InputDecimation() + 1 each); every Decimation()-th
  // output's baseband value is appended to base. Returns the outputs made.
  // Samples that are not finite count as silence.
  int32_t Process(const double* pIn, int32_t n, float* pFreq, float* pSync, std::vector<std::complex<float>>& base);
  void Reset();
  // Where the sync tone is expected, for a mistuned receiver.
  void SetSyncOffset(double dHz);
  // The SSTV band's power density over that just below it (450 .. 850 Hz)
  // over the last half second: about 1 for noise of any spread, well above
  // for a signal; 0 for silence.
  double BandOverGuard() const;
  static double GuardSeconds();

  double Rate() const { return m_dRate; }
  double InputRate() const { return m_dInRate; }
  int32_t Decimation() const { return m_nDecim; }
  double BasebandRate() const { return m_dRate / m_nDecim; }
  // Output samples by which the baseband lags the input (the filter's
  // delay), and by which the frequency and sync outputs lag the baseband.
  double Delay() const { return (static_cast<double>(m_nTaps) - 1.0) / 2.0 / m_nInDecim; }
  int32_t SyncDelay() const { return m_nBox / 2; }

 private:
  void UpdateBandPart(size_t i, bool bPart, bool bGuard, double dBand, double dGuard);

  double m_dInRate, m_dRate;
  int32_t m_nInDecim;
  int32_t m_nDecim;
  int32_t m_nTaps = 0;
  CFmDiscriminator m_disc;
  int32_t m_nDecimCount = 0;
  int32_t m_nRenorm = 0;
  // Sync likeness: the baseband turned so the sync tone sits at 0 Hz, and
  // running sums over a box of m_nBox samples.
  int32_t m_nBox = 1;
  std::complex<double> m_syncOsc{1.0, 0.0}, m_syncStep{1.0, 0.0};
  std::vector<std::complex<double>> m_boxZ;
  std::vector<double> m_boxP;
  std::vector<float> m_freqDelay;
  size_t m_nBoxPos = 0;
  std::complex<double> m_sumZ{0.0, 0.0};
  double m_dSumP = 0.0;
  std::vector<double> m_shareNum, m_shareDen;  // the block's likenesses before their division
  std::vector<size_t> m_bandAt;                 // the block's outputs that update the band's part
  std::vector<double> m_bandPowers;             // the band's and the guard's power at each
  int32_t m_nResum = 0;
  // The band's part of the power: the baseband through a band pass on the
  // band at every kBandEvery-th output, against the whole baseband's, both
  // averaged.
  static constexpr int32_t kBandEvery = 32;
  static constexpr int32_t kGuardEvery = 16;  // the signal test wants more samples
  int32_t m_nGuardCount = 0;
  std::vector<double> m_bandRe, m_bandIm;  // the band pass, the oldest sample's tap first
  std::vector<double> m_histRe, m_histIm;  // the band pass's older outputs, then the block's
  int32_t m_nBandCount = 0;
  double m_dBandPower = 0.0, m_dAllPower = 0.0;
  double m_dShareScale = 1.0;  // 1 / (box length * the band's part)
  std::vector<double> m_guardRe, m_guardIm;  // the band below it, likewise
  std::vector<std::pair<double, double>> m_guardWindow;  // band and guard power, the last half second
  size_t m_nGuardPos = 0;
  double m_dBandSlow = 0.0, m_dGuardSlow = 0.0;
};

}  // namespace sstv
