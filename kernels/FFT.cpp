#include "kernels/FFT.h"

#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#define QUIB_FFT_X86 1
#endif

#include "kernels/Complex.h"

// The transform is the radix-2 decimation in time on CComplex arithmetic,
// done here on split real and imaginary arrays. Every butterfly performs the
// same IEEE operations on the same operands as t = x[ip] * u; x[ip] = x[i] - t;
// x[i] = x[i] + t, and the butterflies of one stage touch disjoint elements,
// so their order and grouping in vector registers change no bit of the result.
// The AVX2 path also leaves out products with an exact zero where that is
// safe (see kFastLimit), and runs two stages per pass over the data.

namespace {

constexpr int kMaxStages = 10;

struct CTables {
  // Stage L (le2 = 2^(L-1)) keeps its le2 twiddles at [le2, 2 le2), each the
  // one before times w: the recurrence itself, run once.
  double re[kFFTMaxPoints];
  double im[kFFTMaxPoints];
  // Bit reversal of 10 bits; of M bits it is this shifted right by 10 - M.
  uint16_t rev[kFFTMaxPoints];

  CTables() {
    const double pi = 4.0 * std::atan(1.0);
    for (int L = 1; L <= kMaxStages; ++L) {
      const int le2 = 1 << (L - 1);
      CComplex u(1.0, 0.0);
      const CComplex w(std::cos(pi / le2), -std::sin(pi / le2));
      for (int j = 0; j < le2; ++j) {
        re[le2 + j] = u.m_dReal;
        im[le2 + j] = u.m_dImag;
        u = u * w;
      }
    }
    re[0] = im[0] = 0.0;
    // The swap walk of the transform, on indices.
    for (int i = 0; i < kFFTMaxPoints; ++i) rev[i] = static_cast<uint16_t>(i);
    for (int i = 0, j = 0; i < kFFTMaxPoints; ++i) {
      if (i < j) std::swap(rev[i], rev[j]);
      int k = kFFTMaxPoints / 2;
      while (k != 0 && j >= k) {
        j -= k;
        k /= 2;
      }
      j += k;
    }
  }
};

const CTables& Tables() {
  static const CTables t;
  return t;
}

// Split workspace, grown to the largest size asked for and kept, so that
// steady running allocates nothing.
struct CWorkspace {
  std::vector<double> re, im;
};

CWorkspace& Workspace() {
  static CWorkspace w;
  return w;
}

// One butterfly at (i, i + le2) with twiddle (wr, wi).
inline void Butterfly(double* re, double* im, int i, int le2, double wr, double wi) {
  const int ip = i + le2;
  const double tr = re[ip] * wr - im[ip] * wi;
  const double ti = re[ip] * wi + im[ip] * wr;
  re[ip] = re[i] - tr;
  im[ip] = im[i] - ti;
  re[i] = re[i] + tr;
  im[i] = im[i] + ti;
}

void StagesPlain(double* re, double* im, int N, int M, const CTables& t) {
  for (int L = 1; L <= M; ++L) {
    const int le2 = 1 << (L - 1), le = 2 * le2;
    for (int g = 0; g < N; g += le)
      for (int j = 0; j < le2; ++j) Butterfly(re, im, g + j, le2, t.re[le2 + j], t.im[le2 + j]);
  }
}

void MagnitudesPlain(const double* re, const double* im, int n, double* out) {
  for (int i = 0; i < n; ++i) out[i] = std::sqrt(re[i] * re[i] + im[i] * im[i]);
}

#ifdef QUIB_FFT_X86

// Two butterflies (j, j + 1) of one group: x86-64 always has SSE2.
inline void Butterfly2(double* re, double* im, int i, int le2, const double* wr, const double* wi) {
  const int ip = i + le2;
  const __m128d wR = _mm_loadu_pd(wr), wI = _mm_loadu_pd(wi);
  const __m128d bR = _mm_loadu_pd(re + ip), bI = _mm_loadu_pd(im + ip);
  const __m128d aR = _mm_loadu_pd(re + i), aI = _mm_loadu_pd(im + i);
  const __m128d tR = _mm_sub_pd(_mm_mul_pd(bR, wR), _mm_mul_pd(bI, wI));
  const __m128d tI = _mm_add_pd(_mm_mul_pd(bR, wI), _mm_mul_pd(bI, wR));
  _mm_storeu_pd(re + ip, _mm_sub_pd(aR, tR));
  _mm_storeu_pd(im + ip, _mm_sub_pd(aI, tI));
  _mm_storeu_pd(re + i, _mm_add_pd(aR, tR));
  _mm_storeu_pd(im + i, _mm_add_pd(aI, tI));
}

// Stage 1 (le2 = 1, twiddle 1): the pairs (g, g + 1) of two groups at once.
void FirstStageSSE2(double* re, double* im, int N, const CTables& t) {
  const __m128d wR = _mm_set1_pd(t.re[1]), wI = _mm_set1_pd(t.im[1]);
  int g = 0;
  for (; g + 4 <= N; g += 4) {
    const __m128d r0 = _mm_loadu_pd(re + g), r1 = _mm_loadu_pd(re + g + 2);
    const __m128d i0 = _mm_loadu_pd(im + g), i1 = _mm_loadu_pd(im + g + 2);
    const __m128d aR = _mm_unpacklo_pd(r0, r1), bR = _mm_unpackhi_pd(r0, r1);
    const __m128d aI = _mm_unpacklo_pd(i0, i1), bI = _mm_unpackhi_pd(i0, i1);
    const __m128d tR = _mm_sub_pd(_mm_mul_pd(bR, wR), _mm_mul_pd(bI, wI));
    const __m128d tI = _mm_add_pd(_mm_mul_pd(bR, wI), _mm_mul_pd(bI, wR));
    const __m128d xR = _mm_add_pd(aR, tR), yR = _mm_sub_pd(aR, tR);
    const __m128d xI = _mm_add_pd(aI, tI), yI = _mm_sub_pd(aI, tI);
    _mm_storeu_pd(re + g, _mm_unpacklo_pd(xR, yR));
    _mm_storeu_pd(re + g + 2, _mm_unpackhi_pd(xR, yR));
    _mm_storeu_pd(im + g, _mm_unpacklo_pd(xI, yI));
    _mm_storeu_pd(im + g + 2, _mm_unpackhi_pd(xI, yI));
  }
  for (; g < N; g += 2) Butterfly(re, im, g, 1, t.re[1], t.im[1]);
}

void StagesSSE2(double* re, double* im, int N, int M, const CTables& t) {
  if (M >= 1) FirstStageSSE2(re, im, N, t);
  for (int L = 2; L <= M; ++L) {
    const int le2 = 1 << (L - 1), le = 2 * le2;
    for (int g = 0; g < N; g += le)
      for (int j = 0; j < le2; j += 2) Butterfly2(re, im, g + j, le2, t.re + le2 + j, t.im + le2 + j);
  }
}

void MagnitudesSSE2(const double* re, const double* im, int n, double* out) {
  int i = 0;
  for (; i + 2 <= n; i += 2) {
    const __m128d r = _mm_loadu_pd(re + i), m = _mm_loadu_pd(im + i);
    _mm_storeu_pd(out + i, _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(r, r), _mm_mul_pd(m, m))));
  }
  MagnitudesPlain(re + i, im + i, n - i, out + i);
}

// Four butterflies at once, where the processor has AVX2 (chosen at run
// time). No FMA: a fused multiply-add would round differently.
// Stages up to nLast; the rest of the transform is left to the caller.
__attribute__((target("avx2"))) void StagesAVX2(double* re, double* im, int N, int nLast, const CTables& t) {
  if (nLast >= 1) FirstStageSSE2(re, im, N, t);
  if (nLast >= 2)
    for (int g = 0; g < N; g += 4) Butterfly2(re, im, g, 2, t.re + 2, t.im + 2);
  for (int L = 3; L <= nLast; ++L) {
    const int le2 = 1 << (L - 1), le = 2 * le2;
    for (int g = 0; g < N; g += le)
      for (int j = 0; j < le2; j += 4) {
        const int i = g + j, ip = i + le2;
        const __m256d wR = _mm256_loadu_pd(t.re + le2 + j), wI = _mm256_loadu_pd(t.im + le2 + j);
        const __m256d bR = _mm256_loadu_pd(re + ip), bI = _mm256_loadu_pd(im + ip);
        const __m256d aR = _mm256_loadu_pd(re + i), aI = _mm256_loadu_pd(im + i);
        const __m256d tR = _mm256_sub_pd(_mm256_mul_pd(bR, wR), _mm256_mul_pd(bI, wI));
        const __m256d tI = _mm256_add_pd(_mm256_mul_pd(bR, wI), _mm256_mul_pd(bI, wR));
        _mm256_storeu_pd(re + ip, _mm256_sub_pd(aR, tR));
        _mm256_storeu_pd(im + ip, _mm256_sub_pd(aI, tI));
        _mm256_storeu_pd(re + i, _mm256_add_pd(aR, tR));
        _mm256_storeu_pd(im + i, _mm256_add_pd(aI, tI));
      }
  }
}

// The last stage (one group of N/2 butterflies) with the magnitudes: only
// its upper outputs x[i] + t, i < N/2, are magnitudes, so the lower ones are
// not made at all. N of 8 or more.
__attribute__((target("avx2"))) void LastStageMagnitudesAVX2(const double* re, const double* im, int N,
                                                             const CTables& t, double* out) {
  const int le2 = N / 2;
  for (int j = 0; j < le2; j += 4) {
    const int ip = j + le2;
    const __m256d wR = _mm256_loadu_pd(t.re + le2 + j), wI = _mm256_loadu_pd(t.im + le2 + j);
    const __m256d bR = _mm256_loadu_pd(re + ip), bI = _mm256_loadu_pd(im + ip);
    const __m256d aR = _mm256_loadu_pd(re + j), aI = _mm256_loadu_pd(im + j);
    const __m256d tR = _mm256_sub_pd(_mm256_mul_pd(bR, wR), _mm256_mul_pd(bI, wI));
    const __m256d tI = _mm256_add_pd(_mm256_mul_pd(bR, wI), _mm256_mul_pd(bI, wR));
    const __m256d xR = _mm256_add_pd(aR, tR), xI = _mm256_add_pd(aI, tI);
    _mm256_storeu_pd(out + j, _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(xR, xR), _mm256_mul_pd(xI, xI))));
  }
}

// The fast path for inputs whose magnitudes stay far below overflow. There,
// a butterfly whose operand is known to be real, or whose twiddle is (1, 0),
// may leave out the products with an exact zero: those products are zeros,
// and adding a zero changes no bit of a non-zero value. Only the sign of a
// zero result can differ, and the magnitudes square it away. A NaN or an
// infinity would not vanish like that, so such inputs take the full path.
constexpr double kFastLimit = 0x1p1000;

struct CVec2 {
  __m256d r, i;
};

__attribute__((target("avx2"))) inline CVec2 Times(const CVec2& b, __m256d wR, __m256d wI) {
  return {_mm256_sub_pd(_mm256_mul_pd(b.r, wR), _mm256_mul_pd(b.i, wI)),
          _mm256_add_pd(_mm256_mul_pd(b.r, wI), _mm256_mul_pd(b.i, wR))};
}

// Rows 0..3 of four lanes each, transposed: lane k's four elements go to
// p + off[k].
__attribute__((target("avx2"))) inline void Transpose4Store(double* p, const ptrdiff_t* off, __m256d r0, __m256d r1,
                                                           __m256d r2, __m256d r3) {
  const __m256d t0 = _mm256_unpacklo_pd(r0, r1), t1 = _mm256_unpackhi_pd(r0, r1);
  const __m256d t2 = _mm256_unpacklo_pd(r2, r3), t3 = _mm256_unpackhi_pd(r2, r3);
  _mm256_storeu_pd(p + off[0], _mm256_permute2f128_pd(t0, t2, 0x20));
  _mm256_storeu_pd(p + off[1], _mm256_permute2f128_pd(t1, t3, 0x20));
  _mm256_storeu_pd(p + off[2], _mm256_permute2f128_pd(t0, t2, 0x31));
  _mm256_storeu_pd(p + off[3], _mm256_permute2f128_pd(t1, t3, 0x31));
}

// Four input samples from rev3 N/8 + r on; bad gets the lanes too large or
// not finite for the fast path.
__attribute__((target("avx2"))) inline __m256d Sample(const double* s, int nRev3, int r, int N8, __m256d limit,
                                                     __m256d absMask, __m256d& bad) {
  const __m256d v = _mm256_loadu_pd(s + nRev3 * N8 + r);
  bad = _mm256_or_pd(bad, _mm256_cmp_pd(_mm256_and_pd(v, absMask), limit, _CMP_NLE_UQ));
  return v;
}

// Load, bit reversal and stages 1 to 3 in one pass, four groups of eight at
// a time. Element e of group g is input sample rev3(e) N/8 + rev(g); the
// groups G, G + N/16, G + N/32 and G + 3N/32 have their samples side by side,
// so each lane of a vector is one of them. The first stages act on real
// numbers only (stage 1 with twiddle 1, stage 2 on real operands, stage 3's
// real elements 0, 2, 4 and 6). N of 32 or more; FALSE (and the workspace
// left half done) when an input is too large or not finite for this path.
__attribute__((target("avx2"))) bool FirstStagesAVX2(const double* s, double* re, double* im, int N, int M,
                                                    const CTables& t) {
  const int N8 = N / 8, nShift = kMaxStages - (M - 3);
  const __m256d wR2 = _mm256_set1_pd(t.re[3]), wI2 = _mm256_set1_pd(t.im[3]);
  const __m256d wR31 = _mm256_set1_pd(t.re[5]), wI31 = _mm256_set1_pd(t.im[5]);
  const __m256d wR32 = _mm256_set1_pd(t.re[6]), wI32 = _mm256_set1_pd(t.im[6]);
  const __m256d wR33 = _mm256_set1_pd(t.re[7]), wI33 = _mm256_set1_pd(t.im[7]);
  const __m256d zero = _mm256_setzero_pd();
  const __m256d limit = _mm256_set1_pd(kFastLimit);
  const __m256d absMask = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffLL));
  // Where each lane's group of eight starts, from that of lane 0.
  const ptrdiff_t off[4] = {0, N / 2, N / 4, 3 * static_cast<ptrdiff_t>(N) / 4};
  __m256d bad = zero;
  for (int r = 0; r < N8; r += 4) {
    // The group whose bit-reversed index is r, in M - 3 bits.
    const int g = t.rev[r] >> nShift;
    const __m256d x0 = Sample(s, 0, r, N8, limit, absMask, bad), x1 = Sample(s, 4, r, N8, limit, absMask, bad);
    const __m256d x2 = Sample(s, 2, r, N8, limit, absMask, bad), x3 = Sample(s, 6, r, N8, limit, absMask, bad);
    const __m256d x4 = Sample(s, 1, r, N8, limit, absMask, bad), x5 = Sample(s, 5, r, N8, limit, absMask, bad);
    const __m256d x6 = Sample(s, 3, r, N8, limit, absMask, bad), x7 = Sample(s, 7, r, N8, limit, absMask, bad);
    // Stage 1.
    const __m256d a0 = _mm256_add_pd(x0, x1), a1 = _mm256_sub_pd(x0, x1);
    const __m256d a2 = _mm256_add_pd(x2, x3), a3 = _mm256_sub_pd(x2, x3);
    const __m256d a4 = _mm256_add_pd(x4, x5), a5 = _mm256_sub_pd(x4, x5);
    const __m256d a6 = _mm256_add_pd(x6, x7), a7 = _mm256_sub_pd(x6, x7);
    // Stage 2: twiddle 1 for (0, 2), the real a3 and a7 times u for (1, 3).
    const __m256d b0 = _mm256_add_pd(a0, a2), b2 = _mm256_sub_pd(a0, a2);
    const __m256d b4 = _mm256_add_pd(a4, a6), b6 = _mm256_sub_pd(a4, a6);
    const __m256d tR3 = _mm256_mul_pd(a3, wR2), tI3 = _mm256_mul_pd(a3, wI2);
    const __m256d tR7 = _mm256_mul_pd(a7, wR2), tI7 = _mm256_mul_pd(a7, wI2);
    const CVec2 b1{_mm256_add_pd(a1, tR3), tI3}, b3{_mm256_sub_pd(a1, tR3), _mm256_sub_pd(zero, tI3)};
    const CVec2 b5{_mm256_add_pd(a5, tR7), tI7}, b7{_mm256_sub_pd(a5, tR7), _mm256_sub_pd(zero, tI7)};
    // Stage 3.
    const __m256d c0 = _mm256_add_pd(b0, b4), c4 = _mm256_sub_pd(b0, b4);
    const CVec2 t5 = Times(b5, wR31, wI31);
    const CVec2 c1{_mm256_add_pd(b1.r, t5.r), _mm256_add_pd(b1.i, t5.i)};
    const CVec2 c5{_mm256_sub_pd(b1.r, t5.r), _mm256_sub_pd(b1.i, t5.i)};
    const __m256d tR6 = _mm256_mul_pd(b6, wR32), tI6 = _mm256_mul_pd(b6, wI32);
    const CVec2 c2{_mm256_add_pd(b2, tR6), tI6}, c6{_mm256_sub_pd(b2, tR6), _mm256_sub_pd(zero, tI6)};
    const CVec2 t7 = Times(b7, wR33, wI33);
    const CVec2 c3{_mm256_add_pd(b3.r, t7.r), _mm256_add_pd(b3.i, t7.i)};
    const CVec2 c7{_mm256_sub_pd(b3.r, t7.r), _mm256_sub_pd(b3.i, t7.i)};
    double* pr = re + 8 * g;
    double* pi = im + 8 * g;
    Transpose4Store(pr, off, c0, c1.r, c2.r, c3.r);
    Transpose4Store(pr + 4, off, c4, c5.r, c6.r, c7.r);
    Transpose4Store(pi, off, zero, c1.i, c2.i, c3.i);
    Transpose4Store(pi + 4, off, zero, c5.i, c6.i, c7.i);
  }
  return _mm256_movemask_pd(bad) == 0;
}

// Two stages' butterflies over a, b, c, d at p, p + s, p + 2 s, p + 3 s
// (twiddles at s + j, 2 s + j, 3 s + j): the first stage's (a, b) and (c, d),
// then the second's (a1, c1) and (b1, d1), given as a1, b1 and the products
// tc, tD that the second adds and subtracts.
struct CTwoStages {
  CVec2 a1, b1, tc, tD;
};
__attribute__((target("avx2"))) inline CTwoStages TwoStageButterflies(const double* pa, const double* qa, int s,
                                                                     const CTables& t, int j) {
  const __m256d w1R = _mm256_loadu_pd(t.re + s + j), w1I = _mm256_loadu_pd(t.im + s + j);
  const __m256d w2R = _mm256_loadu_pd(t.re + 2 * s + j), w2I = _mm256_loadu_pd(t.im + 2 * s + j);
  const __m256d w3R = _mm256_loadu_pd(t.re + 3 * s + j), w3I = _mm256_loadu_pd(t.im + 3 * s + j);
  const CVec2 a{_mm256_loadu_pd(pa), _mm256_loadu_pd(qa)};
  const CVec2 b{_mm256_loadu_pd(pa + s), _mm256_loadu_pd(qa + s)};
  const CVec2 c{_mm256_loadu_pd(pa + 2 * s), _mm256_loadu_pd(qa + 2 * s)};
  const CVec2 d{_mm256_loadu_pd(pa + 3 * s), _mm256_loadu_pd(qa + 3 * s)};
  const CVec2 tb = Times(b, w1R, w1I), td = Times(d, w1R, w1I);
  const CVec2 a1{_mm256_add_pd(a.r, tb.r), _mm256_add_pd(a.i, tb.i)};
  const CVec2 b1{_mm256_sub_pd(a.r, tb.r), _mm256_sub_pd(a.i, tb.i)};
  const CVec2 c1{_mm256_add_pd(c.r, td.r), _mm256_add_pd(c.i, td.i)};
  const CVec2 d1{_mm256_sub_pd(c.r, td.r), _mm256_sub_pd(c.i, td.i)};
  return {a1, b1, Times(c1, w2R, w2I), Times(d1, w3R, w3I)};
}

// The butterflies (a, b), (c, d) of stage L and (a, c), (b, d) of stage L + 1
// for a = g + j, b = a + le2, c = a + 2 le2, d = a + 3 le2: two stages for
// one pass over the data. le2 = 2^(L-1) of 4 or more.
__attribute__((target("avx2"))) void TwoStagesAVX2(double* re, double* im, int N, int L, const CTables& t) {
  const int le2 = 1 << (L - 1);
  for (int g = 0; g < N; g += 4 * le2)
    for (int j = 0; j < le2; j += 4) {
      double *pa = re + g + j, *qa = im + g + j;
      const auto [a1, b1, tc, tD] = TwoStageButterflies(pa, qa, le2, t, j);
      _mm256_storeu_pd(pa, _mm256_add_pd(a1.r, tc.r));
      _mm256_storeu_pd(qa, _mm256_add_pd(a1.i, tc.i));
      _mm256_storeu_pd(pa + 2 * le2, _mm256_sub_pd(a1.r, tc.r));
      _mm256_storeu_pd(qa + 2 * le2, _mm256_sub_pd(a1.i, tc.i));
      _mm256_storeu_pd(pa + le2, _mm256_add_pd(b1.r, tD.r));
      _mm256_storeu_pd(qa + le2, _mm256_add_pd(b1.i, tD.i));
      _mm256_storeu_pd(pa + 3 * le2, _mm256_sub_pd(b1.r, tD.r));
      _mm256_storeu_pd(qa + 3 * le2, _mm256_sub_pd(b1.i, tD.i));
    }
}

// One stage L alone (le2 of 4 or more).
__attribute__((target("avx2"))) void OneStageAVX2(double* re, double* im, int N, int L, const CTables& t) {
  const int le2 = 1 << (L - 1);
  for (int g = 0; g < N; g += 2 * le2)
    for (int j = 0; j < le2; j += 4) {
      double *pa = re + g + j, *qa = im + g + j;
      const CVec2 a{_mm256_loadu_pd(pa), _mm256_loadu_pd(qa)};
      const CVec2 b{_mm256_loadu_pd(pa + le2), _mm256_loadu_pd(qa + le2)};
      const CVec2 tb = Times(b, _mm256_loadu_pd(t.re + le2 + j), _mm256_loadu_pd(t.im + le2 + j));
      _mm256_storeu_pd(pa + le2, _mm256_sub_pd(a.r, tb.r));
      _mm256_storeu_pd(qa + le2, _mm256_sub_pd(a.i, tb.i));
      _mm256_storeu_pd(pa, _mm256_add_pd(a.r, tb.r));
      _mm256_storeu_pd(qa, _mm256_add_pd(a.i, tb.i));
    }
}

// The last two stages with the magnitudes: of stage M only the outputs
// below N/2 are made. N of 32 or more.
__attribute__((target("avx2"))) void LastTwoStagesMagnitudesAVX2(const double* re, const double* im, int N,
                                                                const CTables& t, double* out) {
  const int q = N / 4;
  for (int j = 0; j < q; j += 4) {
    const auto [a1, b1, tc, tD] = TwoStageButterflies(re + j, im + j, q, t, j);
    const __m256d xR = _mm256_add_pd(a1.r, tc.r), xI = _mm256_add_pd(a1.i, tc.i);
    const __m256d yR = _mm256_add_pd(b1.r, tD.r), yI = _mm256_add_pd(b1.i, tD.i);
    _mm256_storeu_pd(out + j, _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(xR, xR), _mm256_mul_pd(xI, xI))));
    _mm256_storeu_pd(out + q + j, _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(yR, yR), _mm256_mul_pd(yI, yI))));
  }
}

// The whole transform on the fast path; FALSE when the input needs the full one.
__attribute__((target("avx2"))) bool FastAVX2(const double* s, double* re, double* im, int N, int M,
                                             const CTables& t, double* out) {
  if (!FirstStagesAVX2(s, re, im, N, M, t)) return false;
  int L = 4;
  // Stages 4 .. M - 2 in pairs (one alone first when their count is odd),
  // then the last two with the magnitudes.
  if ((M - 5) % 2 != 0) OneStageAVX2(re, im, N, L++, t);
  for (; L + 1 <= M - 2; L += 2) TwoStagesAVX2(re, im, N, L, t);
  LastTwoStagesMagnitudesAVX2(re, im, N, t, out);
  return true;
}

__attribute__((target("avx2"))) void MagnitudesAVX2(const double* re, const double* im, int n, double* out) {
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m256d r = _mm256_loadu_pd(re + i), m = _mm256_loadu_pd(im + i);
    _mm256_storeu_pd(out + i, _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(r, r), _mm256_mul_pd(m, m))));
  }
  MagnitudesSSE2(re + i, im + i, n - i, out + i);
}

#endif  // QUIB_FFT_X86

bool Supported(EFFTPath e) {
  switch (e) {
    case EFFTPath::Plain:
      return true;
#ifdef QUIB_FFT_X86
    case EFFTPath::SSE2:
      return true;
    case EFFTPath::AVX2:
      return __builtin_cpu_supports("avx2");
#endif
    default:
      return false;
  }
}

EFFTPath Widest() {
  for (EFFTPath e : {EFFTPath::AVX2, EFFTPath::SSE2})
    if (Supported(e)) return e;
  return EFFTPath::Plain;
}

EFFTPath& Path() {
  static EFFTPath e = Widest();
  return e;
}

}  // namespace

EFFTPath FFTGetPath() { return Path(); }

bool FFTSetPath(EFFTPath e) {
  if (!Supported(e)) return false;
  Path() = e;
  return true;
}

size_t FFTWorkspaceSize() { return Workspace().re.size(); }

bool FFT(const CDspRecord& in, CDspRecordRef& out) {
  if (in.m_nType != dspDOUBLE || !in.m_pData) return false;
  const int32_t n = in.m_nCount < in.m_nSize ? in.m_nCount : in.m_nSize;
  if (n < 2) return false;

  int N = kFFTMaxPoints, M = 10;
  if (n < kFFTMaxPoints) {
    do {
      --M;
      N /= 2;
    } while (N > n);
  }

  CDspRecord* pOut = out.Get();
  if (!pOut || pOut->m_nType != dspDOUBLE || !pOut->m_pData || pOut->m_nSize < N / 2) return false;

  CWorkspace& ws = Workspace();
  if (ws.re.size() < static_cast<size_t>(N)) {
    try {
      std::vector<double>(static_cast<size_t>(N)).swap(ws.re);
      std::vector<double>(static_cast<size_t>(N)).swap(ws.im);
    } catch (const std::bad_alloc&) {
      ws.re.clear();
      ws.im.clear();
      return false;
    }
  }
  const CTables& t = Tables();
  double* re = ws.re.data();
  double* im = ws.im.data();

  // Loaded straight into bit-reversed order (the AVX2 path does it itself).
  const double* s = in.Doubles();
  const int nShift = kMaxStages - M;
  auto load = [&] {
    for (int i = 0; i < N; ++i) {
      re[i] = s[t.rev[i] >> nShift];
      im[i] = 0.0;
    }
  };

  double* d = pOut->Doubles();
  switch (Path()) {
#ifdef QUIB_FFT_X86
    case EFFTPath::AVX2:
      if (M >= 5 && FastAVX2(s, re, im, N, M, t, d)) break;
      load();
      if (M >= 3) {
        StagesAVX2(re, im, N, M - 1, t);
        LastStageMagnitudesAVX2(re, im, N, t, d);
      } else {
        StagesAVX2(re, im, N, M, t);
        MagnitudesAVX2(re, im, N / 2, d);
      }
      break;
    case EFFTPath::SSE2:
      load();
      StagesSSE2(re, im, N, M, t);
      MagnitudesSSE2(re, im, N / 2, d);
      break;
#endif
    default:
      load();
      StagesPlain(re, im, N, M, t);
      MagnitudesPlain(re, im, N / 2, d);
  }
  pOut->m_nCount = N / 2;
  return true;
}
