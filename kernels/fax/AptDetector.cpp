#include "kernels/fax/AptDetector.h"

#include <cmath>

void CAptDetector::Configure(double dRate) {
  m_dRate = dRate;
  m_nWindow = static_cast<int32_t>(dRate * 0.05);
  if (m_nWindow < 16) m_nWindow = 16;
  for (int t = 0; t < kTones; ++t) {
    m_cos[t].resize(static_cast<size_t>(m_nWindow));
    m_sin[t].resize(static_cast<size_t>(m_nWindow));
    for (int32_t i = 0; i < m_nWindow; ++i) {
      const double a = 6.283185307179586 * kToneHz[t] * i / dRate;
      m_cos[t][static_cast<size_t>(i)] = std::cos(a);
      m_sin[t][static_cast<size_t>(i)] = std::sin(a);
    }
  }
  Reset();
}

void CAptDetector::Reset() {
  m_win.clear();
  m_win.reserve(static_cast<size_t>(m_nWindow));
  m_nCandidate = -1;
  m_nHits = m_nMisses = m_nRunWindows = 0;
  m_nRunStart = m_nLastHitEnd = 0;
  m_dRunSum = 0.0;
  m_nActive = -1;
}

int CAptDetector::WindowTone(const double* p, int32_t n, double& dMean) const {
  double dSum = 0.0;
  for (int32_t i = 0; i < n; ++i) dSum += p[i];
  dMean = dSum / n;
  double dVar = 0.0;
  for (int32_t i = 0; i < n; ++i) dVar += (p[i] - dMean) * (p[i] - dMean);
  dVar /= n;
  int nBest = -1;
  double dBest = 0.0;
  for (int t = 0; t < kTones; ++t) {
    double c = 0.0, s = 0.0;
    for (int32_t i = 0; i < n; ++i) {
      c += (p[i] - dMean) * m_cos[t][static_cast<size_t>(i)];
      s += (p[i] - dMean) * m_sin[t][static_cast<size_t>(i)];
    }
    const double dPower = 2.0 * (c * c + s * s) / (static_cast<double>(n) * n);  // amplitude squared / 2
    if (dPower > dBest) {
      dBest = dPower;
      nBest = t;
    }
  }
  // Most of the variance in the tone, and a swing of at least a third of
  // black to white (amplitude 0.17, power 0.0145): noise and a steady
  // carrier hold neither.
  if (nBest < 0 || !(dBest >= 0.5 * dVar) || dBest < 0.0145) return -1;
  return nBest;
}

void CAptDetector::EndWindow(int64_t nEnd, std::vector<CEvent>& events) {
  double dMean = 0.0;
  const int t = WindowTone(m_win.data(), m_nWindow, dMean);
  m_win.clear();
  const int64_t nStart = nEnd - m_nWindow;
  if (t >= 0 && t == m_nCandidate) {
    ++m_nHits;
    ++m_nRunWindows;
    m_nMisses = 0;
    m_nLastHitEnd = nEnd;
    m_dRunSum += dMean;
  } else if (t >= 0 && m_nActive < 0 && (m_nCandidate < 0 || m_nHits < 2 || m_nMisses > 0)) {
    // Another tone takes over a run that is not established or faltering (a
    // window of a chart can pass for a tone; the tone that follows must not
    // wait for it to fade).
    m_nCandidate = t;
    m_nHits = m_nRunWindows = 1;
    m_nMisses = 0;
    m_nRunStart = nStart;
    m_nLastHitEnd = nEnd;
    m_dRunSum = dMean;
  } else if (m_nCandidate >= 0) {
    ++m_nMisses;
    ++m_nRunWindows;
    if (m_nMisses >= 3) {
      if (m_nActive >= 0) events.push_back({false, kToneHz[m_nActive], m_nLastHitEnd, 0.0});
      m_nActive = -1;
      m_nCandidate = -1;
      m_nHits = m_nRunWindows = m_nMisses = 0;
    }
  }
  if (m_nActive < 0 && m_nCandidate >= 0 && m_nMisses == 0 && m_nHits >= kFindWindows &&
      m_nHits * 5 >= m_nRunWindows * 4) {
    m_nActive = m_nCandidate;
    events.push_back({true, kToneHz[m_nActive], m_nRunStart, m_dRunSum / m_nHits});
  }
}

void CAptDetector::Process(const double* p, int32_t n, int64_t nFirst, std::vector<CEvent>& events) {
  for (int32_t i = 0; i < n; ++i) {
    m_win.push_back(p[i]);
    if (static_cast<int32_t>(m_win.size()) == m_nWindow) EndWindow(nFirst + i + 1, events);
  }
}
