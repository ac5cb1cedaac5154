/*
 * Turns sample indices and values into pixel positions, in bulk for drawing and singly for
 * searching. With SSE2 the bulk functions take two values at a time and leave an odd last one to a
 * plain loop, which does all the work elsewhere. TraceRunEnd depends on columns that never fall,
 * the condition ColumnsRise tests.
 */
#include "modules/dsp/TracePixels.h"

#include <algorithm>
#include <cmath>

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
  // The mask is taken before the clamp, because the max turns a not-a-number into the lower limit;
  // the andnot below then forces those lanes to 0.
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
    // The operations keep the scalar loop's order, as merging the factors could round differently
    // and move a pixel. With a period of 1/11025, first 0, scale 0.001 and W = 500, sample 11
    // gives 49.88, so column 49.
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

int TraceColumn(const CTraceScale& s, size_t i) {
  return s.x0 + TruncPixel((static_cast<double>(i) * s.dSamplePeriod + s.dFirst) / s.dXScale * s.W * 0.1);
}

int TraceRow(const CTraceScale& s, double v) { return s.y0 + TruncPixel(v * s.dPixelsPerUnit); }

bool ColumnsRise(const CTraceScale& s) {
  return s.dSamplePeriod > 0.0 && s.dXScale > 0.0 && s.W > 0 && std::isfinite(s.dFirst) &&
         std::isfinite(s.dSamplePeriod) && std::isfinite(s.dXScale);
}

size_t TraceRunEnd(const CTraceScale& s, size_t i, size_t n, int x) {
  // An index past the end, or a sample in another column, is an empty run that ends where it
  // starts.
  if (i >= n || TraceColumn(s, i) != x) return i;
  // Column x from i on: double the step until past it, then halve.
  size_t lo = i, nStep = 1;
  // For a run of samples 0 to 9 with n = 100, hi goes 1, 3, 7, 15; halving between 7 and 15 then
  // tries 11, 9 and 10 and returns 10.
  size_t hi = std::min(n, i + nStep);
  while (hi < n && TraceColumn(s, hi) == x) {
    lo = hi;
    nStep *= 2;
    hi = std::min(n, lo + nStep);
  }
  // The loop above never tests index n, so the last sample is checked here.
  if (hi == n && TraceColumn(s, n - 1) == x) return n;
  // Now column x at lo, another at hi.
  while (hi - lo > 1) {
    const size_t mid = lo + (hi - lo) / 2;
    if (TraceColumn(s, mid) == x)
      lo = mid;
    else
      hi = mid;
  }
  return hi;
}

void TraceRowRange(const CTraceScale& s, const double* p, size_t n, int& yMin, int& yMax) {
  // The bounds start crossed and stay so if no number is found, which the dLo <= dHi test below
  // detects.
  double dLo = HUGE_VAL, dHi = -HUGE_VAL;
  bool bNaN = false;
  size_t j = 0;
#if defined(__SSE2__)
  __m128d vLo = _mm_set1_pd(HUGE_VAL), vHi = _mm_set1_pd(-HUGE_VAL), vNaN = _mm_setzero_pd();
  for (; j + 2 <= n; j += 2) {
    const __m128d x = _mm_loadu_pd(p + j);
    const __m128d b = _mm_cmpunord_pd(x, x);
    vNaN = _mm_or_pd(vNaN, b);
    // Not-a-number lanes take the value that leaves the bound as it is.
    vLo = _mm_min_pd(vLo, _mm_or_pd(_mm_andnot_pd(b, x), _mm_and_pd(b, _mm_set1_pd(HUGE_VAL))));
    vHi = _mm_max_pd(vHi, _mm_or_pd(_mm_andnot_pd(b, x), _mm_and_pd(b, _mm_set1_pd(-HUGE_VAL))));
  }
  double d[2];
  _mm_storeu_pd(d, vLo);
  dLo = std::min(d[0], d[1]);
  _mm_storeu_pd(d, vHi);
  dHi = std::max(d[0], d[1]);
  bNaN = _mm_movemask_pd(vNaN) != 0;
#endif
  for (; j < n; ++j) {
    if (p[j] != p[j]) {
      bNaN = true;
      continue;
    }
    dLo = std::min(dLo, p[j]);
    dHi = std::max(dHi, p[j]);
  }
  yMin = INT32_MAX;
  yMax = INT32_MIN;
  if (dLo <= dHi) {
    // With a negative factor the larger value has the smaller row, hence the sorting: at -50
    // pixels per unit and y0 = 200, values -1 and 2 give rows 250 and 100.
    const int a = TraceRow(s, dLo), b = TraceRow(s, dHi);
    yMin = std::min(a, b);
    yMax = std::max(a, b);
  }
  if (bNaN) {
    yMin = std::min(yMin, s.y0);
    yMax = std::max(yMax, s.y0);
  }
}
