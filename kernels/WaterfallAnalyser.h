// The waterfall's signal processing, with no module or display in it: a
// windowed FFT (FFTW) of overlapping blocks of samples, levels in dBFS (a
// full-scale sine on a bin reads 0 dBFS whatever the window), averaging over
// the last few spectra and a decaying peak hold.
#pragma once

#include <cstdint>
#include <vector>

#include "kernels/FastLog10.h"
#include "kernels/RealFFT.h"

enum EWaterfallWindow : int32_t {
  kWaterfallHann = 0,
  kWaterfallBlackmanHarris = 1,
};

class CWaterfallAnalyser {
 public:
  static constexpr int32_t kMinSize = 256;
  static constexpr int32_t kMaxSize = 16384;
  // Averaging counts below 2 mean no averaging.
  static constexpr int32_t kMaxAveraging = 100;
  // How fast held peaks sink.
  static constexpr double kPeakDecayDbPerSecond = 10.0;
  // Levels of empty bins bottom out here instead of minus infinity.
  static constexpr double kLevelFloorDb = -300.0;

  static bool IsValidSize(int32_t n) { return n >= kMinSize && n <= kMaxSize && CRealFFT::IsValidSize(n); }
  static bool IsValidWindow(int32_t n) { return n == kWaterfallHann || n == kWaterfallBlackmanHarris; }

  CWaterfallAnalyser();

  // A new transform size (256 to 16384, a power of two), window and sample
  // rate in Hz; forgets every sample and spectrum seen. FALSE (nothing
  // changed) for values out of range.
  bool Configure(int32_t nSize, int32_t nWindow, double dRate);
  // 0 or 1: off; 2 to kMaxAveraging spectra. Restarts the average.
  void SetAveraging(int32_t nCount);
  void SetPeakHold(bool bOn);
  // Forgets the samples and spectra seen, keeps the settings.
  void Reset();

  // Takes samples until the next spectrum is complete (or all are taken);
  // returns how many it took. HasNewSpectrum() then tells whether one was.
  int32_t Feed(const double* pSamples, int32_t nCount);
  bool HasNewSpectrum() const { return m_bNew; }

  int32_t GetSize() const { return m_nSize; }
  int32_t GetWindow() const { return m_nWindow; }
  double GetRate() const { return m_dRate; }
  int32_t GetAveraging() const { return m_nAveraging; }
  bool GetPeakHold() const { return m_bPeakHold; }
  // N/2 + 1 bins from 0 Hz to half the rate.
  int32_t GetBinCount() const { return m_nSize / 2 + 1; }
  double GetBinWidth() const { return m_dRate / m_nSize; }
  // Samples between the starts of two spectra (half the size).
  int32_t GetHop() const { return m_nSize / 2; }
  // Spectra made since the last Configure or Reset.
  int64_t GetSpectrumCount() const { return m_nSpectra; }

  // The (averaged) power of each bin as squared amplitude: a sine of
  // amplitude A centred on a bin gives A^2 there.
  const std::vector<double>& GetPower() const { return m_power; }
  // The same in dBFS (made when first read after each spectrum).
  const std::vector<double>& GetLevels() const;
  // Level k exactly, as GetLevels()[k] reads it.
  double ExactLevel(int32_t k) const;
  // Quick levels, each within GetLevelBound() of the exact one (and exact
  // at kLevelFloorDb): what a picture decides its pixels from
  // (DecideMonotone), asking ExactLevel for the few near a boundary.
  const std::vector<double>& GetQuickLevels() const { return m_quick; }
  double GetLevelBound() const { return m_dLevelBound; }
  // Both, with ExactLevel for the exact ones (the exact levels themselves
  // once they are made).
  CBoundedLevels GetBoundedLevels() const;
  // The held peaks in dBFS (the levels while peak hold is off).
  const std::vector<double>& GetPeaks() const { return m_bPeakHold ? m_peaks : GetLevels(); }
  // Sum of the window's coefficients.
  double GetWindowSum() const { return m_dWindowSum; }

 private:
  void MakeSpectrum();

  int32_t m_nSize = 0;
  int32_t m_nWindow = kWaterfallHann;
  double m_dRate = 11025.0;
  int32_t m_nAveraging = 0;
  bool m_bPeakHold = false;

  CRealFFT m_fft;
  std::vector<double> m_window;
  std::vector<double> m_scale;   // per bin: |X|^2 to squared amplitude
  std::vector<double> m_samples;  // the block being filled
  int32_t m_nFill = 0;
  bool m_bNew = false;
  int64_t m_nSpectra = 0;
  double m_dWindowSum = 0.0;

  std::vector<double> m_raw;      // this block's squared amplitudes
  std::vector<double> m_history;  // the last m_nAveraging raw spectra, a ring
  std::vector<double> m_sum;      // their sum
  int32_t m_nHistoryNext = 0;
  int32_t m_nHistoryFill = 0;

  std::vector<double> m_power;
  std::vector<double> m_quick;
  double m_dLevelBound = 0.0;
  mutable std::vector<double> m_levels;
  mutable bool m_bLevelsExact = true;  // m_levels are those of m_power
  std::vector<double> m_peaks;
};

// Window coefficients of a periodic window of n points.
void MakeWaterfallWindow(int32_t nWindow, int32_t n, double* pOut);
