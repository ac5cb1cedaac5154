#include "kernels/fax/PhasingDetector.h"

#include <cmath>
#include <vector>

#include "kernels/fax/FaxMode.h"

int32_t PhasingMargin(double dLine) { return static_cast<int32_t>(dLine * kFaxPhasingPulse) + 4; }

CPhasingLine FindPhasingPulse(const double* p, int32_t nLine, int32_t nMargin, double dLine) {
  CPhasingLine r;
  const double dWidth = dLine * kFaxPhasingPulse;
  const int32_t w = static_cast<int32_t>(dWidth + 0.5);
  if (nLine < 20 || w < 2 || w >= nLine / 2 || nMargin < w / 4 + 2) return r;
  // The box of the pulse's width with the most light, circularly.
  double dTotal = 0.0;
  for (int32_t i = 0; i < nLine; ++i) dTotal += p[i];
  double dBox = 0.0;
  for (int32_t i = 0; i < w; ++i) dBox += p[i];
  double dBest = dBox;
  int32_t nBest = 0;
  for (int32_t i = 1; i < nLine; ++i) {
    dBox += p[(i + w - 1) % nLine] - p[i - 1];
    if (dBox > dBest) {
      dBest = dBox;
      nBest = i;
    }
  }
  r.dWhite = dBest / w;
  r.dBlack = (dTotal - dBest) / (nLine - w);
  // Black and white a good way apart (an offset of the carrier moves both).
  if (!(r.dWhite - r.dBlack > 0.55)) return r;
  // The rest of the line black: few samples away from the black level.
  int32_t nLight = 0;
  for (int32_t i = 0; i < nLine - w - 8; ++i) {
    const int32_t k = (nBest + w + 4 + i) % nLine;
    if (p[k] - r.dBlack > 0.5) ++nLight;
  }
  if (nLight * 20 > nLine) return r;
  // Centroid of the light over a window a quarter pulse wider on each side.
  // The pulse may run past the period's end; the margin holds what follows.
  int32_t nFrom = nBest - w / 4;
  if (nFrom + w + w / 2 > nLine + nMargin) nFrom -= nLine;
  if (nFrom < -nMargin) nFrom += nLine;
  double dSum = 0.0, dMoment = 0.0;
  for (int32_t i = nFrom; i < nFrom + w + w / 2; ++i) {
    const double x = p[i] - r.dBlack;
    dSum += x;
    dMoment += x * i;
  }
  if (!(dSum > 0.0)) return r;
  r.dStart = dMoment / dSum - dWidth / 2.0;
  r.bPhasing = true;
  return r;
}
