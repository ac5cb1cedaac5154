// The headless chain generator -> display -> End, one 512-sample record per
// scheduler step, with the display's screen drawn at every record, side by
// side with the same chain without a display: x_real_time is the multiple of
// real time (11025 samples per second). Also the cost of one redraw alone.
#include <benchmark/benchmark.h>

#include "audio/ActionSigGen.h"
#include "controls/RegisterControls.h"
#include "dsp/ActionSpectrumView.h"
#include "dsp/ActionWaveView.h"
#include "engine/ActionEnd.h"
#include "engine/ActionList.h"
#include "engine/RunState.h"
#include "framework/AppPalette.h"
#include "framework/HeadlessHost.h"

namespace {

enum EDisplay : int { kNoDisplay = 0, kSpectrum = 1, kScope = 2 };

// A screen about the size a fresh panel gives it.
constexpr int kScreenW = 307, kScreenH = 230;

CAppPalette& Palette() {
  static CAppPalette p = [] {
    CAppPalette q;
    q.Build();
    return q;
  }();
  return p;
}

void BM_ChainGeneratorDisplay(benchmark::State& state) {
  RegisterControlClasses();
  CScopedHeadlessHost host;
  host->m_bQuiet = true;
  host->m_pPalette = &Palette();
  CActionList list;
  auto* pGen = new CActionSigGen;
  pGen->m_settings.dFrequency = 1000.0;
  pGen->m_settings.dAmplitude = 0.5;
  list.AddTail(pGen);
  CScreenWnd* pScreen = nullptr;
  if (state.range(0) == kSpectrum) {
    auto* p = new CActionSpectrumView;
    list.AddTail(p);
    pScreen = &p->GetScreen();
  } else if (state.range(0) == kScope) {
    auto* p = new CActionWaveView;
    list.AddTail(p);
    pScreen = &p->GetScreen();
  }
  list.AddTail(new CActionEnd);
  list.Renumber();
  list.CreatePanels();
  if (pScreen) pScreen->OnSize(kScreenW, kScreenH);
  CRunState run(&list);
  if (!run.Run()) {
    state.SkipWithError("refused");
    return;
  }
  for (int i = 0; i < 20; ++i) run.IdleStep();
  for (auto _ : state) run.IdleStep();
  run.Stop();
  run.IdleStep();
  const double dSamples = static_cast<double>(state.iterations()) * CActionSigGen::kRecordSize;
  state.counters["x_real_time"] = benchmark::Counter(dSamples / 11025.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ChainGeneratorDisplay)
    ->ArgName("display")
    ->Arg(kNoDisplay)
    ->Arg(kSpectrum)
    ->Arg(kScope)
    ->UseRealTime();

}  // namespace
