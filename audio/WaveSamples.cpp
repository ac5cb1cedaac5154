/*
 * Turns interleaved PCM bytes into mono doubles, and doubles back into 16-bit PCM. Reading keeps
 * one frame in nStep and averages its channels; common mono cases take fixed-step loops, all else
 * the general loop. No state is kept between calls.
 */
#include "audio/WaveSamples.h"

namespace {
inline int16_t Load16(const uint8_t* p) {
  // Low byte first whatever the host's byte order: FF FF gives 65535, then -1.
  uint16_t u = static_cast<uint16_t>(p[0] | (p[1] << 8));
  return static_cast<int16_t>(u);
}

template <int kStep>
void Mono16(const uint8_t* pIn, size_t nOut, double* pOut) {
  // Starts at the last frame of the first group, so step 4 takes frames 3, 7, 11.
  const uint8_t* p = pIn + 2 * (kStep - 1);
  for (size_t i = 0; i < nOut; ++i, p += 2 * kStep) pOut[i] = Load16(p) * kScale16;
}

template <int kStep>
void Mono8(const uint8_t* pIn, size_t nOut, double* pOut) {
  const uint8_t* p = pIn + (kStep - 1);
  // 8-bit samples are unsigned around 128: 0 becomes -128, 255 becomes 127.
  for (size_t i = 0; i < nOut; ++i, p += kStep) pOut[i] = (static_cast<int>(*p) - 128) * kScale8;
}
}  // namespace

// pIn must hold nOut * nStep whole frames; any nBits but 16 is read as 8-bit.
void ConvertWaveFrames(const uint8_t* pIn, int nBits, int nChannels, int nStep, size_t nOut, double* pOut) {
  if (nChannels == 1) {
    // The usual files get loops the compiler can unroll.
    if (nBits == 16) {
      switch (nStep) {
        case 1:
          return Mono16<1>(pIn, nOut, pOut);
        case 2:
          return Mono16<2>(pIn, nOut, pOut);
        case 4:
          return Mono16<4>(pIn, nOut, pOut);
      }
    } else {
      switch (nStep) {
        case 1:
          return Mono8<1>(pIn, nOut, pOut);
        case 2:
          return Mono8<2>(pIn, nOut, pOut);
        case 4:
          return Mono8<4>(pIn, nOut, pOut);
      }
    }
  }
  // Mono with another step, such as 3, also lands here.
  const size_t nBytes = static_cast<size_t>(nBits / 8);
  const size_t nFrame = nBytes * static_cast<size_t>(nChannels);
  const uint8_t* p = pIn + nFrame * static_cast<size_t>(nStep - 1);
  const double dChannels = nChannels;
  for (size_t i = 0; i < nOut; ++i, p += nFrame * static_cast<size_t>(nStep)) {
    // Integer sums are exact; the mean of one channel is the sample itself.
    int64_t nSum = 0;
    if (nBits == 16) {
      for (int c = 0; c < nChannels; ++c) nSum += Load16(p + 2 * c);
      pOut[i] = nSum * kScale16 / dChannels;
    } else {
      for (int c = 0; c < nChannels; ++c) nSum += static_cast<int>(p[c]) - 128;
      pOut[i] = nSum * kScale8 / dChannels;
    }
  }
}

// pOut needs 2 * n bytes.
void ConvertToWave16(const double* pIn, size_t n, uint8_t* pOut) {
  for (size_t i = 0; i < n; ++i) {
    uint16_t u = static_cast<uint16_t>(DoubleToWave16(pIn[i]));
    pOut[2 * i] = static_cast<uint8_t>(u);
    pOut[2 * i + 1] = static_cast<uint8_t>(u >> 8);
  }
}
