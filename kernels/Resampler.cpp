/*
 * Wraps one libsoxr stream: Create makes the converter, Process is called repeatedly with input
 * and then with a null pIn to drain it, and Destroy frees it.
 */
#include "kernels/Resampler.h"

#include <soxr.h>

#include <cstdint>

CResampler::~CResampler() { Destroy(); }

bool CResampler::Create(double dInRate, double dOutRate) {
  Destroy();
  // Negated comparisons refuse a not-a-number rate too; by now the previous converter is already
  // gone.
  if (!(dInRate > 0.0) || !(dOutRate > 0.0)) return false;
  soxr_error_t err = nullptr;
  soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT64_I);
  soxr_quality_spec_t q = soxr_quality_spec(SOXR_HQ, 0);
  soxr_runtime_spec_t rt = soxr_runtime_spec(1);
  m_pSoxr = soxr_create(dInRate, dOutRate, 1, &err, &io, &q, &rt);
  if (err) Destroy();
  return m_pSoxr != nullptr;
}

void CResampler::Destroy() {
  if (m_pSoxr) soxr_delete(static_cast<soxr_t>(m_pSoxr));
  m_pSoxr = nullptr;
}

int64_t CResampler::Process(const float* pIn, size_t nIn, size_t& nConsumed, double* pOut, size_t nOutMax) {
  nConsumed = 0;
  if (!m_pSoxr) return -1;
  size_t nDone = 0;
  soxr_error_t err;
  // Null input tells soxr that the stream has ended, so it flushes its delayed samples; nConsumed
  // stays 0.
  if (pIn)
    err = soxr_process(static_cast<soxr_t>(m_pSoxr), pIn, nIn, &nConsumed, pOut, nOutMax, &nDone);
  else
    err = soxr_process(static_cast<soxr_t>(m_pSoxr), nullptr, 0, nullptr, pOut, nOutMax, &nDone);
  if (err) return -1;
  return static_cast<int64_t>(nDone);
}

int64_t CResampler::OutputLength(int64_t nIn, uint32_t nInRate, uint32_t nOutRate) {
  if (nIn <= 0 || nInRate == 0) return 0;
  // Below 2^32 frames times a rate below 2^32: exact in unsigned 128 bits.
  unsigned __int128 n = static_cast<unsigned __int128>(nIn) * nOutRate * 2 + nInRate;
  // The nInRate added above is half this divisor, so truncation rounds halves up: 3 samples from
  // rate 2 to 1 give (6 + 2) / 4 = 2.
  n /= 2 * static_cast<unsigned __int128>(nInRate);
  // A length no file holds (a damaged header) stays a length.
  return n > static_cast<unsigned __int128>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(n);
}
