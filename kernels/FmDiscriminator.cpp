#include "kernels/FmDiscriminator.h"

#include <algorithm>
#include <cmath>

#include "kernels/FirFilter.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

namespace {
// From this decimation on, filtering only the samples kept (polyphase, in
// SIMD lanes) beats filtering every one.
constexpr int32_t kSkipFrom = 2;

// The kept samples' filter, polyphase: output j is at input n0 + j D, and
// tap k = q D + f reads x[n0 + (j - q) D - f], which for consecutive j lie
// side by side in phase f's samples x[n0 - f + m D]. Each output keeps its
// sum from tap 0 upward, one per SIMD lane, so the bits are those of
// filtering every sample.
struct CPolyphase {
  std::vector<double>& re;
  std::vector<double>& im;
  std::vector<int32_t>& at;  // per tap: where it reads output 0's sample
  int32_t nLen = 0;

  // x: the block's first input at xr[0], nOld older ones before it; outputs at n0 + j D.
  void Build(const double* xr, const double* xi, int32_t n0, int32_t D, int32_t nTaps, int32_t nOut, int32_t nOld) {
    const int32_t nQ = (nTaps - 1) / D;
    nLen = nOut + nQ;
    re.resize(static_cast<size_t>(D) * static_cast<size_t>(nLen));
    im.resize(re.size());
    for (int32_t f = 0; f < D; ++f) {
      double* pr = re.data() + static_cast<size_t>(f) * static_cast<size_t>(nLen);
      double* pi = im.data() + static_cast<size_t>(f) * static_cast<size_t>(nLen);
      // Samples before the oldest one kept are read by no tap.
      int32_t m = 0;
      for (; m < nLen && n0 - f + (m - nQ) * D < -nOld; ++m) pr[m] = pi[m] = 0.0;
      for (int32_t i = n0 - f + (m - nQ) * D; m < nLen; ++m, i += D) {
        pr[m] = xr[i];
        pi[m] = xi[i];
      }
    }
    at.resize(static_cast<size_t>(nTaps));
    for (int32_t k = 0; k < nTaps; ++k) at[static_cast<size_t>(k)] = (k % D) * nLen + nQ - k / D;
  }
};

#if defined(__x86_64__)
// Eight outputs at a time, real and imaginary parts together: sixteen sums
// side by side hide the adder's latency.
__attribute__((target("avx2"))) int32_t KeptAvx2(const double* h, int32_t nTaps, const CPolyphase& P, int32_t nOut,
                                                  double* pRe, double* pIm) {
  int32_t j = 0;
  // Sixteen at a time where there are (eight sums of four lanes keep both
  // adders busy), then eight.
  for (; j + 16 <= nOut; j += 16) {
    const double* pr = P.re.data() + j;
    const double* pi = P.im.data() + j;
    const int32_t* at = P.at.data();
    __m256d b = _mm256_broadcast_sd(h);
    const double* r = pr + at[0];
    const double* q = pi + at[0];
    __m256d a0 = _mm256_mul_pd(b, _mm256_loadu_pd(r)), a1 = _mm256_mul_pd(b, _mm256_loadu_pd(r + 4));
    __m256d a2 = _mm256_mul_pd(b, _mm256_loadu_pd(r + 8)), a3 = _mm256_mul_pd(b, _mm256_loadu_pd(r + 12));
    __m256d c0 = _mm256_mul_pd(b, _mm256_loadu_pd(q)), c1 = _mm256_mul_pd(b, _mm256_loadu_pd(q + 4));
    __m256d c2 = _mm256_mul_pd(b, _mm256_loadu_pd(q + 8)), c3 = _mm256_mul_pd(b, _mm256_loadu_pd(q + 12));
    for (int32_t k = 1; k < nTaps; ++k) {
      b = _mm256_broadcast_sd(h + k);
      r = pr + at[k];
      q = pi + at[k];
      a0 = _mm256_add_pd(a0, _mm256_mul_pd(b, _mm256_loadu_pd(r)));
      a1 = _mm256_add_pd(a1, _mm256_mul_pd(b, _mm256_loadu_pd(r + 4)));
      a2 = _mm256_add_pd(a2, _mm256_mul_pd(b, _mm256_loadu_pd(r + 8)));
      a3 = _mm256_add_pd(a3, _mm256_mul_pd(b, _mm256_loadu_pd(r + 12)));
      c0 = _mm256_add_pd(c0, _mm256_mul_pd(b, _mm256_loadu_pd(q)));
      c1 = _mm256_add_pd(c1, _mm256_mul_pd(b, _mm256_loadu_pd(q + 4)));
      c2 = _mm256_add_pd(c2, _mm256_mul_pd(b, _mm256_loadu_pd(q + 8)));
      c3 = _mm256_add_pd(c3, _mm256_mul_pd(b, _mm256_loadu_pd(q + 12)));
    }
    _mm256_storeu_pd(pRe + j, a0);
    _mm256_storeu_pd(pRe + j + 4, a1);
    _mm256_storeu_pd(pRe + j + 8, a2);
    _mm256_storeu_pd(pRe + j + 12, a3);
    _mm256_storeu_pd(pIm + j, c0);
    _mm256_storeu_pd(pIm + j + 4, c1);
    _mm256_storeu_pd(pIm + j + 8, c2);
    _mm256_storeu_pd(pIm + j + 12, c3);
  }
  for (; j + 8 <= nOut; j += 8) {
    const double* pr = P.re.data() + j;
    const double* pi = P.im.data() + j;
    const int32_t* at = P.at.data();
    __m256d b = _mm256_broadcast_sd(h);
    const double* r = pr + at[0];
    const double* q = pi + at[0];
    __m256d a0 = _mm256_mul_pd(b, _mm256_loadu_pd(r)), a1 = _mm256_mul_pd(b, _mm256_loadu_pd(r + 4));
    __m256d c0 = _mm256_mul_pd(b, _mm256_loadu_pd(q)), c1 = _mm256_mul_pd(b, _mm256_loadu_pd(q + 4));
    for (int32_t k = 1; k < nTaps; ++k) {
      b = _mm256_broadcast_sd(h + k);
      r = pr + at[k];
      q = pi + at[k];
      a0 = _mm256_add_pd(a0, _mm256_mul_pd(b, _mm256_loadu_pd(r)));
      a1 = _mm256_add_pd(a1, _mm256_mul_pd(b, _mm256_loadu_pd(r + 4)));
      c0 = _mm256_add_pd(c0, _mm256_mul_pd(b, _mm256_loadu_pd(q)));
      c1 = _mm256_add_pd(c1, _mm256_mul_pd(b, _mm256_loadu_pd(q + 4)));
    }
    _mm256_storeu_pd(pRe + j, a0);
    _mm256_storeu_pd(pRe + j + 4, a1);
    _mm256_storeu_pd(pIm + j, c0);
    _mm256_storeu_pd(pIm + j + 4, c1);
  }
  return j;
}
#endif

#if defined(__x86_64__)
// FastAtan2 four at a time: the same operations on the same operands in
// every lane, the branches as blends, so every bit is FastAtan2's.
__attribute__((target("avx2"))) void FastAtan2Avx2(const double* y, const double* x, double* out, size_t n) {
  const __m256d sign = _mm256_set1_pd(-0.0), zero = _mm256_setzero_pd();
  const __m256d halfPi = _mm256_set1_pd(M_PI / 2), pi = _mm256_set1_pd(M_PI);
  for (size_t i = 0; i + 4 <= n; i += 4) {
    const __m256d Y = _mm256_loadu_pd(y + i), X = _mm256_loadu_pd(x + i);
    const __m256d ax = _mm256_andnot_pd(sign, X), ay = _mm256_andnot_pd(sign, Y);
    const __m256d swap = _mm256_cmp_pd(ay, ax, _CMP_GT_OQ);
    const __m256d a = _mm256_div_pd(_mm256_blendv_pd(ay, ax, swap), _mm256_blendv_pd(ax, ay, swap));
    const __m256d a2 = _mm256_mul_pd(a, a);
    __m256d r = _mm256_set1_pd(-0.0040540580);
    r = _mm256_add_pd(_mm256_mul_pd(r, a2), _mm256_set1_pd(0.0218612288));
    r = _mm256_add_pd(_mm256_mul_pd(r, a2), _mm256_set1_pd(-0.0559098861));
    r = _mm256_add_pd(_mm256_mul_pd(r, a2), _mm256_set1_pd(0.0964200441));
    r = _mm256_add_pd(_mm256_mul_pd(r, a2), _mm256_set1_pd(-0.1390853351));
    r = _mm256_add_pd(_mm256_mul_pd(r, a2), _mm256_set1_pd(0.1994653599));
    r = _mm256_add_pd(_mm256_mul_pd(r, a2), _mm256_set1_pd(-0.3332985605));
    r = _mm256_add_pd(_mm256_mul_pd(r, a2), _mm256_set1_pd(0.9999993329));
    r = _mm256_mul_pd(r, a);
    r = _mm256_blendv_pd(r, _mm256_sub_pd(halfPi, r), swap);
    r = _mm256_blendv_pd(r, _mm256_sub_pd(pi, r), _mm256_cmp_pd(X, zero, _CMP_LT_OQ));
    r = _mm256_blendv_pd(r, _mm256_xor_pd(r, sign), _mm256_cmp_pd(Y, zero, _CMP_LT_OQ));
    const __m256d both0 = _mm256_and_pd(_mm256_cmp_pd(ax, zero, _CMP_EQ_OQ), _mm256_cmp_pd(ay, zero, _CMP_EQ_OQ));
    _mm256_storeu_pd(out + i, _mm256_blendv_pd(r, zero, both0));
  }
}
#endif

}  // namespace

void FastAtan2Block(const double* y, const double* x, double* out, size_t n) {
  size_t i = 0;
#if defined(__x86_64__)
  static const bool bAvx2 = FirPathAvailable(EFirPath::Avx2);
  if (bAvx2) {
    FastAtan2Avx2(y, x, out, n);
    i = n / 4 * 4;
  }
#endif
  for (; i < n; ++i) out[i] = FastAtan2(y[i], x[i]);
}

// The phase step of each kept sample z from the one before: the angle of z
// times the previous one's conjugate.
void CFmDiscriminator::PhaseSteps(size_t nKept) {
  m_dotRe.resize(nKept);
  m_dotIm.resize(nKept);
  double pr = m_dPrevRe, pi = m_dPrevIm;
  for (size_t k = 0; k < nKept; ++k) {
    const double re = m_keptRe[k], im = m_keptIm[k];
    m_dotRe[k] = re * pr + im * pi;
    m_dotIm[k] = im * pr - re * pi;
    pr = re;
    pi = im;
  }
  m_dPrevRe = pr;
  m_dPrevIm = pi;
  FastAtan2Block(m_dotIm.data(), m_dotRe.data(), m_step.data(), nKept);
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
  // The history keeps its room from block to block (growing it would clear it each time).
  if (m_histRe.size() < nOld + nNew) {
    m_histRe.resize(nOld + nNew);
    m_histIm.resize(nOld + nNew);
  }
  double* pRe = m_histRe.data() + nOld;
  double* pIm = m_histIm.data() + nOld;
  // The oscillator in locals: the stores below may not alias it, so it stays
  // in registers. Its product is the one std::complex forms (no NaN arises).
  double oRe = m_osc.real(), oIm = m_osc.imag();
  const double sRe = m_oscStep.real(), sIm = m_oscStep.imag();
  int32_t nRenorm = m_nRenorm;
  for (size_t i = 0; i < nNew; ++i) {
    const double x = std::isfinite(pIn[i]) ? pIn[i] : 0.0;
    pRe[i] = x * oRe;
    pIm[i] = x * oIm;
    const double r = oRe * sRe - oIm * sIm;
    oIm = oRe * sIm + oIm * sRe;
    oRe = r;
    if (++nRenorm >= 1024) {
      const double a = std::abs(std::complex<double>(oRe, oIm));
      oRe /= a;
      oIm /= a;
      nRenorm = 0;
    }
  }
  m_osc = {oRe, oIm};
  m_nRenorm = nRenorm;
  const int nTaps = static_cast<int>(m_taps.size());
  const size_t nMax = nNew / static_cast<size_t>(m_nDecim) + 1;
  m_keptRe.resize(nMax);
  m_keptIm.resize(nMax);
  m_step.resize(nMax);
  size_t nKept = 0;
  if (m_nDecim < kSkipFrom) {
    // Every sample through the block path's SIMD lanes, the kept ones discriminated.
    m_outRe.resize(nNew);
    m_outIm.resize(nNew);
    FirFilterBlock(m_taps.data(), nTaps, m_histRe.data(), m_outRe.data(), n);
    FirFilterBlock(m_taps.data(), nTaps, m_histIm.data(), m_outIm.data(), n);
    for (size_t i = 0; i < nNew; ++i) {
      if (m_nDecim > 1) {
        if (++m_nDecimCount < m_nDecim) continue;
        m_nDecimCount = 0;
      }
      m_keptRe[nKept] = m_outRe[i];
      m_keptIm[nKept] = m_outIm[i];
      ++nKept;
    }
  } else {
    // Only the samples kept are filtered, each with the FIR kernel's sum in
    // its order (so the bits are those of filtering every sample).
    const size_t nFirst = static_cast<size_t>(m_nDecim - 1 - m_nDecimCount);
    std::vector<size_t>& at = m_at;
    at.clear();
    for (size_t i = nFirst; i < nNew; i += static_cast<size_t>(m_nDecim)) at.push_back(i);
    m_nDecimCount = static_cast<int32_t>((m_nDecimCount + nNew) % static_cast<size_t>(m_nDecim));
    const double* h = m_taps.data();
    const double* xr = m_histRe.data() + nOld;
    const double* xi = m_histIm.data() + nOld;
    size_t j = 0;
#if defined(__x86_64__)
    static const bool bAvx2 = FirPathAvailable(EFirPath::Avx2);
    if (bAvx2 && at.size() >= 8) {
      CPolyphase poly{m_phaseRe, m_phaseIm, m_phaseAt};
      poly.Build(xr, xi, static_cast<int32_t>(nFirst), m_nDecim, nTaps, static_cast<int32_t>(at.size()),
                 static_cast<int32_t>(nOld));
      j = static_cast<size_t>(
          KeptAvx2(h, nTaps, poly, static_cast<int32_t>(at.size()), m_keptRe.data(), m_keptIm.data()));
    }
#endif
    for (; j + 4 <= at.size(); j += 4) {
      const double *r0 = xr + at[j], *r1 = xr + at[j + 1], *r2 = xr + at[j + 2], *r3 = xr + at[j + 3];
      const double *i0 = xi + at[j], *i1 = xi + at[j + 1], *i2 = xi + at[j + 2], *i3 = xi + at[j + 3];
      double a0 = h[0] * r0[0], a1 = h[0] * r1[0], a2 = h[0] * r2[0], a3 = h[0] * r3[0];
      double c0 = h[0] * i0[0], c1 = h[0] * i1[0], c2 = h[0] * i2[0], c3 = h[0] * i3[0];
      for (int k = 1; k < nTaps; ++k) {
        const double b = h[k];
        a0 = a0 + b * r0[-k];
        a1 = a1 + b * r1[-k];
        a2 = a2 + b * r2[-k];
        a3 = a3 + b * r3[-k];
        c0 = c0 + b * i0[-k];
        c1 = c1 + b * i1[-k];
        c2 = c2 + b * i2[-k];
        c3 = c3 + b * i3[-k];
      }
      m_keptRe[j] = a0, m_keptRe[j + 1] = a1, m_keptRe[j + 2] = a2, m_keptRe[j + 3] = a3;
      m_keptIm[j] = c0, m_keptIm[j + 1] = c1, m_keptIm[j + 2] = c2, m_keptIm[j + 3] = c3;
    }
    for (; j < at.size(); ++j) {
      const double* r = xr + at[j];
      const double* q = xi + at[j];
      double a = h[0] * r[0], c = h[0] * q[0];
      for (int k = 1; k < nTaps; ++k) {
        a = a + h[k] * r[-k];
        c = c + h[k] * q[-k];
      }
      m_keptRe[j] = a;
      m_keptIm[j] = c;
    }
    nKept = at.size();
  }
  PhaseSteps(nKept);
  // The newest samples become the next block's older ones.
  std::copy(m_histRe.begin() + static_cast<std::ptrdiff_t>(nNew),
            m_histRe.begin() + static_cast<std::ptrdiff_t>(nNew + nOld), m_histRe.begin());
  std::copy(m_histIm.begin() + static_cast<std::ptrdiff_t>(nNew),
            m_histIm.begin() + static_cast<std::ptrdiff_t>(nNew + nOld), m_histIm.begin());
  return static_cast<int32_t>(nKept);
}
