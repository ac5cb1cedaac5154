#include "kernels/WaterfallAnalyser.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

void MakeWaterfallWindow(int32_t nWindow, int32_t n, double* pOut) {
  // Periodic windows: the block repeats every n samples, as the FFT assumes.
  const double k = 2.0 * std::numbers::pi / n;
  for (int32_t i = 0; i < n; ++i) {
    const double x = k * i;
    if (nWindow == kWaterfallBlackmanHarris)
      pOut[i] = 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2.0 * x) - 0.01168 * std::cos(3.0 * x);
    else
      pOut[i] = 0.5 - 0.5 * std::cos(x);
  }
}

CWaterfallAnalyser::CWaterfallAnalyser() { Configure(2048, kWaterfallHann, 11025.0); }

bool CWaterfallAnalyser::Configure(int32_t nSize, int32_t nWindow, double dRate) {
  if (!IsValidSize(nSize) || !IsValidWindow(nWindow) || !std::isfinite(dRate) || dRate <= 0.0) return false;
  if (!m_fft.SetSize(nSize)) return false;
  m_nSize = nSize;
  m_nWindow = nWindow;
  m_dRate = dRate;
  m_window.assign(static_cast<size_t>(nSize), 0.0);
  MakeWaterfallWindow(nWindow, nSize, m_window.data());
  m_dWindowSum = 0.0;
  for (double w : m_window) m_dWindowSum += w;
  // A sine of amplitude A on bin k gives |X[k]| = A * sum(w) / 2; DC and
  // the half-rate bin have no mirror image and give A * sum(w).
  const int32_t nBins = GetBinCount();
  m_scale.assign(static_cast<size_t>(nBins), 4.0 / (m_dWindowSum * m_dWindowSum));
  m_scale.front() = m_scale.back() = 1.0 / (m_dWindowSum * m_dWindowSum);
  m_samples.assign(static_cast<size_t>(nSize), 0.0);
  m_raw.assign(static_cast<size_t>(nBins), 0.0);
  Reset();
  return true;
}

void CWaterfallAnalyser::SetAveraging(int32_t nCount) {
  m_nAveraging = nCount < 2 ? 0 : std::min(nCount, kMaxAveraging);
  m_history.clear();
  m_sum.assign(static_cast<size_t>(GetBinCount()), 0.0);
  if (m_nAveraging) m_history.assign(static_cast<size_t>(m_nAveraging) * GetBinCount(), 0.0);
  m_nHistoryNext = m_nHistoryFill = 0;
}

void CWaterfallAnalyser::SetPeakHold(bool bOn) {
  m_bPeakHold = bOn;
  m_peaks = m_levels;
}

void CWaterfallAnalyser::Reset() {
  const size_t nBins = static_cast<size_t>(GetBinCount());
  m_nFill = 0;
  m_bNew = false;
  m_nSpectra = 0;
  m_power.assign(nBins, 0.0);
  m_levels.assign(nBins, kLevelFloorDb);
  m_peaks.assign(nBins, kLevelFloorDb);
  SetAveraging(m_nAveraging);
}

int32_t CWaterfallAnalyser::Feed(const double* pSamples, int32_t nCount) {
  m_bNew = false;
  if (nCount <= 0 || !pSamples) return 0;
  const int32_t nTake = std::min(nCount, m_nSize - m_nFill);
  std::memcpy(m_samples.data() + m_nFill, pSamples, static_cast<size_t>(nTake) * sizeof(double));
  m_nFill += nTake;
  if (m_nFill == m_nSize) {
    MakeSpectrum();
    // 50 % overlap: the second half starts the next block.
    const int32_t nHop = GetHop();
    std::memmove(m_samples.data(), m_samples.data() + nHop, static_cast<size_t>(m_nSize - nHop) * sizeof(double));
    m_nFill = m_nSize - nHop;
    m_bNew = true;
  }
  return nTake;
}

void CWaterfallAnalyser::MakeSpectrum() {
  double* pIn = m_fft.Input();
  for (int32_t i = 0; i < m_nSize; ++i) {
    // Samples that are not numbers would spoil every bin for good.
    const double x = m_samples[static_cast<size_t>(i)];
    pIn[i] = std::isfinite(x) ? x * m_window[static_cast<size_t>(i)] : 0.0;
  }
  m_fft.PowerSpectrum(m_raw.data());
  const int32_t nBins = GetBinCount();
  for (int32_t k = 0; k < nBins; ++k) m_raw[static_cast<size_t>(k)] *= m_scale[static_cast<size_t>(k)];

  if (m_nAveraging) {
    double* pSlot = m_history.data() + static_cast<size_t>(m_nHistoryNext) * nBins;
    for (int32_t k = 0; k < nBins; ++k) {
      m_sum[static_cast<size_t>(k)] += m_raw[static_cast<size_t>(k)] - pSlot[k];
      pSlot[k] = m_raw[static_cast<size_t>(k)];
    }
    m_nHistoryNext = (m_nHistoryNext + 1) % m_nAveraging;
    m_nHistoryFill = std::min(m_nHistoryFill + 1, m_nAveraging);
    if (m_nHistoryNext == 0) {
      // A fresh sum once per round, so that rounding cannot pile up.
      std::fill(m_sum.begin(), m_sum.end(), 0.0);
      for (int32_t j = 0; j < m_nAveraging; ++j) {
        const double* p = m_history.data() + static_cast<size_t>(j) * nBins;
        for (int32_t k = 0; k < nBins; ++k) m_sum[static_cast<size_t>(k)] += p[k];
      }
    }
    const double dInv = 1.0 / m_nHistoryFill;
    for (int32_t k = 0; k < nBins; ++k) m_power[static_cast<size_t>(k)] = std::max(0.0, m_sum[static_cast<size_t>(k)] * dInv);
  } else {
    m_power = m_raw;
  }

  const double dDecay = kPeakDecayDbPerSecond * GetHop() / m_dRate;
  for (int32_t k = 0; k < nBins; ++k) {
    const double p = m_power[static_cast<size_t>(k)];
    const double d = p > 0.0 ? std::max(10.0 * std::log10(p), kLevelFloorDb) : kLevelFloorDb;
    m_levels[static_cast<size_t>(k)] = d;
    double& peak = m_peaks[static_cast<size_t>(k)];
    peak = m_bPeakHold ? std::max(d, std::max(peak - dDecay, kLevelFloorDb)) : d;
  }
  ++m_nSpectra;
}
