// Detector of the automatic picture transmission tones: black/white
// alternation of the brightness at 300 Hz or 675 Hz (start, IOC 576 or 288)
// and 450 Hz (stop). The brightness is cut into windows of 50 ms; a window
// holds a tone when that frequency carries most of its variance and swings
// far enough. A tone is found once it has held for 0.8 s (a miss or two
// allowed) and lost after three windows without it.
#pragma once

#include <cstdint>
#include <vector>

class CAptDetector {
 public:
  static constexpr int kTones = 3;
  static constexpr double kToneHz[kTones] = {300.0, 450.0, 675.0};

  struct CEvent {
    bool bFound;       // true: a tone was found; false: the tone found ended
    double dToneHz;
    int64_t nSample;   // found: where the tone began; lost: where it ended
    double dMean;      // found: mean brightness while it held (0.5 without offset)
  };

  void Configure(double dRate);
  void Reset();
  // Feeds brightness samples whose first is sample nFirst of the stream;
  // appends what happened to events.
  void Process(const double* p, int32_t n, int64_t nFirst, std::vector<CEvent>& events);

  // The tone found and not yet lost, or 0.
  double GetActiveTone() const { return m_nActive >= 0 ? kToneHz[m_nActive] : 0.0; }
  // Samples from a tone's beginning until it is found.
  int64_t GetLatency() const { return static_cast<int64_t>(kFindWindows + 3) * m_nWindow; }
  int32_t GetWindow() const { return m_nWindow; }
  // Where a tone that may yet be found began, or -1: what follows it may
  // turn out to be tone.
  int64_t GetPendingStart() const { return m_nCandidate >= 0 && m_nActive < 0 ? m_nRunStart : -1; }

  // The tone a window of n brightness samples holds (index into kToneHz),
  // or -1. Its mean goes to dMean.
  int WindowTone(const double* p, int32_t n, double& dMean) const;

 private:
  static constexpr int kFindWindows = 16;
  void EndWindow(int64_t nEnd, std::vector<CEvent>& events);

  double m_dRate = 11025.0;
  int32_t m_nWindow = 551;
  std::vector<double> m_cos[kTones], m_sin[kTones];
  std::vector<double> m_win;
  int m_nCandidate = -1;     // tone of the current run of windows
  int32_t m_nHits = 0, m_nMisses = 0, m_nRunWindows = 0;
  int64_t m_nRunStart = 0, m_nLastHitEnd = 0;
  double m_dRunSum = 0.0;
  int m_nActive = -1;
};
