// The line clock from the phasing lines: a straight line through the pulse
// starts of successive lines gives the samples per line (the sample clock's
// error) and the start of every line that follows. One pass of outlier
// rejection keeps a line spoilt by noise from tilting the fit.
#pragma once

#include <cstdint>
#include <vector>

struct CLineClock {
  double dOrigin = 0.0;   // start of line 0, in samples
  double dPeriod = 0.0;   // samples per line
  int32_t nUsed = 0;      // lines the fit rests on
};

class CClockEstimator {
 public:
  // Adds line nLine's pulse start (samples, absolute). Starts are unwrapped
  // against the nominal period, so a start may be given modulo a line.
  void Add(int32_t nLine, double dStart);
  void Clear() { m_lines.clear(); m_starts.clear(); }
  int32_t GetCount() const { return static_cast<int32_t>(m_lines.size()); }

  // The clock with the period measured (bMeasure, at least three lines) or
  // fixed at dNominal. Periods more than 1 % from dNominal are not believed
  // and the nominal is used.
  CLineClock Fit(double dNominal, bool bMeasure) const;

 private:
  std::vector<int32_t> m_lines;
  std::vector<double> m_starts;
};
