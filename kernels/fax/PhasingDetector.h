// Finds the pulse of a phasing line. Stations send each phasing line as 2.5 %
// white, 95 % black and 2.5 % white, so that a white pulse of 5 % of a line
// straddles the line boundary and a chart line starts at the pulse's centre;
// some send it inverted (a black pulse on white). The pulse is found in one
// line's worth of brightness (circularly, as the line start may fall
// anywhere in it), in either polarity, and its centre placed to a fraction
// of a sample by the centroid of its area, which does not depend on where
// the samples fall on the pulse.
#pragma once

#include <cstdint>

struct CPhasingLine {
  bool bPhasing = false;   // the line looks like a phasing line
  bool bInverted = false;  // a black pulse on white
  // Pulse centre (a line start), in samples from the period's first sample.
  // A pulse on the period's edge is measured whole on one side or the
  // other, so the centre may lie a little before the period or after it.
  double dCentre = 0.0;
  double dBlack = 0.0;     // brightness of black (the background, or the inverted pulse)
  double dWhite = 0.0;     // brightness of white
};

// p points at nLine samples of one line period, with nMargin more valid
// samples on both sides of it (p[-nMargin] .. p[nLine + nMargin - 1]), so
// that a pulse crossing the period's ends is measured whole. dLine is the
// line length in samples (nLine rounded down).
CPhasingLine FindPhasingPulse(const double* p, int32_t nLine, int32_t nMargin, double dLine);

// The margin FindPhasingPulse needs for a line of dLine samples.
int32_t PhasingMargin(double dLine);
