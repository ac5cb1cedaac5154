/*
 * Keeps one FFTW plan per kind, size, sign and flags. The three public functions go through
 * Shared, which looks the key up under a mutex and has Make plan it on a miss; no plan is
 * destroyed here, so callers must not destroy theirs.
 */
#include "kernels/FftwPlans.h"

#include <map>
#include <mutex>
#include <tuple>

namespace {

enum class EKind { RealToComplex, ComplexToReal, ComplexInPlace };

using Key = std::tuple<EKind, int, int, unsigned>;  // kind, size, sign, flags

std::mutex g_planner;
std::map<Key, fftw_plan> g_plans;

// Plans on scratch arrays of fftw_malloc's alignment. The planner may write
// to them (only FFTW_ESTIMATE leaves them alone), so they are never the
// caller's.
fftw_plan Make(EKind kind, int n, int sign, unsigned flags) {
  const size_t nReal = static_cast<size_t>(n);
  // A real signal's spectrum is symmetric, so n / 2 + 1 values suffice: 5 for n = 8.
  const size_t nComplex = kind == EKind::ComplexInPlace ? nReal : nReal / 2 + 1;
  double* pReal = kind == EKind::ComplexInPlace ? nullptr : fftw_alloc_real(nReal);
  fftw_complex* pComplex = fftw_alloc_complex(nComplex);
  fftw_plan p = nullptr;
  if (pComplex && (pReal || kind == EKind::ComplexInPlace)) {
    switch (kind) {
      case EKind::RealToComplex: p = fftw_plan_dft_r2c_1d(n, pReal, pComplex, flags); break;
      case EKind::ComplexToReal: p = fftw_plan_dft_c2r_1d(n, pComplex, pReal, flags); break;
      case EKind::ComplexInPlace: p = fftw_plan_dft_1d(n, pComplex, pComplex, sign, flags); break;
    }
  }
  // The scratch arrays end here while the plan lives on, so it must be run on arrays the caller
  // passes in.
  fftw_free(pReal);
  fftw_free(pComplex);
  return p;
}

fftw_plan Shared(EKind kind, int n, int sign, unsigned flags) {
  if (n < 1) return nullptr;
  // Held across Make too, so two threads missing the same key cannot plan at once.
  std::lock_guard<std::mutex> lock(g_planner);
  const Key key{kind, n, sign, flags};
  auto it = g_plans.find(key);
  if (it != g_plans.end()) return it->second;
  fftw_plan p = Make(kind, n, sign, flags);
  // A failure is not stored; the next request tries again.
  if (p) g_plans.emplace(key, p);
  return p;
}

}  // namespace

namespace FftwPlans {

fftw_plan RealToComplex(int n, unsigned flags) { return Shared(EKind::RealToComplex, n, 0, flags); }
fftw_plan ComplexToReal(int n, unsigned flags) { return Shared(EKind::ComplexToReal, n, 0, flags); }
fftw_plan ComplexInPlace(int n, int sign, unsigned flags) { return Shared(EKind::ComplexInPlace, n, sign, flags); }

}  // namespace FftwPlans
