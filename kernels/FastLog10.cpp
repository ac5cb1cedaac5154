/*
 * Splits each double into a binary exponent and a mantissa near 1, sums an odd series for the
 * mantissa's logarithm and adds the exponent's share. FastScaledLog10 sends an array to the
 * four-lane AVX2 loop when the processor has AVX2 and FMA, else through Log10One, which also
 * finishes the vector loop's last n mod 4 values. Both use the same constants and grouping, but
 * the vector code fuses multiply and add, so the last bits may differ between them. Inputs that
 * are not positive normal doubles go to std::log10 on either route.
 */
#include "kernels/FastLog10.h"

#include <bit>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// x = 2^e * m with m in [sqrt(1/2), sqrt(2)); log10(m) = 2 atanh(s) / ln 10
// with s = (m - 1) / (m + 1), |s| <= 0.1716: the series to s^17 leaves less
// than 2e-16. log10(2) in two parts, the first short enough that e times it
// is exact.
constexpr double kLog10TwoHigh = 0x1.34413509f6000p-2;
constexpr double kLog10TwoLow = 0x1.9fef311f12b36p-42;
constexpr double kTwoOverLn10 = 0x1.bcb7b1526e50dp-1;
constexpr double kSqrtTwo = 0x1.6a09e667f3bcdp+0;
// Term k of the atanh series is s^(2k+1) / (2k+1); with one s taken out, these are the
// coefficients of the powers of z = s^2.
constexpr double kA0 = kTwoOverLn10, kA1 = kTwoOverLn10 / 3, kA2 = kTwoOverLn10 / 5, kA3 = kTwoOverLn10 / 7,
                 kA4 = kTwoOverLn10 / 9, kA5 = kTwoOverLn10 / 11, kA6 = kTwoOverLn10 / 13,
                 kA7 = kTwoOverLn10 / 15, kA8 = kTwoOverLn10 / 17;
constexpr uint64_t kMantissa = 0x000FFFFFFFFFFFFFull;
constexpr uint64_t kOne = 0x3FF0000000000000ull;
constexpr uint64_t kSmallestNormal = 0x0010000000000000ull;
constexpr uint64_t kInfinity = 0x7FF0000000000000ull;

// One unsigned range on the bits does it all: zero and subnormals lie below, infinity and NaN at
// or above kInfinity, and negatives too, because their sign bit is the top one.
inline bool IsPositiveNormal(uint64_t b) { return b >= kSmallestNormal && b < kInfinity; }

double Log10One(double x) {
  const uint64_t b = std::bit_cast<uint64_t>(x);
  if (!IsPositiveNormal(b)) return std::log10(x);
  // The mantissa bits under the exponent of 1.0 give m in [1, 2). For x = 1000, m = 1.953125 and e
  // = 9.
  double m = std::bit_cast<double>((b & kMantissa) | kOne);
  double e = static_cast<double>(static_cast<int64_t>(b >> 52) - 1023);
  // Halving is exact and centres m on 1: 1000 becomes 0.9765625 * 2^10. Without it |s| could near
  // 1/3, too large for a series this short, and x just below 1 would cancel against e = -1.
  if (m > kSqrtTwo) {
    m *= 0.5;
    e += 1.0;
  }
  const double s = (m - 1.0) / (m + 1.0);
  const double z = s * s;
  const double p = kA0 + z * (kA1 + z * (kA2 + z * (kA3 + z * (kA4 + z * (kA5 + z * (kA6 + z * (kA7 + z * kA8)))))));
  // The small parts are added first, so the large exact product takes only one final rounding.
  return e * kLog10TwoHigh + (e * kLog10TwoLow + s * p);
}

#if defined(__x86_64__)
__attribute__((target("avx2,fma"))) void Log10Avx2(const double* pX, double* pOut, size_t n, double c) {
  const __m256i vMantissa = _mm256_set1_epi64x(static_cast<int64_t>(kMantissa));
  const __m256i vOne = _mm256_set1_epi64x(static_cast<int64_t>(kOne));
  // AVX2 compares 64-bit integers only for greater-than, so "at least the smallest normal" becomes
  // "above one less".
  const __m256i vBelowNormal = _mm256_set1_epi64x(static_cast<int64_t>(kSmallestNormal - 1));
  const __m256i vInfinity = _mm256_set1_epi64x(static_cast<int64_t>(kInfinity));
  // The exponent field as a double: its bits below those of 2^52.
  const __m256i vMagic = _mm256_set1_epi64x(0x4330000000000000ll);
  // An exponent field of 1033 reads as 2^52 + 1033 once OR'ed with vMagic; subtracting this bias
  // leaves exactly 10.
  const __m256d vMagicBias = _mm256_set1_pd(0x1p52 + 1023.0);
  const __m256d vSqrtTwo = _mm256_set1_pd(kSqrtTwo);
  const __m256d v1 = _mm256_set1_pd(1.0), vHalf = _mm256_set1_pd(0.5);
  const __m256d vC = _mm256_set1_pd(c);
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m256d x = _mm256_loadu_pd(pX + i);
    const __m256i b = _mm256_castpd_si256(x);
    // Signed compares: negative values have the sign bit and fall out.
    const __m256i ok = _mm256_and_si256(_mm256_cmpgt_epi64(b, vBelowNormal), _mm256_cmpgt_epi64(vInfinity, b));
    __m256d m = _mm256_castsi256_pd(_mm256_or_si256(_mm256_and_si256(b, vMantissa), vOne));
    __m256d e = _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(_mm256_srli_epi64(b, 52), vMagic)), vMagicBias);
    const __m256d big = _mm256_cmp_pd(m, vSqrtTwo, _CMP_GT_OQ);
    m = _mm256_blendv_pd(m, _mm256_mul_pd(m, vHalf), big);
    // The compare mask AND 1.0 is 1.0 in the halved lanes and 0.0 in the others.
    e = _mm256_add_pd(e, _mm256_and_pd(big, v1));
    const __m256d s = _mm256_div_pd(_mm256_sub_pd(m, v1), _mm256_add_pd(m, v1));
    const __m256d z = _mm256_mul_pd(s, s);
    __m256d p = _mm256_set1_pd(kA8);
    p = _mm256_fmadd_pd(p, z, _mm256_set1_pd(kA7));
    p = _mm256_fmadd_pd(p, z, _mm256_set1_pd(kA6));
    p = _mm256_fmadd_pd(p, z, _mm256_set1_pd(kA5));
    p = _mm256_fmadd_pd(p, z, _mm256_set1_pd(kA4));
    p = _mm256_fmadd_pd(p, z, _mm256_set1_pd(kA3));
    p = _mm256_fmadd_pd(p, z, _mm256_set1_pd(kA2));
    p = _mm256_fmadd_pd(p, z, _mm256_set1_pd(kA1));
    p = _mm256_fmadd_pd(p, z, _mm256_set1_pd(kA0));
    const __m256d t = _mm256_fmadd_pd(e, _mm256_set1_pd(kLog10TwoLow), _mm256_mul_pd(s, p));
    const __m256d r = _mm256_mul_pd(_mm256_fmadd_pd(e, _mm256_set1_pd(kLog10TwoHigh), t), vC);
    if (_mm256_movemask_pd(_mm256_castsi256_pd(ok)) == 0xF) {
      _mm256_storeu_pd(pOut + i, r);
      continue;
    }
    // Kept before the store: pX may be pOut.
    alignas(32) double xs[4], rs[4];
    _mm256_store_pd(xs, x);
    _mm256_store_pd(rs, r);
    // At least one lane needs the library; the other lanes keep their quick result.
    for (size_t j = 0; j < 4; ++j)
      pOut[i + j] = IsPositiveNormal(std::bit_cast<uint64_t>(xs[j])) ? rs[j] : c * std::log10(xs[j]);
  }
  for (; i < n; ++i) pOut[i] = c * Log10One(pX[i]);
}

bool HasAvx2() {
  // Both are needed, since Log10Avx2 is compiled for both and would stop on an illegal instruction
  // without them.
  static const bool b = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return b;
}
#endif

}  // namespace

void FastScaledLog10(const double* pX, double* pOut, size_t n, double c) {
#if defined(__x86_64__)
  if (HasAvx2()) {
    Log10Avx2(pX, pOut, n, c);
    return;
  }
#endif
  for (size_t i = 0; i < n; ++i) pOut[i] = c * Log10One(pX[i]);
}
