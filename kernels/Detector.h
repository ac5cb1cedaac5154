// The detector kernels: plain arrays in, plain arrays out, state carried from
// one call to the next so a stream cut into records is detected as one signal.
#pragma once

#include <cstdint>

// Envelope follower: |x| rectified, the latest peak held.
// Input: samples, full scale -1.0 .. +1.0. Output: the held peak, 0.0 .. 1.0.
struct CAMDetector {
  double m_dPrevLevel = 0.0;  // |x| of the previous sample
  double m_dHeldPeak = 0.0;   // the value put out
  int32_t m_bRising = 1;      // |x| has not fallen since the last peak

  void Reset() { *this = CAMDetector(); }
  void Run(const double* pIn, double* pOut, int32_t n);
};

// Zero-crossing timer: the period between crossings of the same direction,
// with linear interpolation of the crossing instant.
// Input: samples at dRate samples per second (> 0). Output: the latest
// frequency estimate in kHz (1.0 per kHz), 0.0 .. dRate / 2000.
struct CFMDetector {
  // Samples since Reset. 64 bits, so hours of input never wrap the timing.
  int64_t m_nIndex = 0;
  double m_dFrequency = 0.0;  // Hz
  double m_dPrevSample = 0.0;
  double m_dLastRising = 0.0;  // in samples, counted from Reset
  double m_dLastFalling = 0.0;

  void Reset() { *this = CFMDetector(); }
  void Run(double dRate, const double* pIn, double* pOut, int32_t n);
};
