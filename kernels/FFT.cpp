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

  // Loaded straight into bit-reversed order.
  const double* s = in.Doubles();
  const int nShift = kMaxStages - M;
  for (int i = 0; i < N; ++i) {
    re[i] = s[t.rev[i] >> nShift];
    im[i] = 0.0;
  }

  double* d = pOut->Doubles();
  switch (Path()) {
#ifdef QUIB_FFT_X86
    case EFFTPath::AVX2:
      if (M >= 3) {
        StagesAVX2(re, im, N, M - 1, t);
        LastStageMagnitudesAVX2(re, im, N, t, d);
      } else {
        StagesAVX2(re, im, N, M, t);
        MagnitudesAVX2(re, im, N / 2, d);
      }
      break;
    case EFFTPath::SSE2:
      StagesSSE2(re, im, N, M, t);
      MagnitudesSSE2(re, im, N / 2, d);
      break;
#endif
    default:
      StagesPlain(re, im, N, M, t);
      MagnitudesPlain(re, im, N / 2, d);
  }
  pOut->m_nCount = N / 2;
  return true;
}
