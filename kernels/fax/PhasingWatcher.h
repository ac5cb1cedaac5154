// Watches the brightness for a run of phasing lines at one line length, so
// that a chart can start without its start tone (a listener tuned in late,
// or the station left the tone out) and the line rate can be found from the
// phasing. The stream is cut into periods of one nominal line from a fixed
// origin; a period whose phasing pulse lies one line after the previous
// one's, in the same polarity, lengthens the run.
#pragma once

#include <cstdint>

class CPhasingWatcher {
 public:
  // dLine: nominal samples per line; the periods start at nFrom.
  void Configure(double dLine, int64_t nFrom);
  // Looks at every whole period that p (samples nBase .. nEnd - 1) holds
  // and has not been looked at; stops as soon as the run is nLines long.
  // True when it is.
  bool Scan(const double* p, int64_t nBase, int64_t nEnd, int32_t nLines);
  // Only pulses of this polarity count (a chart's own phasing's); any by default.
  void KeepPolarity(bool bInverted) {
    m_bOnePolarity = true;
    m_bPolarity = bInverted;
  }
  // Forgets the run and goes on from the periods after it.
  void Clear() { m_nRun = 0; }

  double GetLine() const { return m_dLine; }
  int32_t GetRun() const { return m_nRun; }
  bool IsInverted() const { return m_bInverted; }
  // Centre of the run's first pulse (samples); meaningful while GetRun() > 0.
  double GetFirstCentre() const { return m_dFirst; }
  // The first sample of the run's first period, or -1 without a run: what
  // follows it may yet turn out to be phasing.
  int64_t GetRunStart() const;
  // The first sample Scan still needs.
  int64_t GetNeeded() const;

 private:
  int64_t PeriodStart(int64_t k) const;

  double m_dLine = 5512.5;
  int64_t m_nFrom = 0, m_nPeriod = 0;  // the next period to look at
  int32_t m_nRun = 0;
  int64_t m_nRunPeriod = 0;  // the run's first period
  bool m_bInverted = false;
  bool m_bOnePolarity = false, m_bPolarity = false;
  double m_dFirst = 0.0, m_dLast = 0.0;  // centres of the run's first and last pulses
};
