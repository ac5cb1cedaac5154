// A linear-phase band-pass filter for a transmitter's output: a Kaiser
// windowed-sinc FIR run by FFT (overlap-save), with its delay taken out so
// the output lines up with the input sample for sample and has its length.
#pragma once

#include <cstddef>
#include <vector>

namespace sstv {

class CBandLimiter {
 public:
  // Pass band dLowHz .. dHighHz (the -6 dB points), nTaps odd.
  CBandLimiter(double dRate, double dLowHz, double dHighHz, int nTaps = 201);
  ~CBandLimiter();
  CBandLimiter(const CBandLimiter&) = delete;
  CBandLimiter& operator=(const CBandLimiter&) = delete;

  // Filters the samples; appends what is ready to out (less than was given
  // until Flush).
  void Process(const double* pIn, size_t n, std::vector<double>& out);
  // Appends the rest, so that out holds exactly as many samples as went in.
  void Flush(std::vector<double>& out);

  const std::vector<double>& Taps() const { return m_taps; }

 private:
  void RunBlock(size_t nValid, std::vector<double>& out);

  std::vector<double> m_taps;
  int m_nFft = 0;
  size_t m_nBlock = 0;             // new samples per block
  std::vector<double> m_buffer;    // nTaps - 1 samples of history, then the block
  size_t m_nFill = 0;              // new samples in the buffer
  size_t m_nSkip = 0;              // outputs still to drop (the delay)
  size_t m_nIn = 0, m_nOut = 0;    // samples in and out so far
  double* m_pTime = nullptr;
  void* m_pFreq = nullptr;  // fftw_complex[m_nFft / 2 + 1]
  void* m_pTapsFreq = nullptr;
  void* m_pForward = nullptr;  // shared plans (FftwPlans)
  void* m_pInverse = nullptr;
};

}  // namespace sstv
