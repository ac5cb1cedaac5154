/*
 * Filters a sample stream with an FIR band filter by FFT, in overlapping blocks, and hands back as
 * many samples as came in, lined up with them. Process gathers input behind the tail of the
 * previous block and runs a block when it is full, so output comes in bursts; Flush, called last,
 * pushes out the rest.
 */
#include "kernels/sstv/BandLimiter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kernels/FftwPlans.h"
#include "kernels/FirDesign.h"

namespace sstv {

CBandLimiter::CBandLimiter(double dRate, double dLowHz, double dHighHz, int nTaps) {
  if (nTaps < 3) nTaps = 3;
  // An odd count makes the delay whole samples: 64 taps become 65, delayed by 32.
  nTaps |= 1;
  const int m = (nTaps - 1) / 2;
  SFirDesign d;
  d.dRate = dRate;
  d.dLowHz = dLowHz;
  d.dHighHz = dHighHz;
  d.nTaps = nTaps;
  d.window = EFirWindow::Kaiser;
  m_taps = DesignFir(d);
  m_nFft = 2048;
  while (m_nFft < 4 * nTaps) m_nFft *= 2;
  // What is left after the history: 101 taps give an FFT of 2048 and blocks of 1948 new samples.
  m_nBlock = static_cast<size_t>(m_nFft - (nTaps - 1));
  m_buffer.assign(static_cast<size_t>(m_nFft), 0.0);
  // The filter's delay, dropped once from the start of the output so that it lines up with the
  // input.
  m_nSkip = static_cast<size_t>(m);

  const int nBins = m_nFft / 2 + 1;
  m_pTime = fftw_alloc_real(static_cast<size_t>(m_nFft));
  auto* pFreq = fftw_alloc_complex(static_cast<size_t>(nBins));
  auto* pTapsFreq = fftw_alloc_complex(static_cast<size_t>(nBins));
  m_pFreq = pFreq;
  m_pTapsFreq = pTapsFreq;
  m_pForward = FftwPlans::RealToComplex(m_nFft, FFTW_ESTIMATE);
  m_pInverse = FftwPlans::ComplexToReal(m_nFft, FFTW_ESTIMATE);
  std::fill_n(m_pTime, m_nFft, 0.0);
  std::copy(m_taps.begin(), m_taps.end(), m_pTime);
  fftw_execute_dft_r2c(static_cast<fftw_plan>(m_pForward), m_pTime, pFreq);
  // Kept apart because the inverse transform overwrites its input, m_pFreq, in each block.
  std::memcpy(pTapsFreq, pFreq, sizeof(fftw_complex) * static_cast<size_t>(nBins));
}

CBandLimiter::~CBandLimiter() {
  fftw_free(m_pTime);
  fftw_free(m_pFreq);
  fftw_free(m_pTapsFreq);
}

void CBandLimiter::RunBlock(size_t nValid, std::vector<double>& out) {
  const size_t nHist = m_taps.size() - 1;
  std::copy(m_buffer.begin(), m_buffer.end(), m_pTime);
  auto* pFreq = static_cast<fftw_complex*>(m_pFreq);
  fftw_execute_dft_r2c(static_cast<fftw_plan>(m_pForward), m_pTime, pFreq);
  auto* pTaps = static_cast<fftw_complex*>(m_pTapsFreq);
  // FFTW leaves a forward and inverse pair scaled up by m_nFft.
  const double dScale = 1.0 / m_nFft;
  for (int k = 0; k <= m_nFft / 2; ++k) {
    const double re = pFreq[k][0] * pTaps[k][0] - pFreq[k][1] * pTaps[k][1];
    const double im = pFreq[k][0] * pTaps[k][1] + pFreq[k][1] * pTaps[k][0];
    pFreq[k][0] = re * dScale;
    pFreq[k][1] = im * dScale;
  }
  fftw_execute_dft_c2r(static_cast<fftw_plan>(m_pInverse), pFreq, m_pTime);
  // Outputs nHist .. nHist + nValid - 1 are whole convolutions.
  for (size_t i = 0; i < nValid; ++i) {
    if (m_nSkip > 0) {
      --m_nSkip;
      continue;
    }
    // Reached only in Flush, where the padding zeros would otherwise yield more samples than came
    // in.
    if (m_nOut >= m_nIn) break;
    // The first nHist results are wrapped round by the circular convolution, so they are passed
    // over.
    out.push_back(m_pTime[nHist + i]);
    ++m_nOut;
  }
  // The last nHist samples become the next block's history.
  std::copy(m_buffer.begin() + static_cast<std::ptrdiff_t>(nValid), m_buffer.begin() + static_cast<std::ptrdiff_t>(nValid + nHist),
            m_buffer.begin());
  m_nFill = 0;
}

void CBandLimiter::Process(const double* pIn, size_t n, std::vector<double>& out) {
  const size_t nHist = m_taps.size() - 1;
  m_nIn += n;
  while (n > 0) {
    const size_t k = std::min(n, m_nBlock - m_nFill);
    std::copy_n(pIn, k, m_buffer.begin() + static_cast<std::ptrdiff_t>(nHist + m_nFill));
    m_nFill += k;
    pIn += k;
    n -= k;
    if (m_nFill == m_nBlock) RunBlock(m_nBlock, out);
  }
}

void CBandLimiter::Flush(std::vector<double>& out) {
  const size_t nHist = m_taps.size() - 1;
  // Zeros after the end carry the last samples through the delay.
  while (m_nOut < m_nIn) {
    std::fill(m_buffer.begin() + static_cast<std::ptrdiff_t>(nHist + m_nFill), m_buffer.end(), 0.0);
    // A second pass is needed when the pending samples plus the delay exceed one block.
    RunBlock(m_nBlock, out);
  }
}

}  // namespace sstv
