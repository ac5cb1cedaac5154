#include "kernels/FmDiscriminator.h"

#include <algorithm>
#include <cmath>

#include "kernels/FirFilter.h"

double FastAtan2(double y, double x) {
  // A polynomial for atan on [0, 1] (Abramowitz and Stegun 4.4.49), folded
  // out to the four quadrants.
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

std::vector<double> LowPassTaps(double dCutoffHz, double dRate, int32_t nTaps) {
  const int32_t n = std::max<int32_t>(1, nTaps | 1);
  std::vector<double> taps(static_cast<size_t>(n), 1.0);
  if (n == 1 || !(dRate > 0.0)) return taps;
  const double fc = dCutoffHz / dRate;
  double dSum = 0.0;
  const int32_t h = n / 2;
  for (int32_t i = 0; i < n; ++i) {
    const double k = i - h;
    const double s = k == 0 ? 2 * fc : std::sin(2 * M_PI * fc * k) / (M_PI * k);
    const double w = 0.54 - 0.46 * std::cos(2 * M_PI * i / (n - 1));
    taps[static_cast<size_t>(i)] = s * w;
    dSum += s * w;
  }
  for (double& t : taps) t /= dSum;
  return taps;
}

void CFmDiscriminator::Configure(double dRate, double dCentreHz, std::vector<double> taps, int32_t nDecim) {
  m_dRate = dRate > 0.0 ? dRate : 11025.0;
  m_taps = taps.empty() ? std::vector<double>{1.0} : std::move(taps);
  m_nDecim = std::max<int32_t>(1, nDecim);
  m_oscStep = std::polar(1.0, -2 * M_PI * dCentreHz / m_dRate);
  Reset();
}

void CFmDiscriminator::SetTaps(const std::vector<double>& taps) {
  if (taps.size() == m_taps.size()) m_taps = taps;
}

void CFmDiscriminator::Reset() {
  m_histRe.assign(m_taps.size() - 1, 0.0);
  m_histIm.assign(m_taps.size() - 1, 0.0);
  m_osc = {1.0, 0.0};
  m_dPrevRe = m_dPrevIm = 0.0;
  m_nDecimCount = 0;
  m_nRenorm = 0;
}

int32_t CFmDiscriminator::Process(const double* pIn, int32_t n) {
  if (n <= 0) return 0;
  const size_t nOld = m_taps.size() - 1;
  const size_t nNew = static_cast<size_t>(n);
  m_histRe.resize(nOld + nNew);
  m_histIm.resize(nOld + nNew);
  double* pRe = m_histRe.data() + nOld;
  double* pIm = m_histIm.data() + nOld;
  for (size_t i = 0; i < nNew; ++i) {
    const double x = std::isfinite(pIn[i]) ? pIn[i] : 0.0;
    pRe[i] = x * m_osc.real();
    pIm[i] = x * m_osc.imag();
    m_osc *= m_oscStep;
    if (++m_nRenorm >= 1024) {
      m_osc /= std::abs(m_osc);
      m_nRenorm = 0;
    }
  }
  m_outRe.resize(nNew);
  m_outIm.resize(nNew);
  const int nTaps = static_cast<int>(m_taps.size());
  FirFilterBlock(m_taps.data(), nTaps, m_histRe.data(), m_outRe.data(), n);
  FirFilterBlock(m_taps.data(), nTaps, m_histIm.data(), m_outIm.data(), n);
  // The newest samples become the next block's older ones.
  std::copy(m_histRe.end() - static_cast<std::ptrdiff_t>(nOld), m_histRe.end(), m_histRe.begin());
  std::copy(m_histIm.end() - static_cast<std::ptrdiff_t>(nOld), m_histIm.end(), m_histIm.begin());
  m_histRe.resize(nOld);
  m_histIm.resize(nOld);

  const size_t nMax = nNew / static_cast<size_t>(m_nDecim) + 1;
  m_keptRe.resize(nMax);
  m_keptIm.resize(nMax);
  m_step.resize(nMax);
  size_t nKept = 0;
  double pr = m_dPrevRe, pi = m_dPrevIm;
  for (size_t i = 0; i < nNew; ++i) {
    if (m_nDecim > 1) {
      if (++m_nDecimCount < m_nDecim) continue;
      m_nDecimCount = 0;
    }
    const double re = m_outRe[i], im = m_outIm[i];
    // z times the conjugate of the previous sample: its angle is the step.
    const double dRe = re * pr + im * pi;
    const double dIm = im * pr - re * pi;
    pr = re;
    pi = im;
    m_keptRe[nKept] = re;
    m_keptIm[nKept] = im;
    m_step[nKept] = FastAtan2(dIm, dRe);
    ++nKept;
  }
  m_dPrevRe = pr;
  m_dPrevIm = pi;
  return static_cast<int32_t>(nKept);
}
