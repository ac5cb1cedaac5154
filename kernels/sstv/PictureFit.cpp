/*
 * Scales a picture to fit inside a given size by averaging areas. One scale serves both
 * directions, and each target pixel is mapped back to a span of source columns and rows whose
 * overlaps serve as weights. Pixels outside the centred rectangle are left as the new picture was
 * constructed.
 */
#include "kernels/sstv/PictureFit.h"

#include <algorithm>
#include <cmath>

namespace sstv {

SPicture FitPicture(const SPicture& src, int32_t nWidth, int32_t nHeight) {
  SPicture out(nWidth, nHeight);
  if (src.nWidth <= 0 || src.nHeight <= 0 || nWidth <= 0 || nHeight <= 0) return out;
  if (src.nWidth == nWidth && src.nHeight == nHeight) return src;
  // The smaller ratio wins: 640 x 480 into 320 x 256 gives 0.5 rather than 0.533, so a 320 x 240
  // picture with y0 = 8.
  const double dScale = std::min(static_cast<double>(nWidth) / src.nWidth, static_cast<double>(nHeight) / src.nHeight);
  // The clamp keeps at least one pixel when a very thin source rounds to zero.
  const int32_t w = std::clamp(static_cast<int32_t>(std::lround(src.nWidth * dScale)), 1, nWidth);
  const int32_t h = std::clamp(static_cast<int32_t>(std::lround(src.nHeight * dScale)), 1, nHeight);
  const int32_t x0 = (nWidth - w) / 2, y0 = (nHeight - h) / 2;
  // Source span [a, b) of destination index i out of n over a source of m.
  auto Span = [](int32_t i, int32_t n, int32_t m, double& a, double& b) {
    a = static_cast<double>(i) * m / n;
    b = static_cast<double>(i + 1) * m / n;
  };
  for (int32_t y = 0; y < h; ++y) {
    double ya, yb;
    Span(y, h, src.nHeight, ya, yb);
    for (int32_t x = 0; x < w; ++x) {
      double xa, xb;
      Span(x, w, src.nWidth, xa, xb);
      double sum[3] = {0, 0, 0}, dArea = 0.0;
      for (int32_t sy = static_cast<int32_t>(ya); sy < yb && sy < src.nHeight; ++sy) {
        // The part of row sy inside the span: for 3 rows onto 2, target row 0 spans [0, 1.5) and
        // weighs rows 0 and 1 by 1 and 0.5.
        const double fy = std::min<double>(sy + 1, yb) - std::max<double>(sy, ya);
        for (int32_t sx = static_cast<int32_t>(xa); sx < xb && sx < src.nWidth; ++sx) {
          const double f = fy * (std::min<double>(sx + 1, xb) - std::max<double>(sx, xa));
          const uint8_t* p = src.At(sx, sy);
          for (int c = 0; c < 3; ++c) sum[c] += f * p[c];
          dArea += f;
        }
      }
      uint8_t* q = out.At(x0 + x, y0 + y);
      for (int c = 0; c < 3; ++c) q[c] = static_cast<uint8_t>(std::lround(dArea > 0 ? sum[c] / dArea : 0.0));
    }
  }
  return out;
}

}  // namespace sstv
