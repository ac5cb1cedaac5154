// The headless chain generator -> display -> End, one 512-sample record per
// scheduler step, with the display's screen drawn at every record, side by
// side with the same chain without a display: x_real_time is the multiple of
// real time (11025 samples per second). Displays: 1 spectrum analyser,
// 2 oscilloscope, 3 triggered oscilloscope at 1 ms/div, 4 the same at 1 s/div.
#include <benchmark/benchmark.h>

#include "bench/DisplayChainBench.h"

#include "controls/UpDnCtl.h"
#include "engine/ActionEnd.h"
#include "engine/ActionList.h"
#include "engine/RunState.h"
#include "modules/dsp/ActionSpectrumView.h"
#include "modules/dsp/ActionTrigScope.h"
#include "modules/dsp/ActionWaveView.h"
#include "modules/dsp/WaveViewDialog.h"

namespace {

enum EDisplay : int { kNoDisplay = 0, kSpectrum = 1, kScope = 2, kTrigScope = 3, kTrigScopeSlow = 4 };

// A screen about the size a fresh panel gives it.
constexpr int kScreenW = 307, kScreenH = 230;


void BM_ChainGeneratorDisplay(benchmark::State& state) {
  benchsupport::CDisplayBenchHost host;
  CActionList list;
  benchsupport::AddGenerator(list, 1000.0);
  CScreenWnd* pScreen = nullptr;
  CActionTrigScope* pTrig = nullptr;
  if (state.range(0) == kSpectrum) {
    auto* p = new CActionSpectrumView;
    list.AddTail(p);
    pScreen = &p->GetScreen();
  } else if (state.range(0) == kScope) {
    auto* p = new CActionWaveView;
    list.AddTail(p);
    pScreen = &p->GetScreen();
  } else if (state.range(0) >= kTrigScope) {
    pTrig = new CActionTrigScope;
    list.AddTail(pTrig);
    pScreen = &pTrig->GetScreen();
  }
  list.AddTail(new CActionEnd);
  list.Renumber();
  list.CreatePanels();
  if (pScreen) pScreen->OnSize(kScreenW, kScreenH);
  // 1 s/div: sweeps of 110250 samples, drawn while they are gathered.
  if (state.range(0) == kTrigScopeSlow)
    if (auto* pSel = dynamic_cast<CUpDnCtl*>(pTrig->GetPanel()->GetCustom(IDC_WAVE_XSCALE))) pSel->SetIndex(0);
  CRunState run(&list);
  if (!run.Run()) {
    state.SkipWithError("refused");
    return;
  }
  for (int i = 0; i < 20; ++i) run.IdleStep();
  for (auto _ : state) run.IdleStep();
  run.Stop();
  run.IdleStep();
  benchsupport::CountRealTime(state);
}
BENCHMARK(BM_ChainGeneratorDisplay)
    ->ArgName("display")
    ->Arg(kNoDisplay)
    ->Arg(kSpectrum)
    ->Arg(kScope)
    ->Arg(kTrigScope)
    ->Arg(kTrigScopeSlow)
    ->UseRealTime();

}  // namespace
