// Test pictures and signals for the SSTV kernel tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "dsp/sstv/SSTVEncoder.h"
#include "dsp/sstv/SSTVModes.h"

namespace sstvtest {

// Smooth colour gradients with a few sharp bars: every channel spans its
// range, and edges show misplacement.
inline sstv::SPicture TestPicture(int32_t w, int32_t h) {
  sstv::SPicture p(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* q = p.At(x, y);
      const double u = static_cast<double>(x) / w, v = static_cast<double>(y) / h;
      q[0] = static_cast<uint8_t>(255 * u);
      q[1] = static_cast<uint8_t>(255 * v);
      q[2] = static_cast<uint8_t>(127.5 + 127.5 * std::sin(2 * M_PI * (u + v)));
      if ((x / (w / 8)) % 2 == 0 && y % 64 < 8) q[0] = q[1] = q[2] = 255;
    }
  return p;
}

inline std::vector<double> Silence(double dRate, double dMs) {
  return std::vector<double>(static_cast<size_t>(dRate * dMs / 1000.0), 0.0);
}

inline void Append(std::vector<double>& a, const std::vector<double>& b) { a.insert(a.end(), b.begin(), b.end()); }

}  // namespace sstvtest
