#include <gtest/gtest.h>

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
