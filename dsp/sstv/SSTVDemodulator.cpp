#include "dsp/sstv/SSTVDemodulator.h"

#include <algorithm>
#include <cmath>

#include "dsp/sstv/SSTVModes.h"

namespace sstv {

CDemodulator::CDemodulator(double dRate) : m_dRate(dRate > 1000.0 ? dRate : 11025.0) {
  // Passband +-2000 Hz around the centre, the whole channel of an SSB
  // receiver: a narrower filter lets a frequency step leak for longer into
  // the pixels beside it, which the fast modes cannot afford.
  const double fc = 2000.0 / m_dRate;
  int32_t n = static_cast<int32_t>(std::lround(41.0 * m_dRate / 11025.0)) | 1;
  n = std::clamp(n, 15, 511);
  m_taps.resize(static_cast<size_t>(n));
  double dSum = 0.0;
  const int32_t h = n / 2;
  for (int32_t i = 0; i < n; ++i) {
    const double k = i - h;
    const double s = k == 0 ? 2 * fc : std::sin(2 * M_PI * fc * k) / (M_PI * k);
    const double w = 0.54 - 0.46 * std::cos(2 * M_PI * i / (n - 1));
    m_taps[static_cast<size_t>(i)] = s * w;
    dSum += s * w;
  }
  for (double& t : m_taps) t /= dSum;
  m_nDecim = std::max<int32_t>(1, static_cast<int32_t>(m_dRate / 3000.0));
  m_step = std::polar(1.0, -2 * M_PI * kCentreHz / m_dRate);
  m_nBox = static_cast<int32_t>(std::lround(0.004 * m_dRate)) | 1;
  SetSyncOffset(0.0);
  Reset();
}

void CDemodulator::Reset() {
  m_hist.assign(2 * m_taps.size(), {0.0, 0.0});
  m_nPos = 0;
  m_osc = {1.0, 0.0};
  m_prev = {0.0, 0.0};
  m_nDecimCount = 0;
  m_boxZ.assign(static_cast<size_t>(m_nBox), {0.0, 0.0});
  m_boxP.assign(static_cast<size_t>(m_nBox), 0.0);
  m_freqDelay.assign(static_cast<size_t>(m_nBox), static_cast<float>(kCentreHz));
  m_nBoxPos = 0;
  m_sumZ = {0.0, 0.0};
  m_dSumP = 0.0;
  m_syncOsc = {1.0, 0.0};
}

void CDemodulator::SetSyncOffset(double dHz) {
  if (!std::isfinite(dHz)) dHz = 0.0;
  m_syncStep = std::polar(1.0, -2 * M_PI * (kSyncHz - kCentreHz + dHz) / m_dRate);
}

void CDemodulator::Process(const double* pIn, int32_t n, float* pFreq, float* pSync,
                           std::vector<std::complex<float>>& base) {
  const size_t nTaps = m_taps.size();
  const double* pTaps = m_taps.data();
  const double dScale = m_dRate / (2 * M_PI);
  for (int32_t i = 0; i < n; ++i) {
    const double x = std::isfinite(pIn[i]) ? pIn[i] : 0.0;
    const std::complex<double> v = x * m_osc;
    m_osc *= m_step;
    m_syncOsc *= m_syncStep;
    if (++m_nRenorm >= 1024) {
      m_osc /= std::abs(m_osc);
      m_syncOsc /= std::abs(m_syncOsc);
      m_nRenorm = 0;
    }
    m_hist[m_nPos] = v;
    m_hist[m_nPos + nTaps] = v;
    if (++m_nPos >= nTaps) m_nPos = 0;
    // The oldest sample sits at m_nPos; the window is m_hist[m_nPos .. +nTaps).
    const std::complex<double>* pH = &m_hist[m_nPos];
    double re = 0.0, im = 0.0;
    for (size_t k = 0; k < nTaps; ++k) {
      re += pTaps[k] * pH[k].real();
      im += pTaps[k] * pH[k].imag();
    }
    const std::complex<double> z(re, im);
    const std::complex<double> d = z * std::conj(m_prev);
    m_prev = z;
    // The frequency waits half the box so that it lines up with the likeness.
    const size_t nHalf = static_cast<size_t>(m_nBox / 2);
    pFreq[i] = m_freqDelay[(m_nBoxPos + static_cast<size_t>(m_nBox) - nHalf) % static_cast<size_t>(m_nBox)];
    m_freqDelay[m_nBoxPos] = static_cast<float>(kCentreHz + std::atan2(d.imag(), d.real()) * dScale);
    const std::complex<double> zs = z * m_syncOsc;
    const double p = std::norm(z);
    m_sumZ += zs - m_boxZ[m_nBoxPos];
    m_dSumP += p - m_boxP[m_nBoxPos];
    m_boxZ[m_nBoxPos] = zs;
    m_boxP[m_nBoxPos] = p;
    if (++m_nBoxPos >= static_cast<size_t>(m_nBox)) m_nBoxPos = 0;
    if (++m_nResum >= 8192) {  // the running sums drift with rounding
      m_sumZ = {0.0, 0.0};
      m_dSumP = 0.0;
      for (size_t k = 0; k < m_boxZ.size(); ++k) m_sumZ += m_boxZ[k], m_dSumP += m_boxP[k];
      m_nResum = 0;
    }
    const double dShare = m_dSumP > 1e-12 ? std::norm(m_sumZ) / (m_nBox * m_dSumP) : 0.0;
    pSync[i] = static_cast<float>(std::clamp(dShare, 0.0, 1.0));
    if (++m_nDecimCount >= m_nDecim) {
      m_nDecimCount = 0;
      base.emplace_back(static_cast<float>(re), static_cast<float>(im));
    }
  }
}

}  // namespace sstv
