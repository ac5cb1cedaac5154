// Test pictures and signals for the SSTV kernel tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "kernels/sstv/SSTVEncoder.h"
#include "kernels/sstv/SSTVModes.h"

namespace sstvtest {

// Colour gradients and white bars with edges a few pixels soft (as a camera
// picture has them; a 3 kHz channel cannot carry sharper ones in the fast
// modes): every channel spans its range, and the bars show misplacement.
inline sstv::SPicture TestPicture(int32_t w, int32_t h) {
  sstv::SPicture p(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* q = p.At(x, y);
      const double u = static_cast<double>(x) / w, v = static_cast<double>(y) / h;
      q[0] = static_cast<uint8_t>(255 * u);
      q[1] = static_cast<uint8_t>(255 * v);
      q[2] = static_cast<uint8_t>(127.5 + 127.5 * std::sin(2 * M_PI * (u + v)));
      if (y % 64 < 8) {
        // Bars of w/16 pixels with ramps of w/80 pixels on both sides.
        const double dPos = std::fmod(static_cast<double>(x), w / 8.0), dRamp = w / 80.0, dBar = w / 16.0;
        double a = std::min(std::clamp(dPos / dRamp, 0.0, 1.0), std::clamp((dBar + dRamp - dPos) / dRamp, 0.0, 1.0));
        for (int c = 0; c < 3; ++c) q[c] = static_cast<uint8_t>(q[c] + a * (255 - q[c]));
      }
    }
  return p;
}

inline std::vector<double> Silence(double dRate, double dMs) {
  return std::vector<double>(static_cast<size_t>(dRate * dMs / 1000.0), 0.0);
}

inline void Append(std::vector<double>& a, const std::vector<double>& b) { a.insert(a.end(), b.begin(), b.end()); }

}  // namespace sstvtest
