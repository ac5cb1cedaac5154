// Radio-facsimile (WEFAX) timing as data: the line rates a receiver accepts,
// the indices of cooperation with their pixels per line and start tones, and
// the stop tone. Adding a rate or an index is a row here.
#pragma once

#include <cstdint>

struct CFaxIoc {
  int32_t nIoc;          // index of cooperation
  int32_t nPixels;       // pixels per line, IOC x pi rounded
  double dStartToneHz;   // black/white alternation of the start tone
};

inline constexpr CFaxIoc kFaxIocs[] = {
    {576, 1810, 300.0},
    {288, 905, 675.0},
};
inline constexpr int32_t kFaxLinesPerMinute[] = {60, 90, 100, 120, 240};
inline constexpr double kFaxStopToneHz = 450.0;
// The phasing pulse, as a share of the line: half of it ends one phasing
// line, half begins the next.
inline constexpr double kFaxPhasingPulse = 0.05;

// The row of an index of cooperation, or null for one we do not know.
inline const CFaxIoc* FindFaxIoc(int32_t nIoc) {
  for (const CFaxIoc& c : kFaxIocs)
    if (c.nIoc == nIoc) return &c;
  return nullptr;
}

// The row whose start tone is dHz, or null.
inline const CFaxIoc* FindFaxIocByTone(double dHz) {
  for (const CFaxIoc& c : kFaxIocs)
    if (c.dStartToneHz == dHz) return &c;
  return nullptr;
}

inline bool IsFaxLinesPerMinute(int32_t n) {
  for (int32_t v : kFaxLinesPerMinute)
    if (v == n) return true;
  return false;
}
