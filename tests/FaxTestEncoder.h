// A radio-facsimile transmitter for the tests: start tone, phasing lines, a
// chart and the stop tone, sent as the FM subcarrier a receiver hears
// (1900 Hz +- 400 Hz, black low), at any line rate and index of cooperation.
// Phasing lines are sent as stations send them: 2.5 % white, 95 % black,
// 2.5 % white, so that the white pulse straddles the line boundary and a
// line starts at its centre (or inverted: a black pulse on white).
#pragma once

#include <cmath>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace faxtest {

struct CChart {
  int nWidth = 0, nHeight = 0;
  std::vector<uint8_t> pixels;  // top row first
  uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * nWidth + x]; }
};

// White from the left edge (the line before ends black, so the edge at
// column 0 is sharp), then grey ramps that join without steps: white down to
// black, a rise and fall to a grey that changes from line to line, a black
// margin. The subcarrier's bandwidth blurs a step over a few pixels; the
// chart keeps one, where the alignment is measured.
inline CChart TestChart(int nWidth, int nHeight) {
  CChart c;
  c.nWidth = nWidth;
  c.nHeight = nHeight;
  c.pixels.resize(static_cast<size_t>(nWidth) * nHeight);
  const int x1 = nWidth / 8, x2 = nWidth / 2, x3 = nWidth * 7 / 8;
  for (int y = 0; y < nHeight; ++y) {
    const double dTop = 60.0 + (y * 7) % 190;
    for (int x = 0; x < nWidth; ++x) {
      double g;
      if (x < x1) g = 255.0;
      else if (x < x2) g = 255.0 * (x2 - x) / (x2 - x1);
      else if (x < x3) g = dTop * (1.0 - std::fabs(2.0 * (x - x2) / (x3 - x2) - 1.0));
      else g = 0.0;
      c.pixels[static_cast<size_t>(y) * nWidth + x] = static_cast<uint8_t>(g + 0.5);
    }
  }
  return c;
}

// A weather chart's kind of picture: white paper, black lines two pixels
// wide (vertical, horizontal and curved like isobars) and rows of text-like
// glyphs drawn with strokes two pixels wide; a black margin on the right, so
// that the edge at column 0 is sharp.
inline CChart LineChart(int nWidth, int nHeight) {
  CChart c;
  c.nWidth = nWidth;
  c.nHeight = nHeight;
  c.pixels.assign(static_cast<size_t>(nWidth) * nHeight, 255);
  auto black = [&](int x, int y) {
    if (x >= 0 && x < nWidth && y >= 0 && y < nHeight) c.pixels[static_cast<size_t>(y) * nWidth + x] = 0;
  };
  const int nMargin = nWidth / 32;
  for (int y = 0; y < nHeight; ++y)
    for (int x = nWidth - nMargin; x < nWidth; ++x) black(x, y);
  // Vertical lines, a grid of horizontal ones, and curves.
  for (int x = nWidth / 10; x < nWidth - nMargin - 2; x += nWidth / 9)
    for (int y = 0; y < nHeight; ++y) black(x, y), black(x + 1, y);
  for (int y = 3; y < nHeight; y += 12)
    for (int x = 0; x < nWidth - nMargin; ++x) black(x, y), black(x, y + 1);
  for (int k = 0; k < 3; ++k) {
    for (int y = 0; y < nHeight; ++y) {
      const int x = static_cast<int>(nWidth * (0.3 + 0.2 * k) + nWidth * 0.05 * std::sin(y * 0.07 + k));
      black(x, y), black(x + 1, y);
    }
  }
  // Text: glyphs of 3 x 5 cells, each cell 2 x 2 pixels, from a fixed pattern.
  uint32_t nBits = 0x2A5F3u;
  for (int y0 = 6; y0 + 10 < nHeight; y0 += 24) {
    for (int x0 = nWidth / 7; x0 + 8 < nWidth / 7 + nWidth / 3; x0 += 10) {
      nBits = nBits * 1103515245u + 12345u;
      for (int cy = 0; cy < 5; ++cy)
        for (int cx = 0; cx < 3; ++cx)
          if ((nBits >> (cy * 3 + cx + 8)) & 1u)
            for (int d = 0; d < 4; ++d) black(x0 + 2 * cx + d % 2, y0 + 2 * cy + d / 2);
    }
  }
  return c;
}

struct CTransmission {
  double dRate = 11025.0;
  int nLinesPerMinute = 240;
  double dStartToneHz = 675.0;  // 300 for IOC 576
  double dStartSeconds = 3.0;
  int nPhasingLines = 10;
  double dStopSeconds = 3.0;
  double dLeadSeconds = 0.5;  // black before the start tone
  double dTailSeconds = 0.5;  // black after the stop tone
  double dCentreHz = 1900.0, dShiftHz = 800.0;
  double dAmplitude = 0.5;
  bool bStartTone = true, bStopTone = true;
  bool bInvertedPhasing = false;  // a black pulse on white
  bool bBrightness = false;  // the brightness itself instead of the subcarrier
};

struct CSent {
  std::vector<double> samples;
  double dChartStart = 0.0;  // sample time at which chart line 0 begins
  double dLineSamples = 0.0;
};

// Brightness of a black/white alternation at dHz, t seconds into it.
inline double Alternation(double t, double dHz) { return std::fmod(t * dHz * 2.0, 2.0) < 1.0 ? 1.0 : 0.0; }

inline CSent Transmit(const CTransmission& tx, const CChart& chart) {
  CSent s;
  const double T = 60.0 / tx.nLinesPerMinute;
  s.dLineSamples = T * tx.dRate;
  const double tStart = tx.dLeadSeconds;
  const double tPhasing = tStart + (tx.bStartTone ? tx.dStartSeconds : 0.0);
  const double tChart = tPhasing + tx.nPhasingLines * T;
  const double tStop = tChart + chart.nHeight * T;
  const double tTail = tStop + (tx.bStopTone ? tx.dStopSeconds : 0.0);
  const double tEnd = tTail + tx.dTailSeconds;
  s.dChartStart = tChart * tx.dRate;
  const size_t n = static_cast<size_t>(tEnd * tx.dRate);
  s.samples.resize(n);
  auto brightness = [&](double t) {
    if (t >= tStart && t < tPhasing) return Alternation(t - tStart, tx.dStartToneHz);
    if (t >= tPhasing && t < tChart) {
      const double f = std::fmod(t - tPhasing, T) / T;
      const bool bPulse = f < 0.025 || f >= 0.975;
      return bPulse != tx.bInvertedPhasing ? 1.0 : 0.0;
    }
    if (t >= tChart && t < tStop) {
      const double dLines = (t - tChart) / T;
      int y = static_cast<int>(dLines);
      int x = static_cast<int>((dLines - y) * chart.nWidth);
      if (y >= chart.nHeight) y = chart.nHeight - 1;
      if (x >= chart.nWidth) x = chart.nWidth - 1;
      return chart.At(x, y) / 255.0;
    }
    if (t >= tStop && t < tTail) return Alternation(t - tStop, 450.0);
    return 0.0;
  };
  double dPhase = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / tx.dRate;
    // The mean brightness over the sample's share of time, so that an edge
    // falls between samples where it was sent instead of on the next one.
    double b = 0.0;
    for (int k = 0; k < 4; ++k) b += brightness(t + (k - 1.5) / 4.0 / tx.dRate);
    b /= 4.0;
    if (tx.bBrightness) {
      s.samples[i] = b;
      continue;
    }
    const double f = tx.dCentreHz - tx.dShiftHz / 2.0 + b * tx.dShiftHz;
    s.samples[i] = tx.dAmplitude * std::sin(dPhase);
    dPhase += 6.283185307179586 * f / tx.dRate;
    if (dPhase > 6.283185307179586) dPhase -= 6.283185307179586;
  }
  return s;
}

// The samples of a transmission from dSeconds in (a listener tuning in late).
inline std::vector<double> From(const std::vector<double>& x, double dSeconds, double dRate) {
  const size_t n = std::min(x.size(), static_cast<size_t>(dSeconds * dRate));
  return std::vector<double>(x.begin() + static_cast<std::ptrdiff_t>(n), x.end());
}

// The position of the black-to-white edge nearest column 0 in a received
// row, in pixels (0 where it was sent; negative: to the left, wrapped).
inline double LeftEdge(const uint8_t* row, int nWidth) {
  double dBest = 1e9;
  for (int d = -nWidth / 16; d < nWidth / 16; ++d) {
    const int i0 = (d - 1 + nWidth) % nWidth, i1 = (d + nWidth) % nWidth;
    const double a = row[i0], b = row[i1];
    if (a < 127.5 && b >= 127.5) {
      // Pixel i covers [i, i + 1); its value stands at its middle.
      const double x = d - 0.5 + (127.5 - a) / (b - a);
      if (std::fabs(x) < std::fabs(dBest)) dBest = x;
    }
  }
  return dBest;
}

}  // namespace faxtest
