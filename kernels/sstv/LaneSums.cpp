/*
 * Computes complex correlation sums and filter output powers, in four-wide AVX2 lanes where
 * available and in plain loops otherwise. The public functions ask HasAvx2 and pass the work to
 * one of the two paths. Both follow the same order of additions, so a change to the grouping or
 * order in one must be made in the other too. CWindowLanes needs Take before Sums or Sums2,
 * because Take stores the interleaved rows that the AVX2 path reads and the sample pointer that
 * the plain path reads.
 */
#include "kernels/sstv/LaneSums.h"

#include <algorithm>

#include "kernels/FirFilter.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace sstv {

namespace {

// The answer is worked out once and then fixed for the process. CWindowLanes depends on that: Take
// fills the rows only when this is true, and Sums reads them under the same test.
bool HasAvx2() {
  static const bool b = FirPathAvailable(EFirPath::Avx2);
  return b;
}

#if defined(__x86_64__)
// One lane's step of p * r added to s, as the plain loop does it:
// (a + ib)(c + id) = (ac - bd) + i(ad + bc).
#define QUIB_LANE_TURN_ADD(sr, si, a, b, c, d)                                     \
  do {                                                                             \
    sr = _mm256_add_pd(sr, _mm256_sub_pd(_mm256_mul_pd(a, c), _mm256_mul_pd(b, d))); \
    si = _mm256_add_pd(si, _mm256_add_pd(_mm256_mul_pd(a, d), _mm256_mul_pd(b, c))); \
  } while (0)

// Lane j of the two registers becomes out[j]. The aligned stores need the 32-byte alignment of the
// temporaries, while out itself needs none.
__attribute__((target("avx2"))) void StoreComplex(__m256d re, __m256d im, std::complex<double>* out) {
  alignas(32) double r[4], i[4];
  _mm256_store_pd(r, re);
  _mm256_store_pd(i, im);
  for (int j = 0; j < 4; ++j) out[j] = {r[j], i[j]};
}

// Each row of four floats holds sample i of the four windows, so one broadcast phasor r[i] turns
// all four at once and lane j gathers window j's sum. The floats are widened to double before the
// multiplication, as ToneSum does.
__attribute__((target("avx2"))) void SumsAvx2(const float* re, const float* im, int32_t n,
                                               const std::complex<double>* r, std::complex<double>* out) {
  __m256d sr = _mm256_setzero_pd(), si = _mm256_setzero_pd();
  for (int32_t i = 0; i < n; ++i) {
    const __m256d a = _mm256_cvtps_pd(_mm_loadu_ps(re + 4 * i)), b = _mm256_cvtps_pd(_mm_loadu_ps(im + 4 * i));
    const __m256d c = _mm256_set1_pd(r[i].real()), d = _mm256_set1_pd(r[i].imag());
    QUIB_LANE_TURN_ADD(sr, si, a, b, c, d);
  }
  StoreComplex(sr, si, out);
}

// SumsAvx2 for two phasor sets in one pass: each row is loaded and widened once and then used for
// both, with separate accumulators so that neither sum affects the other.
__attribute__((target("avx2"))) void Sums2Avx2(const float* re, const float* im, int32_t n,
                                                const std::complex<double>* r, const std::complex<double>* r2,
                                                std::complex<double>* out, std::complex<double>* out2) {
  __m256d sr = _mm256_setzero_pd(), si = _mm256_setzero_pd();
  __m256d tr = _mm256_setzero_pd(), ti = _mm256_setzero_pd();
  for (int32_t i = 0; i < n; ++i) {
    const __m256d a = _mm256_cvtps_pd(_mm_loadu_ps(re + 4 * i)), b = _mm256_cvtps_pd(_mm_loadu_ps(im + 4 * i));
    const __m256d c = _mm256_set1_pd(r[i].real()), d = _mm256_set1_pd(r[i].imag());
    const __m256d c2 = _mm256_set1_pd(r2[i].real()), d2 = _mm256_set1_pd(r2[i].imag());
    QUIB_LANE_TURN_ADD(sr, si, a, b, c, d);
    QUIB_LANE_TURN_ADD(tr, ti, a, b, c2, d2);
  }
  StoreComplex(sr, si, out);
  StoreComplex(tr, ti, out2);
}

// Eight outputs at a time (two groups of four side by side hide the adder's
// latency); returns how many were made.
__attribute__((target("avx2"))) int32_t BandNormsAvx2(const std::complex<double>* taps, int32_t nTaps,
                                                       const float* xr, const float* xi, int32_t nOut, double* norms) {
  // Only whole groups of eight are made. With nOut = 19 this returns 16 and leaves the last three
  // outputs to the caller.
  int32_t i = 0;
  for (; i + 8 <= nOut; i += 8) {
    __m256d yr0 = _mm256_setzero_pd(), yi0 = _mm256_setzero_pd();
    __m256d yr1 = _mm256_setzero_pd(), yi1 = _mm256_setzero_pd();
    // Points at the newest sample that output i needs; going back by k pairs tap k with ever older
    // samples, and the lanes are neighbouring outputs. With 3 taps, output 0 reads samples 2, 1, 0
    // and output 7 reads 9, 8, 7, so the input must hold nOut + nTaps - 1 samples.
    const float* pr = xr + i + nTaps - 1;
    const float* pi = xi + i + nTaps - 1;
    for (int32_t k = 0; k < nTaps; ++k) {
      const __m256d a = _mm256_set1_pd(taps[k].real()), b = _mm256_set1_pd(taps[k].imag());
      const __m256d c0 = _mm256_cvtps_pd(_mm_loadu_ps(pr - k)), d0 = _mm256_cvtps_pd(_mm_loadu_ps(pi - k));
      const __m256d c1 = _mm256_cvtps_pd(_mm_loadu_ps(pr - k + 4)), d1 = _mm256_cvtps_pd(_mm_loadu_ps(pi - k + 4));
      QUIB_LANE_TURN_ADD(yr0, yi0, a, b, c0, d0);
      QUIB_LANE_TURN_ADD(yr1, yi1, a, b, c1, d1);
    }
    std::complex<double> y[8];
    StoreComplex(yr0, yi0, y);
    StoreComplex(yr1, yi1, y + 4);
    for (int j = 0; j < 8; ++j) norms[i + j] = std::norm(y[j]);
  }
  return i;
}

// The taps from k on, then the four partial sums added pairwise, as the plain loop does.
__attribute__((target("avx2"))) double FinishBandPower(__m256d vr, __m256d vi, size_t k, size_t nTaps,
                                                        const double* re, const double* im, const double* pr,
                                                        const double* pi) {
  // The leftover taps, at most three, all go into partial sum 0. With 6 taps, sum 0 holds taps 0,
  // 4 and 5, and sums 1 to 3 hold one tap each.
  alignas(32) double s[4], t[4];
  _mm256_store_pd(s, vr);
  _mm256_store_pd(t, vi);
  for (; k < nTaps; ++k) {
    s[0] += re[k] * pr[k] - im[k] * pi[k];
    t[0] += re[k] * pi[k] + im[k] * pr[k];
  }
  // The bracketing is part of the result: adding the four sums in another order could round
  // differently from plain::BandPower.
  const double yr = (s[0] + s[1]) + (s[2] + s[3]), yi = (t[0] + t[1]) + (t[2] + t[3]);
  return yr * yr + yi * yi;
}

// Four partial sums a tap apart are the four lanes.
__attribute__((target("avx2"))) void BandPowers2Avx2(const double* re, const double* im, const double* re2,
                                                      const double* im2, size_t nTaps, const double* pr,
                                                      const double* pi, double* pOut, double* pOut2) {
  // The second filter is optional. With pOut2 null, re2 and im2 are not read and may be null too,
  // which is how BandPower calls this.
  __m256d sr = _mm256_setzero_pd(), si = _mm256_setzero_pd();
  __m256d tr = _mm256_setzero_pd(), ti = _mm256_setzero_pd();
  size_t k = 0;
  for (; k + 4 <= nTaps; k += 4) {
    const __m256d x = _mm256_loadu_pd(pr + k), y = _mm256_loadu_pd(pi + k);
    const __m256d a = _mm256_loadu_pd(re + k), b = _mm256_loadu_pd(im + k);
    // re x - im y, re y + im x: the plain loop's order of operands.
    sr = _mm256_add_pd(sr, _mm256_sub_pd(_mm256_mul_pd(a, x), _mm256_mul_pd(b, y)));
    si = _mm256_add_pd(si, _mm256_add_pd(_mm256_mul_pd(a, y), _mm256_mul_pd(b, x)));
    if (pOut2) {
      const __m256d a2 = _mm256_loadu_pd(re2 + k), b2 = _mm256_loadu_pd(im2 + k);
      tr = _mm256_add_pd(tr, _mm256_sub_pd(_mm256_mul_pd(a2, x), _mm256_mul_pd(b2, y)));
      ti = _mm256_add_pd(ti, _mm256_add_pd(_mm256_mul_pd(a2, y), _mm256_mul_pd(b2, x)));
    }
  }
  *pOut = FinishBandPower(sr, si, k, nTaps, re, im, pr, pi);
  if (pOut2) *pOut2 = FinishBandPower(tr, ti, k, nTaps, re2, im2, pr, pi);
}
// Two places side by side: eight sums in flight keep the adders busy.
__attribute__((target("avx2"))) void BandPowers2x2Avx2(const double* re, const double* im, const double* re2,
                                                        const double* im2, size_t nTaps, const double* pr,
                                                        const double* pi, const double* qr, const double* qi,
                                                        double* out) {
  // The s and t sums are the first and second filter over pr/pi; the u and v sums are the same two
  // filters over qr/qi. The two places may overlap or be the same, since the samples are only
  // read.
  __m256d sr = _mm256_setzero_pd(), si = _mm256_setzero_pd(), tr = _mm256_setzero_pd(), ti = _mm256_setzero_pd();
  __m256d ur = _mm256_setzero_pd(), ui = _mm256_setzero_pd(), vr = _mm256_setzero_pd(), vi = _mm256_setzero_pd();
  size_t k = 0;
  for (; k + 4 <= nTaps; k += 4) {
    const __m256d a = _mm256_loadu_pd(re + k), b = _mm256_loadu_pd(im + k);
    const __m256d a2 = _mm256_loadu_pd(re2 + k), b2 = _mm256_loadu_pd(im2 + k);
    const __m256d x = _mm256_loadu_pd(pr + k), y = _mm256_loadu_pd(pi + k);
    const __m256d x2 = _mm256_loadu_pd(qr + k), y2 = _mm256_loadu_pd(qi + k);
    sr = _mm256_add_pd(sr, _mm256_sub_pd(_mm256_mul_pd(a, x), _mm256_mul_pd(b, y)));
    si = _mm256_add_pd(si, _mm256_add_pd(_mm256_mul_pd(a, y), _mm256_mul_pd(b, x)));
    tr = _mm256_add_pd(tr, _mm256_sub_pd(_mm256_mul_pd(a2, x), _mm256_mul_pd(b2, y)));
    ti = _mm256_add_pd(ti, _mm256_add_pd(_mm256_mul_pd(a2, y), _mm256_mul_pd(b2, x)));
    ur = _mm256_add_pd(ur, _mm256_sub_pd(_mm256_mul_pd(a, x2), _mm256_mul_pd(b, y2)));
    ui = _mm256_add_pd(ui, _mm256_add_pd(_mm256_mul_pd(a, y2), _mm256_mul_pd(b, x2)));
    vr = _mm256_add_pd(vr, _mm256_sub_pd(_mm256_mul_pd(a2, x2), _mm256_mul_pd(b2, y2)));
    vi = _mm256_add_pd(vi, _mm256_add_pd(_mm256_mul_pd(a2, y2), _mm256_mul_pd(b2, x2)));
  }
  // All four calls start from the same k, the first tap the lanes did not cover, and each must get
  // the filter and samples its sums were built from.
  out[0] = FinishBandPower(sr, si, k, nTaps, re, im, pr, pi);
  out[1] = FinishBandPower(tr, ti, k, nTaps, re2, im2, pr, pi);
  out[2] = FinishBandPower(ur, ui, k, nTaps, re, im, qr, qi);
  out[3] = FinishBandPower(vr, vi, k, nTaps, re2, im2, qr, qi);
}
#undef QUIB_LANE_TURN_ADD
#endif

}  // namespace

// The plain definition the lanes must match: samples are widened to double first, then the
// products are added one by one from i = 0. An empty window gives zero.
std::complex<double> ToneSum(const std::complex<float>* p, int32_t n, const std::complex<double>* r) {
  std::complex<double> s(0, 0);
  for (int32_t i = 0; i < n; ++i) s += std::complex<double>(p[i].real(), p[i].imag()) * r[i];
  return s;
}

// Keeps the pointer p, not a copy of the samples. The plain path reads through it in Sums and
// Sums2, so the samples must stay in place until the last of those calls.
void CWindowLanes::Take(const std::complex<float>* p, int32_t nSize, int32_t nStride) {
  m_p = p;
  m_nSize = nSize;
  m_nStride = nStride;
  if (!HasAvx2()) return;
  // Row k needs sample k + 3 * stride, so the last 3 * stride samples start no row. With 10
  // samples and a stride of 2 there are 4 rows, and row 3 holds samples 3, 5, 7 and 9. Too few
  // samples give a count of zero or less and empty arrays.
  const int32_t nRows = nSize - 3 * nStride;
  m_re.resize(4 * static_cast<size_t>(std::max(0, nRows)));
  m_im.resize(m_re.size());
  for (int32_t k = 0; k < nRows; ++k)
    for (int32_t j = 0; j < 4; ++j) {
      m_re[4 * static_cast<size_t>(k) + j] = p[k + j * nStride].real();
      m_im[4 * static_cast<size_t>(k) + j] = p[k + j * nStride].imag();
    }
}

// The caller must make sure that Holds(a, n) is true, as nothing is checked here. That condition
// is the same as a + n not passing the number of rows Take made, so it bounds the reads on both
// paths.
void CWindowLanes::Sums(int32_t a, int32_t n, const std::complex<double>* r, std::complex<double>* out) const {
#if defined(__x86_64__)
  if (HasAvx2()) {
    SumsAvx2(m_re.data() + 4 * static_cast<size_t>(a), m_im.data() + 4 * static_cast<size_t>(a), n, r, out);
    return;
  }
#endif
  for (int32_t j = 0; j < 4; ++j) out[j] = ToneSum(m_p + a + j * m_nStride, n, r);
}

// Gives the same values as two calls of Sums with r and r2, but on the AVX2 path it walks the rows
// only once.
void CWindowLanes::Sums2(int32_t a, int32_t n, const std::complex<double>* r, const std::complex<double>* r2,
                         std::complex<double>* out, std::complex<double>* out2) const {
#if defined(__x86_64__)
  if (HasAvx2()) {
    Sums2Avx2(m_re.data() + 4 * static_cast<size_t>(a), m_im.data() + 4 * static_cast<size_t>(a), n, r, r2, out,
              out2);
    return;
  }
#endif
  for (int32_t j = 0; j < 4; ++j) {
    out[j] = ToneSum(m_p + a + j * m_nStride, n, r);
    out2[j] = ToneSum(m_p + a + j * m_nStride, n, r2);
  }
}

void plain::BandNorms(const std::complex<double>* taps, int32_t nTaps, const float* xr, const float* xi, int32_t nOut,
                      double* norms) {
  for (int32_t i = 0; i < nOut; ++i) {
    std::complex<double> y(0.0, 0.0);
    for (int32_t k = 0; k < nTaps; ++k) {
      // The sample index falls as the tap index rises, which makes this a convolution: tap 0 meets
      // the newest sample of output i's window.
      const int32_t j = i + nTaps - 1 - k;
      y += taps[k] * std::complex<double>(xr[j], xi[j]);
    }
    norms[i] = std::norm(y);
  }
}

void BandNorms(const std::complex<double>* taps, int32_t nTaps, const float* xr, const float* xi, int32_t nOut,
               double* norms) {
  int32_t nDone = 0;
#if defined(__x86_64__)
  if (HasAvx2()) nDone = BandNormsAvx2(taps, nTaps, xr, xi, nOut, norms);
#endif
  // Finishes what the lanes left, or does everything when nDone is 0. Moving both the samples and
  // the output by nDone keeps each output on its own window: for 19 outputs, 16 done, the plain
  // loop's output 0 reads the window of output 16.
  plain::BandNorms(taps, nTaps, xr + nDone, xi + nDone, nOut - nDone, norms + nDone);
}

// Tap k goes to partial sum k mod 4 while whole groups of four last, and the rest go to sum 0.
// Unlike in BandNorms, taps and samples run in the same direction, so the caller supplies taps
// already reversed.
double plain::BandPower(const double* re, const double* im, size_t nTaps, const double* pr, const double* pi) {
  // Four sums apart, so that no one chain of additions sets the pace.
  double sr[4] = {0.0, 0.0, 0.0, 0.0}, si[4] = {0.0, 0.0, 0.0, 0.0};
  size_t k = 0;
  for (; k + 4 <= nTaps; k += 4)
    for (size_t j = 0; j < 4; ++j) {
      sr[j] += re[k + j] * pr[k + j] - im[k + j] * pi[k + j];
      si[j] += re[k + j] * pi[k + j] + im[k + j] * pr[k + j];
    }
  for (; k < nTaps; ++k) {
    sr[0] += re[k] * pr[k] - im[k] * pi[k];
    si[0] += re[k] * pi[k] + im[k] * pr[k];
  }
  const double yr = (sr[0] + sr[1]) + (sr[2] + sr[3]), yi = (si[0] + si[1]) + (si[2] + si[3]);
  return yr * yr + yi * yi;
}

double BandPower(const double* re, const double* im, size_t nTaps, const double* pr, const double* pi) {
#if defined(__x86_64__)
  if (HasAvx2()) {
    double p = 0.0;
    BandPowers2Avx2(re, im, nullptr, nullptr, nTaps, pr, pi, &p, nullptr);
    return p;
  }
#endif
  return plain::BandPower(re, im, nTaps, pr, pi);
}

// Each filter keeps its own partial sums on both paths, so p and p2 equal what two BandPower calls
// would give.
void BandPowers2(const double* re, const double* im, const double* re2, const double* im2, size_t nTaps,
                 const double* pr, const double* pi, double& p, double& p2) {
#if defined(__x86_64__)
  if (HasAvx2()) {
    BandPowers2Avx2(re, im, re2, im2, nTaps, pr, pi, &p, &p2);
    return;
  }
#endif
  p = plain::BandPower(re, im, nTaps, pr, pi);
  p2 = plain::BandPower(re2, im2, nTaps, pr, pi);
}

void BandPowers2x2(const double* re, const double* im, const double* re2, const double* im2, size_t nTaps,
                   const double* pr, const double* pi, const double* qr, const double* qi, double* out) {
#if defined(__x86_64__)
  if (HasAvx2()) {
    BandPowers2x2Avx2(re, im, re2, im2, nTaps, pr, pi, qr, qi, out);
    return;
  }
#endif
  // The order out[0..1] for pr/pi and out[2..3] for qr/qi has to match the AVX2 version, as
  // callers index into it.
  BandPowers2(re, im, re2, im2, nTaps, pr, pi, out[0], out[1]);
  BandPowers2(re, im, re2, im2, nTaps, qr, qi, out[2], out[3]);
}

}  // namespace sstv
