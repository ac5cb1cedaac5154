// The facsimile receiver without a module around it: demodulates the
// subcarrier, starts a chart on the start tone or on a run of phasing lines
// (whichever comes first), aligns and times the lines from the phasing
// signal (either polarity; the line rate too when it is not given), cuts
// chart lines, smoothed as far as the measured noise asks, and ends the
// chart at the stop tone, at the next chart's start, or when the signal has
// been gone for a while. The caller feeds audio and takes events (chart
// begun, a line, chart ended).
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "kernels/fax/AptDetector.h"
#include "kernels/LineClockFit.h"
#include "kernels/fax/FaxDemodulator.h"
#include "kernels/fax/PhasingWatcher.h"

struct CFaxSettings {
  int32_t nLinesPerMinute = 120;  // 60, 90, 100, 120 or 240; 0 = from the phasing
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
  // Seconds without a subcarrier (silence or noise alone) that end a chart
  // whose stop tone did not come.
  double dLostSeconds = 10.0;
};

// What CheckSettings finds wrong with settings.
enum class EFaxSettingsError {
  None,
  LinesPerMinute,  // not one of kFaxLinesPerMinute, nor 0
  Ioc,             // not one of kFaxIocs, nor 0
  Clock,           // outside 0.99 .. 1.01
  Rate,            // samples per second outside 4000 .. 400000
  Carrier,         // centre and shift do not fit the rate
  NoPhasing,       // the line rate is to come from the phasing, which is off
};

enum class EFaxState { Waiting, StartTone, Phasing, Receiving, Stopped };

struct CFaxEvent {
  enum EKind { ChartBegun, Line, ChartEnded } eKind;
  std::vector<uint8_t> pixels;  // Line: one grey level per pixel
  bool bStopTone = false;       // ChartEnded: by the stop tone
};

class CFaxReceiverCore {
 public:
  static EFaxSettingsError CheckSettings(const CFaxSettings& s, double dRate);

  // Starts afresh with these settings (CheckSettings must have passed).
  void Configure(const CFaxSettings& s, double dRate);
  void Process(const double* p, int32_t n);
  // The same for a signal already demodulated: brightness, 0 black to 1 white.
  void ProcessBrightness(const double* p, int32_t n);
  // The input has ended: lines held back go out and a chart being received
  // ends.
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
  // The line rate in use: the one set, or the one the phasing showed (0
  // while it is not known).
  int32_t GetLinesPerMinute() const { return m_nLpm; }
  int32_t GetLinesReceived() const { return m_nChartLines; }
  // Sample-clock factor in use (measured from phasing, or the manual one).
  double GetClock() const;
  double GetOffsetHz() const { return m_dOffset * m_s.dShiftHz; }
  double GetRate() const { return m_dRate; }
  bool IsChartOpen() const { return m_bChartOpen; }
  // The subcarrier's SNR last measured (dB in the demodulator's band) and
  // the smoothing it chose.
  double GetSnrDb() const { return m_demod.Latest().dSnrDb; }
  int32_t GetSmoothing() const { return m_demod.Latest().nSmoothing; }
  bool IsInvertedPhasing() const { return m_bInverted; }

 private:
  // Takes the brightness in m_tmp.
  void Receive();
  void OnTone(const CAptDetector::CEvent& e);
  void OnMeasure(const CFaxMeasure& m);
  void SetLinesPerMinute(int32_t nLpm);
  void WatchPhasing(int64_t nFrom);
  void RunWatchers();
  void BeginPhasing(double dFrom);
  void BeginReceiving(const CLineClock& c, int32_t nFirstLine);
  void EndChart(bool bStopTone, int64_t nCut);
  void RunPhasing();
  void EndPhasing();
  bool IsPhasingLine(const CLineClock& c, int64_t nLine) const;
  void RunLines(bool bRelease = true);
  bool CutLine(double dStart, std::vector<uint8_t>& pixels);
  void ReleaseLines(int64_t nUpTo);
  void Trim();
  const double* At(int64_t n) const { return m_buf.data() + (n - m_nBase); }
  int64_t End() const { return m_nBase + static_cast<int64_t>(m_buf.size()); }
  int64_t Seconds(double d) const { return static_cast<int64_t>(d * m_dRate); }

  CFaxSettings m_s;
  double m_dRate = 11025.0;
  int32_t m_nLpm = 120;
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

  // Runs of phasing lines looked for: one line rate, or every one while the
  // rate is to come from the phasing.
  std::vector<CPhasingWatcher> m_watchers;
  int32_t m_nWatchLines = 0;  // lines a run needs; 0 = not watching
  int64_t m_nWatchFrom = 0;

  // Phasing: line periods from m_dPhasingFrom, one per m_nSegment.
  double m_dPhasingFrom = 0.0;
  int32_t m_nSegment = 0, m_nPhasingLines = 0, m_nNonPhasing = 0;
  bool m_bInverted = false;
  struct CPulse {
    int32_t nLine;
    double dCentre;  // from m_dPhasingFrom
    double dBlack;
  };
  std::vector<CPulse> m_pulses;
  CLineClockFit m_estimator;

  // Receiving: line k starts at m_clock.dOrigin + k * m_clock.dPeriod.
  CLineClock m_clock;
  bool m_bClockMeasured = false;
  int64_t m_nNextLine = 0;
  bool m_bChartOpen = false;
  int32_t m_nChartLines = 0;
  std::deque<CFaxMeasure> m_measures;  // windows the lines to come may use
  int32_t m_nSmoothing = 0;             // of the measure lines are cut with
  std::vector<std::vector<double>> m_smoothTaps;  // per smoothing step, for the chart's pixels
  std::vector<double> m_line;
  int64_t m_nLostFrom = -1;  // where the subcarrier went, while it is gone
  struct CHeldLine {
    double dStart;
    std::vector<uint8_t> pixels;
  };
  std::deque<CHeldLine> m_held;  // waiting to be sure no stop tone, silence or phasing began in them
  std::deque<CFaxEvent> m_events;
};
