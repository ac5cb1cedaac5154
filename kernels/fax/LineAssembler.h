// Cuts one chart line out of the brightness stream: nPixels pixels over
// dLength samples from dStart, each the mean of the brightness over its
// share of the line (sample n standing for [n - 0.5, n + 0.5)), less the
// measured offset, as a grey level 0 (black) to 255 (white).
#pragma once

#include <cstdint>

// p holds samples nFirst .. nFirst + nCount - 1. The line must lie within
// them (FaxLineSpan gives the samples it touches); false otherwise.
bool AssembleFaxLine(const double* p, int64_t nFirst, int64_t nCount, double dStart, double dLength,
                     int32_t nPixels, double dOffset, uint8_t* pOut);

// First and one-past-last sample a line from dStart of dLength touches.
void FaxLineSpan(double dStart, double dLength, int64_t& nFrom, int64_t& nTo);
