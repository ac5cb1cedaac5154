// A real-input FFT of a power-of-two size, done by FFTW with the program's
// shared plan of that size; callers never see FFTW's types.
#pragma once

#include <cstdint>

class CRealFFT {
 public:
  static constexpr int32_t kMinSize = 2;
  static constexpr int32_t kMaxSize = 1 << 16;

  CRealFFT() = default;
  ~CRealFFT();
  CRealFFT(const CRealFFT&) = delete;
  CRealFFT& operator=(const CRealFFT&) = delete;

  static bool IsValidSize(int32_t n) { return n >= kMinSize && n <= kMaxSize && (n & (n - 1)) == 0; }

  // FALSE (and the size unchanged) for a size that is not a power of two
  // from kMinSize to kMaxSize, or when memory runs out.
  bool SetSize(int32_t n);
  int32_t GetSize() const { return m_nSize; }
  // The n input samples the next transform reads; null before SetSize.
  double* Input() { return m_pIn; }

  // Forward transform without scaling, X[k] = sum x[n] e^(-2 pi i kn/N):
  // writes |X[k]|^2 for k = 0 .. N/2 (N/2 + 1 values) into pPower. The
  // input is left as it was.
  void PowerSpectrum(double* pPower);

 private:
  void Free();

  int32_t m_nSize = 0;
  double* m_pIn = nullptr;
  double* m_pOut = nullptr;  // N/2 + 1 complex values, interleaved
  void* m_pPlan = nullptr;   // owned by the plan cache
};
