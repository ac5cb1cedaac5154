// The triggered oscilloscope: the oscilloscope's screen, scales and knobs,
// with each sweep starting where the signal crosses a level on a chosen
// slope (auto, normal or single sweeps, a pre-trigger part), samples
// gathered across records so that every time base shows a full screen,
// two time and two level cursors, and measurements of the trace shown.
// Passes every record on unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kernels/ScopeTrigger.h"
#include "modules/dsp/ActionWaveView.h"

class CLedCtl;

// Rising passes through dMean of p[jLo..jHi], each after the signal was
// below dLow (dLow <= dMean): how many, and the index of the sample at or
// above dMean of the first and of the last.
struct CPasses {
  int64_t nCount = 0;
  int64_t jFirst = 0, jLast = 0;
};
// Whole words of 64 samples from jLo on, as FindPasses last classed them
// and the passes up to each;
// the caller clears them when the samples change other than by growing.
struct CPassWords {
  struct CWord {
    uint64_t nLow, nHigh;
    double dLowUnder, dLowOver, dMeanUnder, dMeanOver;
    // The same bounds met by this word and every one before it: the words
    // that still hold are those up to the first whose levels leave these.
    double dAllLowUnder, dAllLowOver, dAllMeanUnder, dAllMeanOver;
    CPasses upTo;      // the passes from jLo to the end of this word
    bool bBelowAfter;  // "below" at its end
  };
  uint64_t nSerial = 0;
  int64_t jLo = -1;
  std::vector<CWord> words;
};
CPasses FindPasses(const double* p, int64_t jLo, int64_t jHi, double dLow, double dMean,
                   CPassWords* pWords = nullptr);

class CActionTrigScope : public CActionWaveView {
 public:
  static constexpr int kIconID = 143;
  enum : int { kCursorsOff = 0, kCursorsTime = 1, kCursorsLevel = 2 };

  // Of the samples on the screen (the sweep's span, ten divisions).
  struct CMeasurement {
    bool bValid = false;  // samples on the screen
    double dVpp = 0.0;
    double dRms = 0.0;
    double dMean = 0.0;
    double dFrequency = 0.0;  // Hz; 0 with fewer than two periods
  };

  CActionTrigScope();
  ~CActionTrigScope() override;

  void CreatePanel() override;
  bool Start(int32_t nStep, bool bHasInput) override;
  bool Process(int32_t nPosition, int32_t nReserved) override;
  void Serialize(CArchive& ar) override;

  void OnCommand(int nID, int nCode) override;
  void OnHScroll(int nSBCode, int nPos, int nCtrlID) override;
  void OnScreenLButtonDown(int nID, unsigned nFlags, CPoint pt) override;
  void OnScreenMouseMove(int nID, unsigned nFlags, CPoint pt) override;

  CMeasurement Measure() const;
  // Cursor spans: seconds and units.
  double CursorDeltaT() const { return (m_dCursorT[1] - m_dCursorT[0]) * m_dXScale; }
  double CursorDeltaV() const { return (m_dCursorV[1] - m_dCursorV[0]) * m_dYScale; }
  // The texts the screen shows.
  std::string MeasurementText() const;
  std::string CursorText() const;
  std::string StatusText() const;
  // The seconds from the screen's left edge to the trigger instant.
  double TriggerTime() const { return m_dPreTrigger * 10.0 * m_dXScale; }

  const CSweep& GetShownSweep() const;
  const CScopeTrigger& GetTrigger() const { return m_trigger; }
  int64_t GetSweepCount() const { return m_nSweeps; }

  // Settings in the document.
  int32_t m_nTrigMode = kTrigAuto;
  double m_dTrigLevel = 0.0;
  int32_t m_nTrigSlope = kSlopeRising;
  double m_dPreTrigger = 0.5;  // 0 to 1 of the screen before the trigger instant

  // Cursors in divisions: time from the left edge, level from the zero level.
  double m_dCursorT[2] = {3.0, 7.0};
  double m_dCursorV[2] = {-1.0, 1.0};
  int m_nCursorMode = kCursorsOff;

 protected:
  void DrawTrace() override;
  bool KeepsSettledTrace() const override;
  void DrawOverGrid() override;

 private:
  // The trigger set up for the settings and the time base.
  void ApplyTrigger();
  void ShowSettings();
  void UpdateLed();
  void MoveCursor(CPoint pt, bool bPick);
  void DrawMarks();
  void DrawTexts();
  // Sweeps longer than this are shown while they are gathered.
  bool ShowsPartial() const;
  CLedCtl* FindLed() const;
  // The sweep is drawn by its columns (else sample by sample).
  bool DrawsColumns(const CSweep& s) const;
  // Brings the columns up to the samples of the sweep shown and draws them.
  void DrawColumns(const CSweep& s, double dFirst);

  // The trace of a sweep as the oscilloscope draws it with columns: for
  // each run of samples on one pixel column its first, lowest, highest and
  // last row. Kept while a sweep grows, so a redraw costs its new samples
  // and the screen's width, not every sample gathered so far.
  struct CColumn {
    int x, yFirst, yMin, yMax, yLast;
  };
  struct CColumnKey {
    uint64_t nSerial;
    double dFirst, dXScale, dPixelsPerUnit, dSamplePeriod;
    int W, x0, y0;
    bool operator==(const CColumnKey&) const = default;
  };
  CColumnKey m_columnKey{};
  std::vector<CColumn> m_columns;
  size_t m_nColumnSamples = 0;  // samples the columns hold
  bool m_bColumnsEnd = false;   // a sample beyond the right edge was reached
  // Columns before m_nLayerColumns are settled on the screen (drawn in its
  // clean layer) as long as its settled serial stays m_nSettledSerial.
  size_t m_nLayerColumns = 0;
  uint64_t m_nSettledSerial = ~uint64_t{0};
  bool m_bLayerStale = true;

  // The sums of Measure over the samples on the screen so far, kept the
  // same way (added in the same order, so the figures are the same).
  struct CSumsKey {
    uint64_t nSerial;
    double dFirst, dSpan, dSamplePeriod;
    bool operator==(const CSumsKey&) const = default;
  };
  mutable CSumsKey m_sumsKey{};
  mutable bool m_bSumsValid = false;
  mutable int64_t m_nSumsTo = 0;  // last index summed; below jLo: none
  mutable double m_dSumMin = 0.0, m_dSumMax = 0.0, m_dSum = 0.0, m_dSquares = 0.0;
  mutable CPassWords m_passWords;

  CScopeTrigger m_trigger;
  CSweep m_shown;
  int64_t m_nSweeps = 0;
  int m_nDragged = 0;
};


// "1.000 ms", "90.70 us", "1.103 kHz": four figures and an SI prefix.
std::string FormatWithPrefix(double d, const char* pszUnit);
