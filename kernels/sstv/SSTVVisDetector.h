// Finds VIS headers in the complex baseband (centred on 1900 Hz) and reads
// their code. Tone energies, not the discriminator, decide, so a header is
// read well below the signal-to-noise ratio where FM demodulation fails.
//
// Shares of power are of the power inside the SSTV band (1000 .. 2500 Hz).
// Coarse: every 10 ms the share of the power near the leader tone in a 30 ms
// window; a header ends where the 610 ms of leader before the last 300 ms
// are strong and those 300 ms are not leader. Fine: the tuning offset from
// the leader's spectrum peak, then the bit timing within +-10 ms from the
// energies of the start bit, the eight bits and the stop bit at their exact
// tones.
#pragma once

#include <complex>
#include <cstdint>
#include <vector>

#include "kernels/sstv/LaneSums.h"

namespace sstv {

struct SVisResult {
  int32_t nVis = 0;          // 7-bit code (parity checked), or a 16-bit one (low byte 0x23)
  double dOffsetHz = 0.0;    // tuning offset measured on the leader
  int64_t nEnd = 0;          // baseband sample index of the end of the stop bit
  double dQuality = 0.0;     // 0 .. 1, how clearly the bits stood out
};

// An FFT workspace and plan of one size.
struct CFftWork {
  CFftWork() = default;
  CFftWork(const CFftWork&) = delete;
  CFftWork& operator=(const CFftWork&) = delete;
  ~CFftWork();
  void PowerSpectrum(const std::complex<float>* p, int32_t n, int32_t nFft, std::vector<double>& out);
  int32_t nSize = 0;
  void* buf = nullptr;
  void* plan = nullptr;
};

class CVisDetector {
 public:
  explicit CVisDetector(double dBaseRate);

  void Process(const std::complex<float>* p, int32_t n, std::vector<SVisResult>& out);
  void Reset();

  // Share of the baseband's power inside the SSTV band lately (about half
  // a second): near 1 while a signal is there, the band's width over the
  // baseband's for noise alone, 0 for silence.
  double BandShare() const { return m_dBandShare; }
  // Baseband samples seen so far.
  int64_t Count() const { return m_nCount; }

 private:
  void Hop();
  enum class EDecode { None, Found, Wait };
  // Reads a header whose 8-bit stop bit would end at nEnd; Wait while a
  // 16-bit one might be there and bWideToo says its end has not come yet.
  EDecode Decode(int64_t nEnd, SVisResult& r, bool bWideToo);
  double LeaderPeakHz(int64_t nFrom, int64_t nTo);
  void PrepareBandPower(int64_t nFrom, double dShiftHz);
  // Power inside the band of the samples [p, p + n), after PrepareBandPower.
  double WindowBandPower(const std::complex<float>* p, int32_t n) const;
  // At least n phasors e^(-i w k), k = 0, 1, ..., kept for this header.
  const std::complex<double>* PhasorsFor(double w, int32_t n);
  const std::complex<float>& At(int64_t n) const { return m_hist[static_cast<size_t>(n - m_nHistBase)]; }

  double m_dRate;
  int32_t m_nHop, m_nWin, m_nFft;
  std::vector<std::complex<float>> m_hist;  // baseband from m_nHistBase on
  int64_t m_nHistBase = 0;
  int64_t m_nCount = 0;
  int64_t m_nNextHop = 0;
  std::vector<double> m_share;  // leader share per hop, newest last
  std::vector<int64_t> m_hopEnd;
  std::vector<double> m_score;
  int64_t m_nLastEnd = -1000000000;
  struct SPending {
    int64_t nEnd;   // where an 8-bit header's stop bit would end
    bool bWaiting;  // not 8 bits: waits for a 16-bit header's end
  };
  std::vector<SPending> m_pending;  // candidates not yet read
  CFftWork m_fftHop, m_fftLeader;
  std::vector<double> m_spec;
  std::vector<std::complex<double>> m_bandTaps;
  double m_dBandShift = 0.0;
  std::vector<double> m_bandSum;  // running sums of the band's power from m_nBandBase on
  std::vector<double> m_bandNorm;         // the band's power per sample, for the sums
  std::vector<float> m_bandRe, m_bandIm;  // the samples the band pass runs over
  CWindowLanes m_lanes;                   // the samples a header's timing is searched in
  int64_t m_nBandBase = 0;
  double m_dBandShare = 0.0;
  struct SPhasors {
    double w;
    std::vector<std::complex<double>> r;
  };
  std::vector<SPhasors> m_phasors;
};

}  // namespace sstv
