#include "kernels/sstv/SSTVDemodulator.h"

#include <algorithm>
#include <cmath>

#include "kernels/FirDesign.h"
#include "kernels/sstv/LaneSums.h"
#include "kernels/sstv/SSTVModes.h"

namespace sstv {

namespace {

// The band whose power the sync likeness is a share of (-6 dB edges), and
// how fast that share follows a change.
constexpr double kBandLowHz = 950.0, kBandHighHz = 2550.0;
constexpr double kBandSeconds = 0.2;
// Below this the band's part is not believed (a strong tone beside the band).
constexpr double kLeastBandPart = 0.1;
// Below the band, where no SSTV tone goes but every receiver's audio has
// its noise; the band's power density over this one's shows a signal.
constexpr double kGuardLowHz = 450.0, kGuardHighHz = 850.0;
constexpr double kGuardSeconds = 0.5;

// A band pass lo .. hi Hz (-6 dB), moved by dShiftHz, as taps for the
// oldest sample first.
void MakeBandPass(double dRate, double dLowHz, double dHighHz, double dShiftHz, std::vector<double>& re,
                  std::vector<double>& im) {
  SFirDesign d;
  d.dRate = dRate;
  d.dHighHz = (dHighHz - dLowHz) / 2;
  d.nTaps = static_cast<int32_t>(re.size());
  d.window = EFirWindow::Kaiser;
  d.dKaiserBeta = 6.0;
  d.bUnitGain = true;
  const std::vector<double> lp = DesignFir(d);
  const double w0 = 2 * M_PI * ((dLowHz + dHighHz) / 2 - CDemodulator::kCentreHz + dShiftHz) / dRate;
  const int32_t h = d.nTaps / 2;
  for (int32_t k = 0; k < d.nTaps; ++k) {
    const std::complex<double> c = std::polar(lp[static_cast<size_t>(k)], w0 * (k - h));
    re[static_cast<size_t>(d.nTaps - 1 - k)] = c.real();
    im[static_cast<size_t>(d.nTaps - 1 - k)] = c.imag();
  }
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
  int32_t n = static_cast<int32_t>(std::lround(41.0 * m_dInRate / 11025.0)) | 1;
  n = std::clamp(n, 15, 1023);
  m_nTaps = n;
  m_disc.Configure(m_dInRate, kCentreHz, LowPassTaps(2000.0, m_dInRate, n), m_nInDecim);
  m_nDecim = std::max<int32_t>(1, static_cast<int32_t>(m_dRate / 2700.0));
  m_nBox = static_cast<int32_t>(std::lround(0.004 * m_dRate)) | 1;
  m_bandRe.resize(static_cast<size_t>(std::lround(0.013 * m_dRate) | 1));
  m_bandIm.resize(m_bandRe.size());
  m_guardRe.resize(m_bandRe.size());
  m_guardIm.resize(m_bandRe.size());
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
  m_histRe.assign(m_bandRe.size() - 1, 0.0);
  m_histIm.assign(m_bandRe.size() - 1, 0.0);
  m_nBandCount = 0;
  m_dBandPower = m_dAllPower = 0.0;
  m_dBandSlow = m_dGuardSlow = 0.0;
  m_guardWindow.assign(static_cast<size_t>(std::max(1.0, std::round(kGuardSeconds * m_dRate / kGuardEvery))), {0.0, 0.0});
  m_nGuardPos = 0;
  m_nGuardCount = 0;
  m_dShareScale = 1.0 / m_nBox;
}

void CDemodulator::SetSyncOffset(double dHz) {
  if (!std::isfinite(dHz)) dHz = 0.0;
  m_syncStep = std::polar(1.0, -2 * M_PI * (kSyncHz - kCentreHz + dHz) / m_dRate);
  // The bands move with the tuning.
  MakeBandPass(m_dRate, kBandLowHz, kBandHighHz, dHz, m_bandRe, m_bandIm);
  MakeBandPass(m_dRate, kGuardLowHz, kGuardHighHz, dHz, m_guardRe, m_guardIm);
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
  // The band pass runs over the older outputs and this block's.
  const size_t nOld = m_bandRe.size() - 1;
  m_histRe.resize(nOld);
  m_histIm.resize(nOld);
  m_histRe.insert(m_histRe.end(), pRe, pRe + nOut);
  m_histIm.insert(m_histIm.end(), pIm, pIm + nOut);
  if (m_shareNum.size() < static_cast<size_t>(nOut)) {
    m_shareNum.resize(static_cast<size_t>(nOut));
    m_shareDen.resize(static_cast<size_t>(nOut));
  }
  // Where the band's part and the signal test fall in this block, and the
  // band's and the guard's powers there, two places at a time (apart from
  // the loop below, whose chains they would hold up).
  m_bandAt.clear();
  for (int32_t i = 0, nPart = m_nBandCount, nGuard = m_nGuardCount; i < nOut; ++i) {
    const bool bPart = ++nPart >= kBandEvery, bGuard = ++nGuard >= kGuardEvery;
    if (bPart) nPart = 0;
    if (bGuard) nGuard = 0;
    if (bPart || bGuard) m_bandAt.push_back(static_cast<size_t>(i));
  }
  m_bandPowers.resize(2 * m_bandAt.size() + 2);
  const size_t nTaps = m_bandRe.size();
  const double *hr = m_histRe.data(), *hi = m_histIm.data();
  for (size_t k = 0; k < m_bandAt.size(); k += 2) {
    const size_t a = m_bandAt[k], b = k + 1 < m_bandAt.size() ? m_bandAt[k + 1] : a;
    BandPowers2x2(m_bandRe.data(), m_bandIm.data(), m_guardRe.data(), m_guardIm.data(), nTaps, hr + a, hi + a, hr + b,
                  hi + b, &m_bandPowers[2 * k]);
  }
  size_t nAt = 0;
  const size_t nBox = static_cast<size_t>(m_nBox), nHalf = nBox / 2;
  for (int32_t i = 0; i < nOut; ++i) {
    const double re = pRe[i], im = pIm[i];
    const std::complex<double> z(re, im);
    m_syncOsc *= m_syncStep;
    // The frequency waits half the box so that it lines up with the likeness.
    const size_t nDelayed = m_nBoxPos + nBox - nHalf;
    pFreq[i] = m_freqDelay[nDelayed >= nBox ? nDelayed - nBox : nDelayed];
    m_freqDelay[m_nBoxPos] = static_cast<float>(kCentreHz + pStep[i] * dScale);
    const std::complex<double> zs = z * m_syncOsc;
    const double p = std::norm(z);
    m_sumZ += zs - m_boxZ[m_nBoxPos];
    m_dSumP += p - m_boxP[m_nBoxPos];
    m_boxZ[m_nBoxPos] = zs;
    m_boxP[m_nBoxPos] = p;
    if (++m_nBoxPos >= nBox) m_nBoxPos = 0;
    if (++m_nResum >= 8192) {  // the running sums drift with rounding
      m_sumZ = {0.0, 0.0};
      m_dSumP = 0.0;
      for (size_t k = 0; k < m_boxZ.size(); ++k) m_sumZ += m_boxZ[k], m_dSumP += m_boxP[k];
      m_nResum = 0;
    }
    const bool bPart = ++m_nBandCount >= kBandEvery, bGuard = ++m_nGuardCount >= kGuardEvery;
    if (bPart) m_nBandCount = 0;
    if (bGuard) m_nGuardCount = 0;
    if (bPart || bGuard) {
      UpdateBandPart(static_cast<size_t>(i), bPart, bGuard, m_bandPowers[2 * nAt], m_bandPowers[2 * nAt + 1]);
      ++nAt;
    }
    m_shareNum[static_cast<size_t>(i)] = std::norm(m_sumZ) * m_dShareScale;
    m_shareDen[static_cast<size_t>(i)] = m_dSumP;
    if (++m_nDecimCount >= m_nDecim) {
      m_nDecimCount = 0;
      base.emplace_back(static_cast<float>(re), static_cast<float>(im));
    }
  }
  // The likeness's divisions apart from the sums' chains, so that they overlap.
  for (int32_t i = 0; i < nOut; ++i) {
    const double dDen = m_shareDen[static_cast<size_t>(i)];
    const double dShare = dDen > 1e-12 ? m_shareNum[static_cast<size_t>(i)] / dDen : 0.0;
    pSync[i] = static_cast<float>(std::clamp(dShare, 0.0, 1.0));
  }
  m_histRe.erase(m_histRe.begin(), m_histRe.end() - static_cast<std::ptrdiff_t>(nOld));
  m_histIm.erase(m_histIm.begin(), m_histIm.end() - static_cast<std::ptrdiff_t>(nOld));
  return nOut;
}

// The band pass's power dBand (and the guard's) at the block's output i,
// and the band's part of the power with it.
void CDemodulator::UpdateBandPart(size_t i, bool bPart, bool bGuard, double dBand, double dGuard) {
  const size_t nTaps = m_bandRe.size();
  const double* pr = m_histRe.data() + i;
  const double* pi = m_histIm.data() + i;
  if (bPart) {
    const double a = kBandEvery / (kBandSeconds * m_dRate);
    const double zr = pr[nTaps / 2], zi = pi[nTaps / 2];
    m_dBandPower += a * (dBand - m_dBandPower);
    m_dAllPower += a * (zr * zr + zi * zi - m_dAllPower);
    const double dPart = m_dAllPower > 1e-12 ? std::clamp(m_dBandPower / m_dAllPower, kLeastBandPart, 1.0) : 1.0;
    m_dShareScale = 1.0 / (m_nBox * dPart);
  }
  if (bGuard) {
    // Over the last half second exactly: a signal that ends leaves no tail.
    auto& [dOldBand, dOldGuard] = m_guardWindow[m_nGuardPos];
    m_dBandSlow += dBand - dOldBand;
    m_dGuardSlow += dGuard - dOldGuard;
    dOldBand = dBand;
    dOldGuard = dGuard;
    if (++m_nGuardPos >= m_guardWindow.size()) {
      // Summed again once a window, so that rounding cannot pile up.
      m_nGuardPos = 0;
      m_dBandSlow = m_dGuardSlow = 0.0;
      for (const auto& [dB, dG] : m_guardWindow) m_dBandSlow += dB, m_dGuardSlow += dG;
    }
  }
}

double CDemodulator::GuardSeconds() { return kGuardSeconds; }

double CDemodulator::BandOverGuard() const {
  const double dBand = m_dBandSlow / (kBandHighHz - kBandLowHz), dGuard = m_dGuardSlow / (kGuardHighHz - kGuardLowHz);
  if (!(dBand > 1e-15)) return 0.0;
  return dGuard > 0.0 ? dBand / dGuard : 1e9;
}

}  // namespace sstv
