#include "kernels/RealFFT.h"

#include <fftw3.h>

#include <map>

namespace {
// One plan per size for the life of the program: FFTW's planner is slow and
// not re-entrant, and every waterfall of a size shares the same plan.
fftw_plan PlanFor(int32_t n) {
  static std::map<int32_t, fftw_plan> plans;
  auto it = plans.find(n);
  if (it != plans.end()) return it->second;
  // Planned on scratch arrays; FFTW_ESTIMATE leaves them untouched and new-
  // array execution works on any arrays of fftw_malloc's alignment.
  double* pIn = fftw_alloc_real(static_cast<size_t>(n));
  fftw_complex* pOut = fftw_alloc_complex(static_cast<size_t>(n / 2 + 1));
  fftw_plan p = nullptr;
  if (pIn && pOut) p = fftw_plan_dft_r2c_1d(n, pIn, pOut, FFTW_ESTIMATE | FFTW_PRESERVE_INPUT);
  fftw_free(pIn);
  fftw_free(pOut);
  if (p) plans.emplace(n, p);
  return p;
}
}  // namespace

CRealFFT::~CRealFFT() { Free(); }

void CRealFFT::Free() {
  fftw_free(m_pIn);
  fftw_free(m_pOut);
  m_pIn = m_pOut = nullptr;
  m_pPlan = nullptr;
  m_nSize = 0;
}

bool CRealFFT::SetSize(int32_t n) {
  if (!IsValidSize(n)) return false;
  if (n == m_nSize) return true;
  fftw_plan p = PlanFor(n);
  double* pIn = fftw_alloc_real(static_cast<size_t>(n));
  double* pOut = reinterpret_cast<double*>(fftw_alloc_complex(static_cast<size_t>(n / 2 + 1)));
  if (!p || !pIn || !pOut) {
    fftw_free(pIn);
    fftw_free(pOut);
    return false;
  }
  Free();
  for (int32_t i = 0; i < n; ++i) pIn[i] = 0.0;
  m_nSize = n;
  m_pIn = pIn;
  m_pOut = pOut;
  m_pPlan = p;
  return true;
}

void CRealFFT::PowerSpectrum(double* pPower) {
  if (!m_pPlan) return;
  fftw_execute_dft_r2c(static_cast<fftw_plan>(m_pPlan), m_pIn, reinterpret_cast<fftw_complex*>(m_pOut));
  const int32_t nBins = m_nSize / 2 + 1;
  for (int32_t k = 0; k < nBins; ++k) {
    const double re = m_pOut[2 * k], im = m_pOut[2 * k + 1];
    pPower[k] = re * re + im * im;
  }
}
