// The sample conversions of the WAVE modules and the block kernels built on
// them. Full scale is -1.0 .. +1.0.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

constexpr double kScale8 = 0.007874015748031496;  // 1 / 127
constexpr double kScale16 = 3.0517578125e-05;     // 1 / 32768

inline double Wave8ToDouble(uint8_t b) { return (static_cast<int>(b) - 128) * kScale8; }
inline double Wave16ToDouble(int16_t s) { return s * kScale16; }

// Above 1.0 gives 32767, below -1.0 gives -32767, otherwise x * 32767
// truncated toward zero. NaN gives 0 (it has no sample value).
inline int16_t DoubleToWave16(double x) {
  if (x > 1.0) return 32767;
  if (x < -1.0) return -32767;
  if (std::isnan(x)) return 0;
  return static_cast<int16_t>(x * 32767.0);
}

// nOut output samples from interleaved PCM frames of nChannels channels of
// nBits (8 or 16) bits: each output is the mean of the channels of the last
// frame of a group of nStep frames. pIn holds nOut * nStep frames.
void ConvertWaveFrames(const uint8_t* pIn, int nBits, int nChannels, int nStep, size_t nOut, double* pOut);
// The same in single precision (the resampler's input).
void ConvertWaveFrames(const uint8_t* pIn, int nBits, int nChannels, int nStep, size_t nOut, float* pOut);

// n samples as 16-bit little-endian PCM (2n bytes).
void ConvertToWave16(const double* pIn, size_t n, uint8_t* pOut);
