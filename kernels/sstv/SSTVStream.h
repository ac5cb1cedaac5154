// The demodulated frequency as a stream with absolute sample numbers, kept
// with running sums so that the mean over any span (fractional ends
// included) costs two look-ups: pixels are such means, and so is the sync
// detector's matched filter.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace sstv {

// Growing a stream writes every new element at once: the allocator leaves
// them unset instead of clearing them first.
template <class T>
struct CUnsetAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = CUnsetAllocator<U>;
  };
  CUnsetAllocator() = default;
  template <class U>
  CUnsetAllocator(const CUnsetAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

class CStream {
 public:
  // Appends frequencies (Hz) and their sync likenesses (0 .. 1). Each also
  // adds its level above the sync tone (0 at the sync tone plus dOffsetHz, 1
  // at black and above), where the end of a sync pulse is a clean step
  // whatever the picture holds.
  void Append(const float* pFreq, const float* pSync, int32_t n, double dOffsetHz);
  // Forgets everything before sample nKeepFrom.
  void Trim(int64_t nKeepFrom);
  void Clear();

  int64_t Begin() const { return m_nBase; }
  int64_t End() const { return m_nBase + static_cast<int64_t>(m_freq.size()); }
  // Means over [a, b) in samples; the span is cut to what the stream holds
  // (NaN when nothing is left).
  double MeanFreq(double a, double b) const { return Mean(m_sumF, a, b); }
  double MeanSync(double a, double b) const { return Mean(m_sumU, a, b); }
  double MeanLevel(double a, double b) const { return Mean(m_sumE, a, b); }
  // MeanFreq(a[i], b[i]) into out[i] for i < n, the divisions two at a time.
  void MeanFreqs(const double* a, const double* b, int32_t n, double* out) const;
  float At(int64_t n) const { return m_freq[static_cast<size_t>(n - m_nBase)]; }

 private:
  // Here, so that a line's thousands of pixels do not each make a call.
  using CSums = std::vector<double, CUnsetAllocator<double>>;
  double Mean(const CSums& sum, double a, double b) const {
    const double n = static_cast<double>(m_freq.size());
    a = std::clamp(a - static_cast<double>(m_nBase), 0.0, n);
    b = std::clamp(b - static_cast<double>(m_nBase), 0.0, n);
    if (!(b > a)) return std::numeric_limits<double>::quiet_NaN();
    return (SumTo(sum, b) - SumTo(sum, a)) / (b - a);
  }
  static double SumTo(const CSums& sum, double x) {
    // x in samples relative to the base, within [0, size].
    const size_t i = static_cast<size_t>(x);
    if (i + 1 >= sum.size()) return sum.back();
    return sum[i] + (x - static_cast<double>(i)) * (sum[i + 1] - sum[i]);
  }

  int64_t m_nBase = 0;
  std::vector<float, CUnsetAllocator<float>> m_freq;
  CSums m_sumF{0.0}, m_sumU{0.0}, m_sumE{0.0};  // sums of the samples before index i
  mutable std::vector<double> m_spans;          // MeanFreqs's divisors
};

}  // namespace sstv
