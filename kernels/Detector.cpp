#include "kernels/Detector.h"

void CAMDetector::Run(const double* pIn, double* pOut, int32_t n) {
  double dPrev = m_dPrevLevel, dPeak = m_dHeldPeak;
  int32_t bRising = m_bRising;
  for (int32_t i = 0; i < n; ++i) {
    double a = pIn[i] < 0.0 ? -pIn[i] : pIn[i];
    if (a >= dPrev) {
      bRising = 1;
    } else if (bRising) {
      bRising = 0;
      dPeak = dPrev;
    }
    pOut[i] = dPeak;
    dPrev = a;
  }
  m_dPrevLevel = dPrev;
  m_dHeldPeak = dPeak;
  m_bRising = bRising;
}

// The crossings are data-dependent, so the loop takes one branch per sample
// (crossing or not) and picks the direction without branching; the
// arithmetic of each crossing is the plain formula's, bit for bit.
void CFMDetector::Run(double dRate, const double* pIn, double* pOut, int32_t n) {
  const double dLimit = dRate * 0.5;
  double p = m_dPrevSample, dFreq = m_dFrequency;
  double aLast[2] = {m_dLastFalling, m_dLastRising};  // indexed by "rising"
  double dIndex = static_cast<double>(m_nIndex);
  // The held estimate is limited at every sample, so also by a new rate.
  if (n > 0 && dFreq > dLimit) dFreq = dLimit;
  for (int32_t i = 0; i < n; ++i, dIndex += 1.0) {
    const double x = pIn[i];
    const int bRising = (p < 0.0) & (x >= 0.0);
    const int bFalling = (p > 0.0) & (x <= 0.0);
    if (bRising | bFalling) {
      const double t = dIndex + (-p) / (x - p);
      dFreq = dRate / (t - aLast[bRising]);
      aLast[bRising] = t;
      if (dFreq > dLimit) dFreq = dLimit;
    }
    pOut[i] = dFreq * 0.001;
    p = x;
  }
  m_dPrevSample = p;
  m_dFrequency = dFreq;
  m_dLastFalling = aLast[0];
  m_dLastRising = aLast[1];
  m_nIndex += n > 0 ? n : 0;
}
