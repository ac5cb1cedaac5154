/*
 * Keeps one pair of FFTW buffers per object and runs a shared plan on them: SetSize must succeed
 * first, then the caller fills Input() and PowerSpectrum transforms it.
 */
#include "kernels/RealFFT.h"

#include "kernels/FftwPlans.h"

CRealFFT::~CRealFFT() { Free(); }

void CRealFFT::Free() {
  fftw_free(m_pIn);
  fftw_free(m_pOut);
  m_pIn = m_pOut = nullptr;
  // Only forgotten, not destroyed, since other objects may share the plan.
  m_pPlan = nullptr;
  m_nSize = 0;
}

bool CRealFFT::SetSize(int32_t n) {
  if (!IsValidSize(n)) return false;
  if (n == m_nSize) return true;
  fftw_plan p = FftwPlans::RealToComplex(n, FFTW_ESTIMATE | FFTW_PRESERVE_INPUT);
  double* pIn = fftw_alloc_real(static_cast<size_t>(n));
  double* pOut = reinterpret_cast<double*>(fftw_alloc_complex(static_cast<size_t>(n / 2 + 1)));
  if (!p || !pIn || !pOut) {
    fftw_free(pIn);
    fftw_free(pOut);
    return false;
  }
  // The old buffers go only now, so a failed allocation above leaves the object usable at its
  // former size.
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
