#include "kernels/sstv/SSTVDemodulator.h"

#include <algorithm>
#include <cmath>

#include "kernels/sstv/SSTVModes.h"

namespace sstv {

int32_t CDemodulator::InputDecimation(double dInputRate) {
  if (!(dInputRate > 1000.0)) return 1;
  return std::max<int32_t>(1, static_cast<int32_t>(dInputRate / 5000.0));
}

CDemodulator::CDemodulator(double dInputRate)
    : m_dInRate(dInputRate > 1000.0 ? dInputRate : 11025.0),
      m_dRate(m_dInRate / InputDecimation(m_dInRate)),
      m_nInDecim(InputDecimation(m_dInRate)) {
  // Passband +-2000 Hz around the centre, the whole channel of an SSB
  // receiver: a narrower filter lets a frequency step leak for longer into
  // the pixels beside it, which the fast modes cannot afford. It is also
  // the filter that keeps the decimation from folding noise into the band.
  int32_t n = static_cast<int32_t>(std::lround(41.0 * m_dInRate / 11025.0)) | 1;
  n = std::clamp(n, 15, 1023);
  m_nTaps = n;
  m_disc.Configure(m_dInRate, kCentreHz, LowPassTaps(2000.0, m_dInRate, n), m_nInDecim);
  m_nDecim = std::max<int32_t>(1, static_cast<int32_t>(m_dRate / 2700.0));
  m_nBox = static_cast<int32_t>(std::lround(0.004 * m_dRate)) | 1;
  SetSyncOffset(0.0);
  Reset();
}

void CDemodulator::Reset() {
  m_disc.Reset();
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

int32_t CDemodulator::Process(const double* pIn, int32_t n, float* pFreq, float* pSync,
                              std::vector<std::complex<float>>& base) {
  const double dScale = m_dRate / (2 * M_PI);
  const int32_t nOut = m_disc.Process(pIn, n);
  // The sync oscillator is kept to length at the same input samples as the mixer's.
  for (m_nRenorm += n; m_nRenorm >= 1024; m_nRenorm -= 1024) m_syncOsc /= std::abs(m_syncOsc);
  const double* pRe = m_disc.Re();
  const double* pIm = m_disc.Im();
  const double* pStep = m_disc.Step();
  for (int32_t i = 0; i < nOut; ++i) {
    const double re = pRe[i], im = pIm[i];
    const std::complex<double> z(re, im);
    m_syncOsc *= m_syncStep;
    // The frequency waits half the box so that it lines up with the likeness.
    const size_t nHalf = static_cast<size_t>(m_nBox / 2);
    pFreq[i] = m_freqDelay[(m_nBoxPos + static_cast<size_t>(m_nBox) - nHalf) % static_cast<size_t>(m_nBox)];
    m_freqDelay[m_nBoxPos] = static_cast<float>(kCentreHz + pStep[i] * dScale);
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
  return nOut;
}

}  // namespace sstv
