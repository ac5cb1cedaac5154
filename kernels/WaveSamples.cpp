/*
 * Turns interleaved little-endian PCM bytes into floating-point mono samples, and doubles back
 * into 16-bit PCM. Both ConvertWaveFrames overloads run the same template, which takes a
 * fixed-stride loop for mono input at steps 1, 2 and 4 and a general loop otherwise. No state is
 * kept between calls and no argument is checked, so the caller must size both buffers.
 */
#include "kernels/WaveSamples.h"

namespace {
// Built byte by byte, so neither the pointer's alignment nor the host's byte order matters: FF FF
// gives 65535, then -1.
inline int16_t Load16(const uint8_t* p) {
  uint16_t u = static_cast<uint16_t>(p[0] | (p[1] << 8));
  return static_cast<int16_t>(u);
}

// Values are computed in double and stored as T.
template <int kStep, class T>
void Mono16(const uint8_t* pIn, size_t nOut, T* pOut) {
  // Skips to the last frame of the first group: at kStep 4 it reads bytes 6 and 7, then 14 and 15.
  const uint8_t* p = pIn + 2 * (kStep - 1);
  for (size_t i = 0; i < nOut; ++i, p += 2 * kStep) pOut[i] = static_cast<T>(Load16(p) * kScale16);
}

template <int kStep, class T>
void Mono8(const uint8_t* pIn, size_t nOut, T* pOut) {
  const uint8_t* p = pIn + (kStep - 1);
  // Bytes are unsigned around 128: 255 gives 1.0, while 0 gives -128/127, slightly below -1.0.
  for (size_t i = 0; i < nOut; ++i, p += kStep) pOut[i] = static_cast<T>((static_cast<int>(*p) - 128) * kScale8);
}

template <class T>
void Convert(const uint8_t* pIn, int nBits, int nChannels, int nStep, size_t nOut, T* pOut) {
  if (nChannels == 1) {
    // The usual files get loops the compiler can unroll.
    if (nBits == 16) {
      // Other steps leave the switch and reach the general loops below.
      switch (nStep) {
        case 1:
          return Mono16<1, T>(pIn, nOut, pOut);
        case 2:
          return Mono16<2, T>(pIn, nOut, pOut);
        case 4:
          return Mono16<4, T>(pIn, nOut, pOut);
      }
    } else {
      switch (nStep) {
        case 1:
          return Mono8<1, T>(pIn, nOut, pOut);
        case 2:
          return Mono8<2, T>(pIn, nOut, pOut);
        case 4:
          return Mono8<4, T>(pIn, nOut, pOut);
      }
    }
  }
  const size_t nBytes = static_cast<size_t>(nBits / 8);
  const size_t nFrame = nBytes * static_cast<size_t>(nChannels);
  const size_t nAdvance = nFrame * static_cast<size_t>(nStep);
  const uint8_t* p = pIn + nFrame * static_cast<size_t>(nStep - 1);
  // Integer sums are exact; scaled by full scale / channels (exact for one
  // or two channels, so a mono file gives exactly s / 32768).
  if (nBits == 16) {
    // One factor both averages and scales: a stereo pair of 16384 and 0 gives 16384 / 65536 =
    // 0.25.
    const double dMul = kScale16 / nChannels;
    if (nChannels == 2) {
      for (size_t i = 0; i < nOut; ++i, p += nAdvance) pOut[i] = static_cast<T>((Load16(p) + Load16(p + 2)) * dMul);
      return;
    }
    for (size_t i = 0; i < nOut; ++i, p += nAdvance) {
      int64_t nSum = 0;
      for (int c = 0; c < nChannels; ++c) nSum += Load16(p + 2 * c);
      pOut[i] = static_cast<T>(static_cast<double>(nSum) * dMul);
    }
  } else {
    const double dMul = kScale8 / nChannels;
    for (size_t i = 0; i < nOut; ++i, p += nAdvance) {
      int64_t nSum = 0;
      for (int c = 0; c < nChannels; ++c) nSum += static_cast<int>(p[c]) - 128;
      pOut[i] = static_cast<T>(static_cast<double>(nSum) * dMul);
    }
  }
}

}  // namespace

void ConvertWaveFrames(const uint8_t* pIn, int nBits, int nChannels, int nStep, size_t nOut, double* pOut) {
  Convert(pIn, nBits, nChannels, nStep, nOut, pOut);
}

void ConvertWaveFrames(const uint8_t* pIn, int nBits, int nChannels, int nStep, size_t nOut, float* pOut) {
  Convert(pIn, nBits, nChannels, nStep, nOut, pOut);
}

void ConvertToWave16(const double* pIn, size_t n, uint8_t* pOut) {
  for (size_t i = 0; i < n; ++i) {
    // The unsigned cast keeps the two's complement bits: -1.0 becomes -32767, stored as 01 80.
    uint16_t u = static_cast<uint16_t>(DoubleToWave16(pIn[i]));
    pOut[2 * i] = static_cast<uint8_t>(u);
    pOut[2 * i + 1] = static_cast<uint8_t>(u >> 8);
  }
}
