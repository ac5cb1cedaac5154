// What the display benchmarks share: a quiet headless host with the palette
// built, and a chain that starts with a signal generator.
#pragma once

#include <benchmark/benchmark.h>

#include "controls/RegisterControls.h"
#include "engine/ActionList.h"
#include "framework/AppPalette.h"
#include "framework/HeadlessHost.h"
#include "modules/audio/ActionSigGen.h"

namespace benchsupport {

inline CAppPalette& Palette() {
  static CAppPalette p = [] {
    CAppPalette q;
    q.Build();
    return q;
  }();
  return p;
}

// The host for one benchmark run; controls registered, messages silent.
struct CDisplayBenchHost {
  CDisplayBenchHost() {
    RegisterControlClasses();
    host->m_bQuiet = true;
    host->m_pPalette = &Palette();
  }
  CScopedHeadlessHost host;
};

// Appends a generator of a sine at dHz, half of full scale.
inline CActionSigGen* AddGenerator(CActionList& list, double dHz) {
  auto* pGen = new CActionSigGen;
  pGen->m_settings.dFrequency = dHz;
  pGen->m_settings.dAmplitude = 0.5;
  list.AddTail(pGen);
  return pGen;
}

// Samples of the iterations as a multiple of real time at 11025 per second.
inline void CountRealTime(benchmark::State& state) {
  const double dSamples = static_cast<double>(state.iterations()) * CActionSigGen::kRecordSize;
  state.counters["x_real_time"] = benchmark::Counter(dSamples / 11025.0, benchmark::Counter::kIsRate);
}

}  // namespace benchsupport
