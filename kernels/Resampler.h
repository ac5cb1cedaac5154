// Sample-rate conversion of one channel, for WAVE files whose rate is not
// 11025, 22050 or 44100 samples per second: single precision in (exact for
// 16-bit samples), double out. Built on libsoxr (high quality, linear
// phase).
#pragma once

#include <cstddef>
#include <cstdint>

class CResampler {
 public:
  CResampler() = default;
  ~CResampler();
  CResampler(const CResampler&) = delete;
  CResampler& operator=(const CResampler&) = delete;

  // FALSE when the conversion cannot be set up.
  bool Create(double dInRate, double dOutRate);
  void Destroy();
  bool IsCreated() const { return m_pSoxr != nullptr; }

  // Takes up to nIn input samples (pIn null: the input has ended, drain what
  // is left) and writes up to nOutMax output samples; returns the number
  // written and sets nConsumed. Returns -1 on error.
  int64_t Process(const float* pIn, size_t nIn, size_t& nConsumed, double* pOut, size_t nOutMax);

  // Output samples for nIn input samples, as the converter makes them:
  // nIn * out / in rounded to the nearest, halves up.
  static int64_t OutputLength(int64_t nIn, uint32_t nInRate, uint32_t nOutRate);

 private:
  void* m_pSoxr = nullptr;
};
