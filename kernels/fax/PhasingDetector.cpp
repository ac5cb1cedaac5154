#include "kernels/fax/PhasingDetector.h"

#include <algorithm>
#include <cmath>

#include "kernels/fax/FaxMode.h"

int32_t PhasingMargin(double dLine) { return static_cast<int32_t>(dLine * kFaxPhasingPulse) + 4; }

namespace {

// The pulse in one polarity: s is +1 for a white pulse, -1 for a black one;
// the box of the pulse's width with the most light (the least for black)
// starts at nBest and holds dBest.
bool Measure(const double* p, int32_t nLine, int32_t nMargin, int32_t w, double dTotal, double s,
             int32_t nBest, double dBest, CPhasingLine& r) {
  const double dPulse = dBest / w;                     // the pulse's level
  const double dRest = (dTotal - dBest) / (nLine - w);  // the background's
  const int32_t q = w / 4;
  // The two far apart (an offset of the carrier moves both), and the pulse
  // no wider than its box: a quarter pulse either side of it lies at the
  // background's level.
  if (!(s * (dPulse - dRest) > 0.75)) return false;
  double dBefore = 0.0, dAfter = 0.0;
  for (int32_t i = 0; i < q; ++i) {
    dBefore += p[(nBest - 2 * q + i + 2 * nLine) % nLine];
    dAfter += p[(nBest + w + q + i) % nLine];
  }
  if (!(s * (dBefore / q - dRest) < 0.25) || !(s * (dAfter / q - dRest) < 0.25)) return false;
  // The rest of the line at the background's level: few samples far from it.
  // Judged on a running mean over an eighth of the pulse, which noise
  // does not carry that far.
  const int32_t m = std::max<int32_t>(1, w / 8);
  const int32_t nFirst = nBest + w + q;
  double dRun = 0.0;
  for (int32_t i = 0; i < m; ++i) dRun += p[(nFirst + i) % nLine];
  int32_t nAway = 0;
  for (int32_t i = 0; i + m < nLine - w - 2 * q; ++i) {
    if (s * (dRun / m - dRest) > 0.5) ++nAway;
    dRun += p[(nFirst + i + m) % nLine] - p[(nFirst + i) % nLine];
  }
  if (nAway * 40 > nLine) return false;
  // Centroid of the pulse over a window a quarter pulse wider on each side.
  // The pulse may run past the period's end; the margin holds what follows.
  int32_t nFrom = nBest - w / 4;
  if (nFrom + w + w / 2 > nLine + nMargin) nFrom -= nLine;
  if (nFrom < -nMargin) nFrom += nLine;
  double dSum = 0.0, dMoment = 0.0;
  for (int32_t i = nFrom; i < nFrom + w + w / 2; ++i) {
    const double x = s * (p[i] - dRest);
    dSum += x;
    dMoment += x * i;
  }
  if (!(dSum > 0.0)) return false;
  const double c = dMoment / dSum;
  r.bPhasing = true;
  r.bInverted = s < 0.0;
  r.dCentre = c;
  r.dBlack = s > 0.0 ? dRest : dPulse;
  r.dWhite = s > 0.0 ? dPulse : dRest;
  return true;
}

}  // namespace

CPhasingLine FindPhasingPulse(const double* p, int32_t nLine, int32_t nMargin, double dLine) {
  CPhasingLine r;
  const int32_t w = static_cast<int32_t>(dLine * kFaxPhasingPulse + 0.5);
  if (nLine < 20 || w < 2 || w >= nLine / 2 || nMargin < w / 4 + 2) return r;
  // The boxes of the pulse's width with the most and the least light, circularly.
  double dTotal = 0.0;
  for (int32_t i = 0; i < nLine; ++i) dTotal += p[i];
  double dBox = 0.0;
  for (int32_t i = 0; i < w; ++i) dBox += p[i];
  double dMax = dBox, dMin = dBox;
  int32_t nMax = 0, nMin = 0;
  for (int32_t i = 1; i < nLine; ++i) {
    dBox += p[(i + w - 1) % nLine] - p[i - 1];
    if (dBox > dMax) dMax = dBox, nMax = i;
    if (dBox < dMin) dMin = dBox, nMin = i;
  }
  if (Measure(p, nLine, nMargin, w, dTotal, 1.0, nMax, dMax, r)) return r;
  if (Measure(p, nLine, nMargin, w, dTotal, -1.0, nMin, dMin, r)) return r;
  return CPhasingLine{};
}
