// Line sync pulses in the demodulated stream: a matched filter (the mean
// sync likeness over the pulse's length) searched around where a sync is
// expected, and a free-running finder of every pulse for when no line
// timing is known yet.
#pragma once

#include <cstdint>
#include <vector>

#include "kernels/sstv/SSTVStream.h"

namespace sstv {

struct SSyncMatch {
  double dPos = 0.0;       // start of the pulse, samples
  double dStrength = 0.0;  // 0 .. 1, the sync likeness over the pulse
};

// The best-matching pulse of dLen samples starting within dPredicted +- dWindow;
// dEdge (samples) is the stretch after it that must not be sync-like,
// beginning dGap after its end (the likeness is smoothed over 2 dGap).
// Strength: the sync likeness over the pulse less that after it.
SSyncMatch FindSync(const CStream& s, double dPredicted, double dWindow, double dLen, double dEdge, double dGap);

struct SPulse {
  double dStart = 0.0, dLen = 0.0;  // samples
  double dHz = 0.0;                 // mean frequency over its middle
};

class CPulseFinder {
 public:
  explicit CPulseFinder(double dRate) : m_dRate(dRate) {}
  // Looks at the stream up to its end; pulses of 3 .. 30 ms join Pulses().
  void Process(const CStream& s);
  // Starts over at stream sample n, forgetting the pulses.
  void Restart(int64_t n);
  std::vector<SPulse>& Pulses() { return m_pulses; }

 private:
  double m_dRate;
  int64_t m_nNext = 0;
  bool m_bIn = false;
  double m_dRise = 0.0;
  std::vector<SPulse> m_pulses;
};

}  // namespace sstv
