#include "modules/dsp/TracePixels.h"

#include "display/ScreenWnd.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
#if defined(__SSE2__)
// TruncPixel of two values: not-a-number gives 0, the rest saturates at
// 2^28 either way before the truncation.
inline __m128i TruncPixel2(__m128d d) {
  const __m128d vLimit = _mm_set1_pd(1 << 28), vNegLimit = _mm_set1_pd(-(1 << 28));
  const __m128d bNaN = _mm_cmpunord_pd(d, d);
  d = _mm_min_pd(_mm_max_pd(d, vNegLimit), vLimit);
  return _mm_cvttpd_epi32(_mm_andnot_pd(bNaN, d));
}
#endif
}  // namespace

void TracePixels(const CTraceScale& s, const double* p, size_t i0, size_t n, int* pX, int* pY) {
  const double W = s.W;
  size_t j = 0;
#if defined(__SSE2__)
  const __m128d vPeriod = _mm_set1_pd(s.dSamplePeriod), vFirst = _mm_set1_pd(s.dFirst);
  const __m128d vXScale = _mm_set1_pd(s.dXScale), vW = _mm_set1_pd(W), vTenth = _mm_set1_pd(0.1);
  const __m128d vK = _mm_set1_pd(s.dPixelsPerUnit), vTwo = _mm_set1_pd(2.0);
  const __m128i vX0 = _mm_set1_epi32(s.x0), vY0 = _mm_set1_epi32(s.y0);
  // The index as a double, exact up to 2^53.
  __m128d vI = _mm_set_pd(static_cast<double>(i0 + 1), static_cast<double>(i0));
  for (; j + 2 <= n; j += 2) {
    const __m128d t = _mm_mul_pd(_mm_mul_pd(_mm_div_pd(_mm_add_pd(_mm_mul_pd(vI, vPeriod), vFirst), vXScale), vW), vTenth);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(pX + j), _mm_add_epi32(vX0, TruncPixel2(t)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(pY + j), _mm_add_epi32(vY0, TruncPixel2(_mm_mul_pd(_mm_loadu_pd(p + j), vK))));
    vI = _mm_add_pd(vI, vTwo);
  }
#endif
  for (; j < n; ++j) {
    pX[j] = s.x0 + TruncPixel((static_cast<double>(i0 + j) * s.dSamplePeriod + s.dFirst) / s.dXScale * W * 0.1);
    pY[j] = s.y0 + TruncPixel(p[j] * s.dPixelsPerUnit);
  }
}
