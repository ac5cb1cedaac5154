// When a sound input took its samples, from when their bytes reached us. A
// sound server hands captured bytes over in bursts on a beat of its own, so
// the arrival of a buffer's last byte is late by a varying amount; a rate
// measured from such arrivals scatters, and its mean reads high. The bytes
// that arrive least late show the capture clock: over the last kWindowSeconds
// the smallest (arrival time - position / nominal rate) is the offset of that
// clock, and a position's time is position / nominal rate + that offset. The
// offset follows a card whose clock runs off the nominal rate, so the times
// keep its true rate. A step of the offset faster than any card's clock
// drifts (the first bytes of a stream waited longer, the server changed its
// hand-over) is a change of the lateness, not of the clock: it is absorbed,
// so that no buffer's duration takes it.
#pragma once

#include <cstdint>
#include <deque>

class CCaptureClock {
 public:
  static constexpr double kWindowSeconds = 10.0;
  // Fastest drift of a capture clock followed (seconds per second), and the
  // scatter of the least late hand-overs.
  static constexpr double kMaxDrift = 0.005;
  static constexpr double kScatterSeconds = 0.0005;

  // Forgets every arrival; times are read from the host's clock from now on.
  void Restart();
  // The stream's bytes up to nBytes (counted from its start) are here now.
  void Arrived(int64_t nBytes, uint32_t nBytesPerSec);
  // The same at clock reading nTicks, with nFrequency ticks per second.
  void ArrivedAt(int64_t nTicks, int64_t nFrequency, int64_t nBytes, uint32_t nBytesPerSec);
  // The clock reading (in its ticks) when the byte before position nBytes was
  // taken; 0 before any bytes arrived.
  int64_t TimeOf(int64_t nBytes, uint32_t nBytesPerSec) const;

 private:
  struct SArrival {
    double dSeconds;  // since m_nBase
    double dOffset;   // arrival less position
  };
  std::deque<SArrival> m_lowest;  // rising offsets: the window's minimum first
  double m_dRaw = 0.0;         // the window's minimum at the last arrival
  double m_dRawSeconds = 0.0;  // and when it was taken
  double m_dAbsorbed = 0.0;    // steps of the lateness taken out of the offset
  int64_t m_nBase = 0;
  int64_t m_nFrequency = 0;
  bool m_bAny = false;
};
