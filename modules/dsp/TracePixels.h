// Where a scope's samples fall on its screen, many at once: sample i in
// column x0 + trunc((i * period + first) / (seconds per division) * W / 10)
// and its value v in row y0 + trunc(v * pixels per unit), each truncation
// saturated as TruncPixel does, bit for bit the scalar expressions.
#pragma once

#include <cstddef>

struct CTraceScale {
  double dSamplePeriod;  // seconds
  double dFirst;         // seconds from the left edge to sample 0
  double dXScale;        // seconds per division (ten across)
  int W;                 // the screen's width
  int x0, y0;            // the X shift and the zero level's row
  double dPixelsPerUnit;
};

// Columns and rows of samples i0 .. i0 + n - 1 (p[0] is sample i0).
void TracePixels(const CTraceScale& s, const double* p, size_t i0, size_t n, int* pX, int* pY);

// The column of sample i and the row of value v, one at a time.
int TraceColumn(const CTraceScale& s, size_t i);
int TraceRow(const CTraceScale& s, double v);
// Columns never fall from one sample to the next (positive period, scale
// and width, finite first time): then the first index from i on (below n)
// whose column is not x, or n. Found by halving, for traces of hundreds of
// samples to a column.
bool ColumnsRise(const CTraceScale& s);
size_t TraceRunEnd(const CTraceScale& s, size_t i, size_t n, int x);
// The lowest and highest row of n values (n > 0): a row only falls or only
// rises with the value, so those of the smallest and largest value, and
// the zero level's for values that are not numbers.
void TraceRowRange(const CTraceScale& s, const double* p, size_t n, int& yMin, int& yMax);
