#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "display/ScreenWnd.h"
#include "modules/dsp/TracePixels.h"

namespace {

// Every lane and the tail against the scalar expressions the scopes drew
// with, on values that saturate, are not numbers or are exactly on a pixel.
TEST(TracePixels, BitForBitTheScalarPixels) {
  const double kInf = std::numeric_limits<double>::infinity();
  std::vector<double> v = {0.0, -0.0, 0.5, -0.5, 1e300, -1e300, kInf, -kInf, NAN, 3.0 / 28.75, -8.0 / 28.75, 1e-300};
  for (int i = 0; i < 300; ++i) v.push_back(std::sin(i * 0.37) * (i % 7 == 0 ? 40.0 : 0.9) + (i % 11 == 0 ? 1e9 : 0.0));
  const CTraceScale kScales[] = {
      {1.0 / 11025, 0.0, 0.001, 307, 0, 115, -28.75},
      {1.0 / 11025, 0.0049, 1.0, 614, -61, 460, -57.5},
      {1.0 / 11025, -0.3, 0.02, 400, 120, 0, 1e6},
      {1.0 / 11025, 1e-3, 1e-6, 10, 5, 5, -1.0},  // columns far beyond the right edge
      {1.0 / 11025, 0.0, 0.0, 307, 0, 100, -28.75},  // a scale of 0: not numbers and infinities
  };
  for (const CTraceScale& s : kScales)
    for (size_t i0 : {size_t{0}, size_t{1}, size_t{110249}})
      for (size_t n : {v.size(), size_t{1}, size_t{2}, size_t{3}}) {
        std::vector<int> xs(n), ys(n);
        TracePixels(s, v.data(), i0, n, xs.data(), ys.data());
        for (size_t j = 0; j < n; ++j) {
          const int x = s.x0 + TruncPixel((static_cast<double>(i0 + j) * s.dSamplePeriod + s.dFirst) / s.dXScale * s.W * 0.1);
          const int y = s.y0 + TruncPixel(v[j] * s.dPixelsPerUnit);
          ASSERT_EQ(xs[j], x) << "sample " << i0 + j << " W " << s.W;
          ASSERT_EQ(ys[j], y) << "value " << v[j] << " k " << s.dPixelsPerUnit;
        }
      }
}

}  // namespace

namespace {

// Runs of one column and their rows, against the samples one by one: on
// time bases of hundreds of samples a column, with noise, clipping and
// samples that are not numbers.
TEST(TracePixels, RunsAndRowRangesAreThoseOfEverySample) {
  std::vector<double> v(40000);
  uint32_t nSeed = 7;
  for (size_t i = 0; i < v.size(); ++i) {
    nSeed = nSeed * 1664525u + 1013904223u;
    v[i] = 0.6 * std::sin(static_cast<double>(i) * 0.011) + ((nSeed >> 8) / 16777216.0 - 0.5) * (i % 5000 < 2500 ? 0.1 : 30.0);
    if (i % 4999 == 17) v[i] = NAN;
  }
  const CTraceScale kScales[] = {
      {1.0 / 11025, 0.4, 1.0, 307, 0, 115, -28.75},
      {1.0 / 11025, -0.01, 0.2, 614, -61, 230, -57.5},
      {1.0 / 11025, 0.0, 0.02, 101, 40, 50, -1e7},
  };
  for (const CTraceScale& s : kScales) {
    ASSERT_TRUE(ColumnsRise(s));
    std::vector<int> xs(v.size()), ys(v.size());
    TracePixels(s, v.data(), 0, v.size(), xs.data(), ys.data());
    size_t nRuns = 0;
    for (size_t i = 0; i < v.size(); ++nRuns) {
      const size_t e = TraceRunEnd(s, i, v.size(), xs[i]);
      ASSERT_GT(e, i);
      for (size_t j = i; j < e; ++j) ASSERT_EQ(xs[j], xs[i]) << j;
      if (e < v.size()) {
        ASSERT_NE(xs[e], xs[i]) << e;
      }
      // Every stretch of the run, not only the whole of it.
      for (size_t a : {i, i + (e - i) / 3}) {
        int yMin = 0, yMax = 0;
        TraceRowRange(s, v.data() + a, e - a, yMin, yMax);
        EXPECT_EQ(yMin, *std::min_element(ys.begin() + static_cast<std::ptrdiff_t>(a), ys.begin() + static_cast<std::ptrdiff_t>(e)));
        EXPECT_EQ(yMax, *std::max_element(ys.begin() + static_cast<std::ptrdiff_t>(a), ys.begin() + static_cast<std::ptrdiff_t>(e)));
      }
      i = e;
    }
    EXPECT_GT(nRuns, 5u);
    // A run from the middle of a column, and one that reaches the end.
    EXPECT_EQ(TraceRunEnd(s, 5, 5, xs[4]), 5u);
    EXPECT_EQ(TraceRunEnd(s, v.size() - 3, v.size(), xs[v.size() - 1]), v.size());
    EXPECT_EQ(TraceColumn(s, 1234), xs[1234]);
    EXPECT_EQ(TraceRow(s, v[1234]), ys[1234]);
  }
  // Rows of values that are all not numbers: the zero level's.
  const std::vector<double> nan(3, NAN);
  int yMin = 0, yMax = 0;
  TraceRowRange(kScales[0], nan.data(), nan.size(), yMin, yMax);
  EXPECT_EQ(yMin, 115);
  EXPECT_EQ(yMax, 115);
  EXPECT_FALSE(ColumnsRise(CTraceScale{1.0 / 11025, NAN, 1.0, 307, 0, 0, 1.0}));
  EXPECT_FALSE(ColumnsRise(CTraceScale{1.0 / 11025, 0.0, 0.0, 307, 0, 0, 1.0}));
}

}  // namespace
