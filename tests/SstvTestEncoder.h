// A small Scottie encoder for the tests: a test card of colour blocks sent
// as the frequency signal the SSTV converter expects, written as an 11025 Hz
// 16-bit mono WAVE file.
#pragma once

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "framework/Types.h"
#include "tests/modules/audio/AudioTestSupport.h"

struct CPicture {
  int nWidth = 0, nHeight = 0;
  std::vector<RGBQUAD> pixels;  // top row first
  RGBQUAD& At(int x, int y) { return pixels[static_cast<size_t>(y * nWidth + x)]; }
};

// Blocks of 20 x 6 pixels in colours of the palette's colour cube (levels 0,
// 42, 85, 127, 170, 212), so that the viewer's palette shows them unchanged.
inline CPicture TestCard(int nLines) {
  static const uint8_t kLevels[6] = {0, 42, 85, 127, 170, 212};
  CPicture p;
  p.nWidth = 340;
  p.nHeight = nLines;
  p.pixels.resize(static_cast<size_t>(340 * nLines));
  for (int y = 0; y < nLines; ++y)
    for (int x = 0; x < 340; ++x) {
      int bx = x / 20, by = y / 6;
      p.At(x, y) = {kLevels[(bx + 2 * by) % 6], kLevels[(bx * 5 + by) % 6], kLevels[(bx / 3 + by * 4) % 6], 0};
    }
  return p;
}

// Scottie 1 as the converter times it: each line of 430 ms starts with a
// line-sync tone of 1200 Hz; then the red, green and blue scans of 340 pixels
// follow without gaps, pixel j of the line (0 .. 1019) sounding during the
// pixel time that ends porch + j pixel times after the line start (the
// converter takes each pixel as the mean of the pixel time before that
// instant). A brightness v is sent as 1500 + (v + 0.5) / 0.31875 Hz, the
// middle of the converter's step for v.
//
// The FM detector reports the sync tone only once most of a period of it has
// passed, and a pixel tone sooner, so the converter's line start falls about
// 0.5 ms (a pixel and a bit) after the sync begins, relative to the pixels.
// The sync leads the pixel timing by that much, as a transmitter tuned to
// this receiver would send it.
struct CModeTiming {
  int32_t nMode;
  double dPorch, dPixel, dLine;  // ms
};
constexpr CModeTiming kScottie1 = {1, 5.0, 0.41666666666666663, 430.0};
constexpr CModeTiming kScottie2 = {2, 10.0, 0.26245098039215686, 277.7};

inline std::vector<int16_t> EncodeScottie(CPicture& pic, const CModeTiming& m) {
  const double fs = 11025.0, dPorch = m.dPorch, dPixel = m.dPixel, dLine = m.dLine, dSyncLead = 0.5;
  std::vector<double> freq;  // Hz per sample
  auto Tone = [&](double dHz, double dUntilMs) {
    while (freq.size() < static_cast<size_t>(dUntilMs * fs / 1000.0)) freq.push_back(dHz);
  };
  double t0 = 60.0;  // a lead-in of high tone
  Tone(1900.0, t0);
  for (int y = 0; y < pic.nHeight; ++y) {
    double o = t0 + y * dLine;
    Tone(1200.0, o + dSyncLead + dPorch - dPixel);
    o += dSyncLead;
    for (int j = 0; j < 1020; ++j) {
      const RGBQUAD& q = pic.At(j % 340, y);
      int v = j < 340 ? q.rgbRed : j < 680 ? q.rgbGreen : q.rgbBlue;
      Tone(1500.0 + (v + 0.5) / 0.31875, o + dPorch + j * dPixel);
    }
    Tone(1500.0, o - dSyncLead + dLine);
  }
  Tone(1500.0, t0 + pic.nHeight * dLine + 40.0);  // completes the last line, starts no other
  std::vector<int16_t> pcm;
  double dPhase = 0.0;
  for (double f : freq) {
    dPhase += 6.28318530718 * f / fs;
    pcm.push_back(static_cast<int16_t>(std::lround(0.8 * 32767.0 * std::sin(dPhase))));
  }
  return pcm;
}

// A mono 16-bit WAVE file at 11025 samples per second.
inline void WriteWave(const std::string& strPath, const std::vector<int16_t>& pcm) {
  audiotest::WriteFile(strPath, audiotest::MakeWave(11025, 16, 1, audiotest::Pcm16(pcm)));
}
