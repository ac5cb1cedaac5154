// The sums the SSTV detectors make by the thousand, four side by side in
// AVX2 lanes where the machine has them. Each lane adds its terms in the
// order the plain loop does, with the same operations (no fused ones), so
// every result has the plain loop's bits; the plain loops stay here as the
// definition and as the path for other machines.
#pragma once

#include <complex>
#include <cstdint>
#include <vector>

namespace sstv {

// The sum over i < n of p[i] * r[i], added in the order i = 0, 1, ...
std::complex<double> ToneSum(const std::complex<float>* p, int32_t n, const std::complex<double>* r);

// Samples laid out so that four windows a stride apart load as one: the
// windows at a, a + s, a + 2 s and a + 3 s (positions in the samples taken).
class CWindowLanes {
 public:
  void Take(const std::complex<float>* p, int32_t nSize, int32_t nStride);
  // Whether the four windows of n samples from a lie within the samples taken.
  bool Holds(int64_t a, int32_t n) const {
    return a >= 0 && n >= 0 && a + 3 * static_cast<int64_t>(m_nStride) + n <= m_nSize;
  }
  // ToneSum of the four windows with the phasors r, and with r2 as well
  // (out2): each out[j] is ToneSum(p + a + j * stride, n, r).
  void Sums(int32_t a, int32_t n, const std::complex<double>* r, std::complex<double>* out) const;
  void Sums2(int32_t a, int32_t n, const std::complex<double>* r, const std::complex<double>* r2,
             std::complex<double>* out, std::complex<double>* out2) const;

 private:
  const std::complex<float>* m_p = nullptr;
  int32_t m_nSize = 0, m_nStride = 1;
  std::vector<float> m_re, m_im;  // sample k + j * stride at 4 k + j
};

// The power of a band pass's outputs: norms[i] = |y_i|^2, where y_i is the
// sum over k < nTaps of taps[k] * (xr + i xi)[i + nTaps - 1 - k], added in
// the order k = 0, 1, ...
void BandNorms(const std::complex<double>* taps, int32_t nTaps, const float* xr, const float* xi, int32_t nOut,
               double* norms);

// The power of one output of a band pass with taps re + i im (nTaps, the
// oldest sample's first) over the samples pr + i pi: four partial sums a
// tap apart, then added pairwise. BandPowers2 gives two filters' powers
// over the same samples.
double BandPower(const double* re, const double* im, size_t nTaps, const double* pr, const double* pi);
void BandPowers2(const double* re, const double* im, const double* re2, const double* im2, size_t nTaps,
                 const double* pr, const double* pi, double& p, double& p2);
// BandPowers2 at two places at once: out = {p, p2} over pr/pi, then over qr/qi.
void BandPowers2x2(const double* re, const double* im, const double* re2, const double* im2, size_t nTaps,
                   const double* pr, const double* pi, const double* qr, const double* qi, double* out);

// The same sums without lanes, for the tests.
namespace plain {
void BandNorms(const std::complex<double>* taps, int32_t nTaps, const float* xr, const float* xi, int32_t nOut,
               double* norms);
double BandPower(const double* re, const double* im, size_t nTaps, const double* pr, const double* pi);
}  // namespace plain

}  // namespace sstv
