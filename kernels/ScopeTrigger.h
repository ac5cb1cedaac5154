// The acquisition of a triggered oscilloscope: watches a stream of samples
// for the level being crossed on the chosen slope and gathers one screen's
// worth of samples around each such instant (a sweep), across as many
// records as the time base needs. No records and no panel in here.
#pragma once

#include <cstdint>
#include <vector>

// Trigger modes and slopes, as documents store them.
enum : int32_t {
  kTrigAuto = 0,    // triggered sweeps, or free-running ones when no trigger comes
  kTrigNormal = 1,  // triggered sweeps only
  kTrigSingle = 2,  // one triggered sweep, then hold until re-armed
};
enum : int32_t {
  kSlopeRising = 0,
  kSlopeFalling = 1,
};

// Samples around a trigger instant.
struct CSweep {
  std::vector<double> samples;
  // Where the trigger instant lies, in sample periods after samples[0]
  // (between two samples when the level falls between them).
  double dTrigger = 0.0;
  bool bTriggered = false;  // false: a free-running sweep of auto mode
  // Tells one sweep from the next: samples are only ever appended to a
  // sweep of the same serial, so what was worked out of them can be kept.
  uint64_t nSerial = 0;
};

// The first j below n where the signal crosses dLevel on the slope:
// rising, p[j - 1] < dLevel <= p[j]; falling, p[j - 1] > dLevel >= p[j];
// p[-1] is dPrev. n when there is none. Not-a-number crosses nothing.
int64_t FindCrossing(const double* p, int64_t n, double dPrev, double dLevel, int32_t nSlope);

class CScopeTrigger {
 public:
  // Samples to the free-running sweep of auto mode, at least: 100 ms.
  static constexpr int64_t kMinAutoWait = 1103;

  // dPre and dPost: sample periods the screen shows before and after the
  // trigger instant (0 or more). The level in the samples' units. Any
  // capture under way is dropped and the trigger re-armed, except that a
  // held single sweep stays held while the mode stays single. The samples
  // seen so far are kept for the pre-trigger part.
  void Setup(double dPre, double dPost, int32_t nMode, double dLevel, int32_t nSlope);
  // Forgets every sample seen (a new run) and arms.
  void Reset();
  // Single mode: look for the next trigger.
  void Arm();

  // Takes samples until a sweep is complete or all n are taken; returns how
  // many it took. A complete sweep waits for TakeSweep before more are taken.
  int64_t Feed(const double* p, int64_t n);
  bool SweepDone() const { return m_eState == EState::Done; }
  // Swaps the complete sweep into out and re-arms (or holds, in single mode).
  void TakeSweep(CSweep& out);

  bool IsCapturing() const { return m_eState == EState::Capturing; }
  bool IsHeld() const { return m_eState == EState::Held; }
  bool IsArmed() const { return m_eState == EState::Armed; }
  // The sweep being gathered (while capturing).
  const CSweep& Partial() const { return m_sweep; }
  int64_t GetSampleCount() const { return m_nTotal; }

 private:
  enum class EState { Armed, Capturing, Done, Held };

  bool Crosses(double dPrev, double d) const;
  void StartCapture(double dTau, bool bTriggered);
  void Remember(const double* p, int64_t n);
  void ResizeHistory(int64_t nCapacity);

  double m_dPre = 0.0;
  double m_dPost = 0.0;
  int32_t m_nMode = kTrigAuto;
  double m_dLevel = 0.0;
  int32_t m_nSlope = kSlopeRising;
  int64_t m_nAutoWait = kMinAutoWait;
  uint64_t m_nSerials = 0;

  EState m_eState = EState::Armed;
  int64_t m_nTotal = 0;       // samples seen; the next one has this index
  int64_t m_nSearchFrom = 0;  // first index a trigger may fall on
  int64_t m_nWaited = 0;      // samples since arming, for auto mode
  int64_t m_nEnd = 0;         // last index the sweep takes
  int64_t m_nHistoryFrom = 0; // first index the history still holds
  double m_dPrev = 0.0;
  CSweep m_sweep;
  // The latest samples, for the part before the trigger: index i at i % size.
  std::vector<double> m_history;
};
