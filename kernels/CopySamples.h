// Copies of a record's samples that keep off the C library's memcpy: on some
// processors its string-move path for blocks of a few kilobytes runs several
// times slower when the two blocks lie at certain distances modulo 4096, and
// records land at such distances by chance (a 512-sample copy in a scope
// chain was seen taking 1.5-2 us instead of about 0.1 us).
#pragma once

#include <cstddef>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

// pDst[i] = pSrc[i] for i < n; the two must not overlap.
inline void CopySamples(double* pDst, const double* pSrc, size_t n) {
  size_t i = 0;
#if defined(__x86_64__)
  for (; i + 4 <= n; i += 4) {
    const __m128d a = _mm_loadu_pd(pSrc + i), b = _mm_loadu_pd(pSrc + i + 2);
    _mm_storeu_pd(pDst + i, a);
    _mm_storeu_pd(pDst + i + 2, b);
  }
#endif
  for (; i < n; ++i) pDst[i] = pSrc[i];
}
