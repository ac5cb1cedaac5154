// The facsimile receiver without a module around it: demodulates the
// subcarrier, waits for the start tone, aligns and times the lines from the
// phasing signal, cuts chart lines and ends the chart at the stop tone. The
// caller feeds audio and takes events (chart begun, a line, chart ended).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "kernels/fax/AptDetector.h"
#include "kernels/LineClockFit.h"
#include "kernels/fax/FaxDemodulator.h"

struct CFaxSettings {
  int32_t nLinesPerMinute = 120;  // 60, 90, 120 or 240
  int32_t nIoc = 576;             // 576 or 288; 0 = from the start tone
  bool bAutoStartStop = true;
  bool bPhasing = true;
  bool bAutoSlant = true;
  double dCentreHz = 1900.0;
  double dShiftHz = 800.0;
  double dClock = 1.0;  // manual sample-clock factor
  // The longest chart kept: a longer one (its stop tone lost) is ended and
  // what follows goes on as a new chart.
  int32_t nMaxChartLines = 4000;
};

enum class EFaxState { Waiting, StartTone, Phasing, Receiving, Stopped };

struct CFaxEvent {
  enum EKind { ChartBegun, Line, ChartEnded } eKind;
  std::vector<uint8_t> pixels;  // Line: one grey level per pixel
  bool bStopTone = false;       // ChartEnded: by the stop tone
};

class CFaxReceiverCore {
 public:
  // Checks the settings; an empty text when they can be used, otherwise why
  // not (for the user).
  static std::string CheckSettings(const CFaxSettings& s, double dRate);

  // Starts afresh with these settings (CheckSettings must have passed).
  void Configure(const CFaxSettings& s, double dRate);
  void Process(const double* p, int32_t n);
  // The same for a signal already demodulated: brightness, 0 black to 1 white.
  void ProcessBrightness(const double* p, int32_t n);
  // The input has ended: lines held back for the stop tone go out and a
  // chart being received ends.
  void Finish();
  // By hand: begin a chart now (phasing first when it is on); end it now.
  void StartChart();
  void StopChart();
  // A new manual clock factor: used from the next line on where the clock
  // was not measured from phasing.
  void SetClock(double dClock);
  bool IsClockMeasured() const { return m_bClockMeasured; }

  bool PopEvent(CFaxEvent& e);

  EFaxState GetState() const { return m_eState; }
  int32_t GetIoc() const { return m_nIoc; }
  int32_t GetPixels() const { return m_nPixels; }
  int32_t GetLinesPerMinute() const { return m_s.nLinesPerMinute; }
  int32_t GetLinesReceived() const { return m_nChartLines; }
  // Sample-clock factor in use (measured from phasing, or the manual one).
  double GetClock() const { return m_clock.dPeriod / (m_dRate * 60.0 / m_s.nLinesPerMinute); }
  double GetOffsetHz() const { return m_dOffset * m_s.dShiftHz; }
  double GetRate() const { return m_dRate; }
  bool IsChartOpen() const { return m_bChartOpen; }

 private:
  // Takes the brightness in m_tmp.
  void Receive();
  void OnTone(const CAptDetector::CEvent& e);
  void BeginPhasing(double dFrom);
  void BeginReceiving(const CLineClock& c, int32_t nFirstLine);
  void EndChart(bool bStopTone, int64_t nCut);
  void RunPhasing();
  void RunLines(bool bRelease = true);
  void ReleaseLines(int64_t nUpTo);
  void Trim();
  const double* At(int64_t n) const { return m_buf.data() + (n - m_nBase); }
  int64_t End() const { return m_nBase + static_cast<int64_t>(m_buf.size()); }

  CFaxSettings m_s;
  double m_dRate = 11025.0;
  double m_dNominalLine = 5512.5;  // samples per line by the rate and the manual clock
  int32_t m_nIoc = 576, m_nPixels = 1810;
  CFaxDemodulator m_demod;
  CAptDetector m_apt;
  std::vector<CAptDetector::CEvent> m_toneEvents;
  std::vector<double> m_tmp;
  std::vector<double> m_buf;  // brightness, samples m_nBase ..
  int64_t m_nBase = 0;
  EFaxState m_eState = EFaxState::Waiting;
  double m_dOffset = 0.0;  // brightness of black

  // Phasing: line periods from m_dPhasingFrom, one per m_nSegment.
  double m_dPhasingFrom = 0.0;
  int32_t m_nSegment = 0, m_nPhasingLines = 0, m_nNonPhasing = 0, m_nLastPhasing = -1;
  double m_dBlackSum = 0.0;
  CLineClockFit m_estimator;

  // Receiving: line k starts at m_clock.dOrigin + k * m_clock.dPeriod.
  CLineClock m_clock;
  bool m_bClockMeasured = false;
  int64_t m_nNextLine = 0;
  bool m_bChartOpen = false;
  int32_t m_nChartLines = 0;
  struct CHeldLine {
    double dStart;
    std::vector<uint8_t> pixels;
  };
  std::deque<CHeldLine> m_held;  // waiting to be sure no stop tone began in them
  std::deque<CFaxEvent> m_events;
};
