#include "kernels/fax/LineAssembler.h"

#include <cmath>

void FaxLineSpan(double dStart, double dLength, int64_t& nFrom, int64_t& nTo) {
  nFrom = static_cast<int64_t>(std::floor(dStart + 0.5));
  nTo = static_cast<int64_t>(std::floor(dStart + dLength + 0.5)) + 1;
}

bool AssembleFaxLine(const double* p, int64_t nFirst, int64_t nCount, double dStart, double dLength,
                     int32_t nPixels, double dOffset, uint8_t* pOut) {
  if (nPixels <= 0 || !(dLength > 0.0)) return false;
  int64_t nFrom, nTo;
  FaxLineSpan(dStart, dLength, nFrom, nTo);
  if (nFrom < nFirst || nTo > nFirst + nCount) return false;
  // Positions relative to the first touched sample's cell, so that the sums
  // keep their precision however long the stream has run.
  const double* q = p + (nFrom - nFirst);
  const double u0 = dStart + 0.5 - static_cast<double>(nFrom);
  const double dStep = dLength / nPixels;
  int64_t k = 0;          // cell under the running position
  double u = u0;
  for (int32_t i = 0; i < nPixels; ++i) {
    const double uEnd = u0 + dStep * (i + 1);
    double dSum = 0.0;
    // Whole and partial cells up to uEnd.
    while (static_cast<double>(k + 1) <= uEnd) {
      dSum += q[k] * (static_cast<double>(k + 1) - u);
      u = static_cast<double>(++k);
    }
    dSum += q[k] * (uEnd - u);
    u = uEnd;
    double m = dSum / dStep - dOffset;
    if (!(m > 0.0)) m = 0.0;
    if (m > 1.0) m = 1.0;
    pOut[i] = static_cast<uint8_t>(m * 255.0 + 0.5);
  }
  return true;
}
