// The line clock of a picture signal: a straight line, start = origin +
// period * line, through the sync or pulse positions found for numbered
// lines. Its period over the nominal one is the sample clock's error (the
// slant). One least-squares fit serves both receivers; each keeps its own
// rule for the positions it does not believe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The middle value (the upper one of an even count), 0 for none: the fits'
// robust centre, also the receivers' for their tuning.
double Median(std::vector<double> v);

struct CLineClock {
  double dOrigin = 0.0;  // start of line 0, in samples
  double dPeriod = 0.0;  // samples per line
  int32_t nUsed = 0;     // lines the fit rests on
  double dRms = 0.0;     // weighted spread of those lines about the fit (FitDropping only)
};

class CLineClockFit {
 public:
  void Clear() { m_points.clear(); }
  // Line nLine's position (samples, absolute); dWeight how far it is believed.
  void Add(int32_t nLine, double dPos, double dWeight = 1.0) { m_points.push_back({nLine, dPos, dWeight, true}); }
  size_t Size() const { return m_points.size(); }

  // Weighted least squares; while positions lie more than dTolerance from
  // the line, the far ones are dropped and the line refitted. Without bSlant
  // (or with fewer than three positions) the period stays dNominal and only
  // the origin is fitted. The result is kept as Clock().
  void FitDropping(bool bSlant, double dNominal, double dTolerance);

  // Positions unwrapped against dNominal (so one may be given modulo a
  // line), then a start no bad line can tilt (the median slope between
  // pairs and the median origin), then least squares over the lines near
  // it. Without bMeasure, with fewer than three lines, or with a period more
  // than 1 % from dNominal, the period is dNominal through the median origin.
  // The result is kept as Clock().
  CLineClock FitRobust(double dNominal, bool bMeasure);

  const CLineClock& Clock() const { return m_clock; }
  double At(int32_t nLine) const { return m_clock.dOrigin + m_clock.dPeriod * nLine; }
  // Sets the line before any fit; the count of lines used stays the last fit's.
  void SetLine(double dOrigin, double dPeriod) { m_clock.dOrigin = dOrigin, m_clock.dPeriod = dPeriod; }

 private:
  struct SPoint {
    int32_t nLine;
    double dPos, dWeight;
    bool bUse;
  };
  bool FitOnce(bool bSlant, double dNominal);
  std::vector<SPoint> m_points;
  CLineClock m_clock;
};
