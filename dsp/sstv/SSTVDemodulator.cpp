#include "dsp/sstv/SSTVDemodulator.h"

#include <algorithm>
#include <cmath>

#include "dsp/FirFilter.h"
#include "dsp/sstv/SSTVModes.h"

namespace sstv {

namespace {

// atan2 to within 1e-8 rad (a polynomial for atan on [-1, 1], Abramowitz and
// Stegun 4.4.49), several times faster than the library's: the
// discriminator calls it once per sample.
double FastAtan2(double y, double x) {
  const double ax = std::abs(x), ay = std::abs(y);
  if (ax == 0.0 && ay == 0.0) return 0.0;
  const bool bSwap = ay > ax;
  const double a = bSwap ? ax / ay : ay / ax;
  const double a2 = a * a;
  double r = -0.0040540580;
  r = r * a2 + 0.0218612288;
  r = r * a2 - 0.0559098861;
  r = r * a2 + 0.0964200441;
  r = r * a2 - 0.1390853351;
  r = r * a2 + 0.1994653599;
  r = r * a2 - 0.3332985605;
  r = r * a2 + 0.9999993329;
  r *= a;
  if (bSwap) r = M_PI / 2 - r;
  if (x < 0.0) r = M_PI - r;
  return y < 0.0 ? -r : r;
}

}  // namespace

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
  const double fc = 2000.0 / m_dInRate;
  int32_t n = static_cast<int32_t>(std::lround(41.0 * m_dInRate / 11025.0)) | 1;
  n = std::clamp(n, 15, 1023);
  m_nTaps = n;
  m_taps.assign(static_cast<size_t>(n), 0.0);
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
  m_nDecim = std::max<int32_t>(1, static_cast<int32_t>(m_dRate / 2700.0));
  m_step = std::polar(1.0, -2 * M_PI * kCentreHz / m_dInRate);
  m_nBox = static_cast<int32_t>(std::lround(0.004 * m_dRate)) | 1;
  SetSyncOffset(0.0);
  Reset();
}

void CDemodulator::Reset() {
  m_histRe.assign(m_taps.size() - 1, 0.0);
  m_histIm.assign(m_taps.size() - 1, 0.0);
  m_nInCount = 0;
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

int32_t CDemodulator::Process(const double* pIn, int32_t n, float* pFreq, float* pSync,
                              std::vector<std::complex<float>>& base) {
  const size_t nOld = m_taps.size() - 1;
  const double dScale = m_dRate / (2 * M_PI);
  // Mix the block down, then filter it in one go (the FIR kernel's fast path).
  m_histRe.resize(nOld + static_cast<size_t>(n));
  m_histIm.resize(nOld + static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    const double x = std::isfinite(pIn[i]) ? pIn[i] : 0.0;
    m_histRe[nOld + static_cast<size_t>(i)] = x * m_osc.real();
    m_histIm[nOld + static_cast<size_t>(i)] = x * m_osc.imag();
    m_osc *= m_step;
    if (++m_nRenorm >= 1024) {
      m_osc /= std::abs(m_osc);
      m_syncOsc /= std::abs(m_syncOsc);
      m_nRenorm = 0;
    }
  }
  m_outRe.resize(static_cast<size_t>(n));
  m_outIm.resize(static_cast<size_t>(n));
  FirFilterBlock(m_taps.data(), m_nTaps, m_histRe.data(), m_outRe.data(), n);
  FirFilterBlock(m_taps.data(), m_nTaps, m_histIm.data(), m_outIm.data(), n);
  // Keep the newest samples as the next block's older ones.
  std::copy(m_histRe.end() - static_cast<std::ptrdiff_t>(nOld), m_histRe.end(), m_histRe.begin());
  std::copy(m_histIm.end() - static_cast<std::ptrdiff_t>(nOld), m_histIm.end(), m_histIm.begin());
  m_histRe.resize(nOld);
  m_histIm.resize(nOld);
  int32_t nOut = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (++m_nInCount < m_nInDecim) continue;
    m_nInCount = 0;
    const double re = m_outRe[static_cast<size_t>(i)], im = m_outIm[static_cast<size_t>(i)];
    const std::complex<double> z(re, im);
    const std::complex<double> d = z * std::conj(m_prev);
    m_prev = z;
    m_syncOsc *= m_syncStep;
    // The frequency waits half the box so that it lines up with the likeness.
    const size_t nHalf = static_cast<size_t>(m_nBox / 2);
    pFreq[nOut] = m_freqDelay[(m_nBoxPos + static_cast<size_t>(m_nBox) - nHalf) % static_cast<size_t>(m_nBox)];
    m_freqDelay[m_nBoxPos] = static_cast<float>(kCentreHz + FastAtan2(d.imag(), d.real()) * dScale);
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
    pSync[nOut] = static_cast<float>(std::clamp(dShare, 0.0, 1.0));
    ++nOut;
    if (++m_nDecimCount >= m_nDecim) {
      m_nDecimCount = 0;
      base.emplace_back(static_cast<float>(re), static_cast<float>(im));
    }
  }
  return nOut;
}

}  // namespace sstv
