/*
 * Computes y[i] as the sum of b[k] * x[i - k] over a block of samples, with a plain, an AVX2 and
 * an AVX-512 loop that all add the products in tap order. FirFilterBlock picks the loop and needs
 * nTaps - 1 older samples in front of the new ones. CFirFilter provides them for a stream: Filter
 * joins its delay line and the new record in m_hist, filters that, and saves the newest samples
 * for the next call.
 */
#include "kernels/FirFilter.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#define QUIB_FIR_X86 1
#include <immintrin.h>
#endif

namespace {

// One output the way every path finishes its tail: the sum in tap order.
inline double FirOne(const double* b, int nTaps, const double* x) {
  double acc = b[0] * x[0];
  // Reads back to x[-(nTaps - 1)]. Floating-point addition is not associative, so changing this
  // order would change the bits.
  for (int k = 1; k < nTaps; ++k) acc = acc + b[k] * x[-k];
  return acc;
}

// Portable: four independent sums per pass so the additions overlap.
void FirPlain(const double* b, int nTaps, const double* x, double* y, int n) {
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const double* p = x + i;
    double a0 = b[0] * p[0], a1 = b[0] * p[1], a2 = b[0] * p[2], a3 = b[0] * p[3];
    for (int k = 1; k < nTaps; ++k) {
      const double bk = b[k];
      // Going one tap further moves all four outputs one sample into the past.
      const double* q = p - k;
      a0 = a0 + bk * q[0];
      a1 = a1 + bk * q[1];
      a2 = a2 + bk * q[2];
      a3 = a3 + bk * q[3];
    }
    y[i] = a0;
    y[i + 1] = a1;
    y[i + 2] = a2;
    y[i + 3] = a3;
  }
  for (; i < n; ++i) y[i] = FirOne(b, nTaps, x + i);
}

#ifdef QUIB_FIR_X86

// Explicit multiply and add intrinsics: the target enables no FMA and the
// build contracts nothing, so each lane rounds exactly like the scalar sum.
__attribute__((target("avx2"))) void FirAvx2(const double* b, int nTaps, const double* x, double* y, int n) {
  int i = 0;
  // Four registers hold 16 outputs. For n = 23 this loop makes 16, the next one 4, and FirOne the
  // last 3.
  for (; i + 16 <= n; i += 16) {
    const double* p = x + i;
    __m256d bk = _mm256_broadcast_sd(b);
    __m256d a0 = _mm256_mul_pd(bk, _mm256_loadu_pd(p));
    __m256d a1 = _mm256_mul_pd(bk, _mm256_loadu_pd(p + 4));
    __m256d a2 = _mm256_mul_pd(bk, _mm256_loadu_pd(p + 8));
    __m256d a3 = _mm256_mul_pd(bk, _mm256_loadu_pd(p + 12));
    for (int k = 1; k < nTaps; ++k) {
      // The window slides by one double per tap, so most loads cannot be aligned; hence the
      // unaligned form.
      const double* q = p - k;
      bk = _mm256_broadcast_sd(b + k);
      a0 = _mm256_add_pd(a0, _mm256_mul_pd(bk, _mm256_loadu_pd(q)));
      a1 = _mm256_add_pd(a1, _mm256_mul_pd(bk, _mm256_loadu_pd(q + 4)));
      a2 = _mm256_add_pd(a2, _mm256_mul_pd(bk, _mm256_loadu_pd(q + 8)));
      a3 = _mm256_add_pd(a3, _mm256_mul_pd(bk, _mm256_loadu_pd(q + 12)));
    }
    _mm256_storeu_pd(y + i, a0);
    _mm256_storeu_pd(y + i + 4, a1);
    _mm256_storeu_pd(y + i + 8, a2);
    _mm256_storeu_pd(y + i + 12, a3);
  }
  for (; i + 4 <= n; i += 4) {
    const double* p = x + i;
    __m256d a = _mm256_mul_pd(_mm256_broadcast_sd(b), _mm256_loadu_pd(p));
    for (int k = 1; k < nTaps; ++k)
      a = _mm256_add_pd(a, _mm256_mul_pd(_mm256_broadcast_sd(b + k), _mm256_loadu_pd(p - k)));
    _mm256_storeu_pd(y + i, a);
  }
  for (; i < n; ++i) y[i] = FirOne(b, nTaps, x + i);
}

// AVX-512F itself includes fused multiply-add, so equal bits with the other paths rest on the
// build leaving each multiply and add separate.
__attribute__((target("avx512f"))) void FirAvx512(const double* b, int nTaps, const double* x, double* y, int n) {
  int i = 0;
  // For n = 45 this loop makes 32 outputs and the masked one 8 and then 5.
  for (; i + 32 <= n; i += 32) {
    const double* p = x + i;
    __m512d bk = _mm512_set1_pd(b[0]);
    __m512d a0 = _mm512_mul_pd(bk, _mm512_loadu_pd(p));
    __m512d a1 = _mm512_mul_pd(bk, _mm512_loadu_pd(p + 8));
    __m512d a2 = _mm512_mul_pd(bk, _mm512_loadu_pd(p + 16));
    __m512d a3 = _mm512_mul_pd(bk, _mm512_loadu_pd(p + 24));
    for (int k = 1; k < nTaps; ++k) {
      const double* q = p - k;
      bk = _mm512_set1_pd(b[k]);
      a0 = _mm512_add_pd(a0, _mm512_mul_pd(bk, _mm512_loadu_pd(q)));
      a1 = _mm512_add_pd(a1, _mm512_mul_pd(bk, _mm512_loadu_pd(q + 8)));
      a2 = _mm512_add_pd(a2, _mm512_mul_pd(bk, _mm512_loadu_pd(q + 16)));
      a3 = _mm512_add_pd(a3, _mm512_mul_pd(bk, _mm512_loadu_pd(q + 24)));
    }
    _mm512_storeu_pd(y + i, a0);
    _mm512_storeu_pd(y + i + 8, a1);
    _mm512_storeu_pd(y + i + 16, a2);
    _mm512_storeu_pd(y + i + 24, a3);
  }
  // The last outputs, up to eight at a time, through masked lanes.
  for (; i < n; i += 8) {
    const int nLanes = std::min(8, n - i);
    // One bit per lane still wanted: 5 lanes give 31, 8 give 255.
    const __mmask8 m = static_cast<__mmask8>((1u << nLanes) - 1u);
    const double* p = x + i;
    // Masked-out lanes read as zero and do not touch memory, so nothing past the last sample is
    // loaded.
    __m512d a = _mm512_mul_pd(_mm512_set1_pd(b[0]), _mm512_maskz_loadu_pd(m, p));
    for (int k = 1; k < nTaps; ++k)
      a = _mm512_add_pd(a, _mm512_mul_pd(_mm512_set1_pd(b[k]), _mm512_maskz_loadu_pd(m, p - k)));
    // Only the wanted lanes are written; pOut beyond n stays as it was.
    _mm512_mask_storeu_pd(y + i, m, a);
  }
}

#endif  // QUIB_FIR_X86

}  // namespace

// In a build for another processor family the vector cases are absent and fall to the default,
// false.
bool FirPathAvailable(EFirPath ePath) {
  switch (ePath) {
    case EFirPath::Auto:
    case EFirPath::Plain:
      return true;
#ifdef QUIB_FIR_X86
    case EFirPath::Avx2:
      return __builtin_cpu_supports("avx2");
    case EFirPath::Avx512:
      return __builtin_cpu_supports("avx512f");
#endif
    default:
      return false;
  }
}

EFirPath FirBestPath() {
  // Widest first; the processor is asked once and the answer kept.
  static const EFirPath best = FirPathAvailable(EFirPath::Avx512) ? EFirPath::Avx512
                               : FirPathAvailable(EFirPath::Avx2) ? EFirPath::Avx2
                                                                  : EFirPath::Plain;
  return best;
}

const char* FirPathName(EFirPath ePath) {
  switch (ePath) {
    case EFirPath::Auto:
      return "auto";
    case EFirPath::Plain:
      return "plain";
    case EFirPath::Avx2:
      return "avx2";
    case EFirPath::Avx512:
      return "avx512";
  }
  return "?";
}

// pHist holds nTaps - 1 + nCount samples, oldest first. With 3 taps, pOut[0] = b[0] * pHist[2] +
// b[1] * pHist[1] + b[2] * pHist[0].
void FirFilterBlock(const double* pTaps, int nTaps, const double* pHist, double* pOut, int nCount, EFirPath ePath) {
  if (nCount <= 0) return;
  if (nTaps <= 0) {
    // With no taps the sum is empty, and b[0] must not be read.
    std::fill(pOut, pOut + nCount, 0.0);
    return;
  }
  // Auto takes the best path; a path asked for by name that the processor lacks becomes Plain, not
  // the next widest.
  if (ePath == EFirPath::Auto || !FirPathAvailable(ePath))
    ePath = ePath == EFirPath::Auto ? FirBestPath() : EFirPath::Plain;
  const double* x = pHist + (nTaps - 1);
  switch (ePath) {
#ifdef QUIB_FIR_X86
    case EFirPath::Avx512:
      FirAvx512(pTaps, nTaps, x, pOut, nCount);
      return;
    case EFirPath::Avx2:
      FirAvx2(pTaps, nTaps, x, pOut, nCount);
      return;
#endif
    default:
      FirPlain(pTaps, nTaps, x, pOut, nCount);
      return;
  }
}

CFirFilter::CFirFilter() { Reset(); }

// Clears the coefficients as well as the past, so the output is zero until they are set again. The
// length stays.
void CFirFilter::Reset() {
  std::fill(std::begin(m_dCoef), std::end(m_dCoef), 0.0);
  std::fill(std::begin(m_dDelay), std::end(m_dDelay), 0.0);
}

// At least 1, so that Filter's count of older samples cannot go negative. Coefficients and delay
// line are left as they are.
void CFirFilter::SetLength(int nTaps) { m_nTaps = std::clamp(nTaps, 1, kMaxTaps); }

void CFirFilter::Filter(const double* pIn, double* pOut, int nCount, EFirPath ePath) {
  if (nCount <= 0) return;
  const int nOld = m_nTaps - 1;
  // The vector keeps its capacity, so records no longer than earlier ones allocate nothing at the
  // same length.
  m_hist.resize(static_cast<size_t>(nOld) + static_cast<size_t>(nCount));
  double* h = m_hist.data();
  // The older samples, oldest first, then the record.
  for (int j = 0; j < nOld; ++j) h[j] = m_dDelay[nOld - 1 - j];
  // The input is copied before any output is written, so pIn and pOut may be the same array.
  std::memcpy(h + nOld, pIn, static_cast<size_t>(nCount) * sizeof(double));
  FirFilterBlock(m_dCoef, m_nTaps, h, pOut, nCount, ePath);
  // What the shifting loop leaves in x[0] ... x[N-1] after the last sample.
  const int nLast = nOld + nCount - 1;
  // The newest sample goes to index 0. Reading from h rather than pIn keeps older samples when the
  // record is shorter than the filter: with 3 taps and one new sample, h is {d[1], d[0], new} and
  // the delay becomes {new, d[0], d[1]}.
  for (int k = 0; k < m_nTaps; ++k) m_dDelay[k] = h[nLast - k];
}
