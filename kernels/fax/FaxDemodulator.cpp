#include "kernels/fax/FaxDemodulator.h"

#include <cmath>

namespace {
constexpr double kTwoPi = 6.283185307179586;
// Passes the +-400 Hz swing and the start tones' alternation; wider lets in
// more of the channel's noise than it gains in sharpness (at 10 dB SNR, 1100
// Hz costs 2 dB of picture).
constexpr double kCutoffHz = 900.0;
// Filter length in seconds: about 3 ms whatever the rate.
constexpr double kLengthSeconds = 33.0 / 11025.0;
}  // namespace

void CFaxDemodulator::Configure(double dRate, double dCentreHz, double dShiftHz) {
  m_dRate = dRate;
  m_dShiftHz = dShiftHz;
  int32_t n = static_cast<int32_t>(kLengthSeconds * dRate) | 1;
  if (n < 9) n = 9;
  m_nFilterLength = n;
  m_taps.assign(static_cast<size_t>(n), 0.0);
  const double fc = kCutoffHz / dRate;
  double dSum = 0.0;
  for (int32_t i = 0; i < n; ++i) {
    const double m = i - (n - 1) / 2.0;
    const double s = m == 0.0 ? 2.0 * fc : std::sin(kTwoPi * fc * m) / (M_PI * m);
    const double w = 0.54 - 0.46 * std::cos(kTwoPi * i / (n - 1));
    m_taps[static_cast<size_t>(i)] = s * w;
    dSum += s * w;
  }
  for (double& t : m_taps) t /= dSum;
  // Zero taps to a multiple of four, so that the sums can run in four lanes.
  while (m_taps.size() % 4 != 0) m_taps.push_back(0.0);
  m_step = std::polar(1.0, -kTwoPi * dCentreHz / dRate);
  Reset();
}

void CFaxDemodulator::Reset() {
  m_histI.assign(m_taps.size() * 2, 0.0);
  m_histQ.assign(m_taps.size() * 2, 0.0);
  m_nPos = 0;
  m_osc = {1.0, 0.0};
  m_prev = {0.0, 0.0};
  m_nRenorm = 0;
}

void CFaxDemodulator::Process(const double* pIn, double* pOut, int32_t n) {
  const int32_t nTaps = static_cast<int32_t>(m_taps.size());
  const double* h = m_taps.data();
  const double dScale = m_dRate / (kTwoPi * m_dShiftHz);
  for (int32_t i = 0; i < n; ++i) {
    const double x = std::isfinite(pIn[i]) ? pIn[i] : 0.0;
    const std::complex<double> z = m_osc * x;
    m_osc *= m_step;
    if (++m_nRenorm == 4096) {
      m_osc /= std::abs(m_osc);
      m_nRenorm = 0;
    }
    // The newest sample sits at m_nPos and m_nPos + nTaps.
    m_nPos = m_nPos == 0 ? nTaps - 1 : m_nPos - 1;
    m_histI[static_cast<size_t>(m_nPos)] = m_histI[static_cast<size_t>(m_nPos + nTaps)] = z.real();
    m_histQ[static_cast<size_t>(m_nPos)] = m_histQ[static_cast<size_t>(m_nPos + nTaps)] = z.imag();
    const double* pI = m_histI.data() + m_nPos;
    const double* pQ = m_histQ.data() + m_nPos;
    // Four partial sums each: the chain of additions, not the multiplies,
    // bounds a filter this short.
    double aI[4] = {0.0, 0.0, 0.0, 0.0}, aQ[4] = {0.0, 0.0, 0.0, 0.0};
    for (int32_t k = 0; k < nTaps; k += 4) {
      for (int j = 0; j < 4; ++j) {
        aI[j] += h[k + j] * pI[k + j];
        aQ[j] += h[k + j] * pQ[k + j];
      }
    }
    const double dI = (aI[0] + aI[1]) + (aI[2] + aI[3]);
    const double dQ = (aQ[0] + aQ[1]) + (aQ[2] + aQ[3]);
    const std::complex<double> y{dI, dQ};
    const std::complex<double> d = y * std::conj(m_prev);
    m_prev = y;
    // Phase step per sample is the frequency; silence gives no step (mid grey).
    const double dStep = d == std::complex<double>{} ? 0.0 : std::atan2(d.imag(), d.real());
    pOut[i] = 0.5 + dStep * dScale;
  }
}
