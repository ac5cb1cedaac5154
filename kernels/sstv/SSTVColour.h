// Pixel values and tones: brightness 0..255 maps linearly on 1500..2300 Hz;
// the YUV modes carry ITU-R BT.601 luminance and colour differences (studio
// range, Y 16..235, R-Y and B-Y 16..240 around 128).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "kernels/sstv/SSTVModes.h"

namespace sstv {

inline double HzOfValue(double v) { return kBlackHz + v * (kWhiteHz - kBlackHz) / 255.0; }
inline double ValueOfHz(double hz) { return (hz - kBlackHz) * 255.0 / (kWhiteHz - kBlackHz); }

inline uint8_t ClampByte(double v) {
  if (!(v > 0.0)) return 0;  // also NaN
  if (v >= 255.0) return 255;
  // std::lround without the call: the fraction of a positive double below
  // 255 is exact, and a half rounds up.
  const int32_t n = static_cast<int32_t>(v);
  return static_cast<uint8_t>(n + (v - n >= 0.5 ? 1 : 0));
}

struct SYuv {
  double y, ry, by;  // Y, R-Y (Cr), B-Y (Cb) in 0..255 code values
};

inline SYuv YuvOfRgb(double r, double g, double b) {
  return {16.0 + (65.481 * r + 128.553 * g + 24.966 * b) / 255.0,
          128.0 + (112.0 * r - 93.786 * g - 18.214 * b) / 255.0,
          128.0 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255.0};
}

struct SRgb {
  uint8_t r, g, b;
};

inline SRgb RgbOfYuv(double y, double ry, double by) {
  const double yy = 1.164383 * (y - 16.0), cr = ry - 128.0, cb = by - 128.0;
  return {ClampByte(yy + 1.596027 * cr), ClampByte(yy - 0.812968 * cr - 0.391762 * cb), ClampByte(yy + 2.017232 * cb)};
}

}  // namespace sstv
