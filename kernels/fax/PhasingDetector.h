// Finds the white pulse of a phasing line. A phasing line is black but for a
// white pulse over the first 5 % of the line, so a chart line starts where
// that pulse starts. The pulse is found in one line's worth of brightness
// (circularly, as the line start may fall anywhere in it) and then placed to
// a fraction of a sample by the centroid of its white area, which does not
// depend on where the samples fall on the pulse.
#pragma once

#include <cstdint>

struct CPhasingLine {
  bool bPhasing = false;  // the line looks like a phasing line
  double dStart = 0.0;    // pulse start, in samples from the line's first sample
  double dBlack = 0.0;    // brightness of the black part
  double dWhite = 0.0;    // brightness of the pulse
};

// p points at nLine samples of one line period, with nMargin more valid
// samples on both sides of it (p[-nMargin] .. p[nLine + nMargin - 1]), so
// that a pulse crossing the period's ends is measured whole. dLine is the
// line length in samples (nLine rounded down).
CPhasingLine FindPhasingPulse(const double* p, int32_t nLine, int32_t nMargin, double dLine);

// The margin FindPhasingPulse needs for a line of dLine samples.
int32_t PhasingMargin(double dLine);
