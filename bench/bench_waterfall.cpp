// The headless chain generator -> waterfall -> End, one 512-sample record
// per scheduler step, for transform sizes from 256 to 16384: x_real_time is
// the multiple of real time (11025 samples per second). "paint" 1 also draws
// the whole picture after every record, as a display repainting at every
// record would; 0 pays only for the analysis and the lines.
#include <benchmark/benchmark.h>

#include "bench/DisplayChainBench.h"

#include "engine/ActionEnd.h"
#include "engine/ActionList.h"
#include "engine/RunState.h"
#include "modules/dsp/ActionWaterfall.h"

namespace {


void BM_ChainGeneratorWaterfall(benchmark::State& state) {
  benchsupport::CDisplayBenchHost host;
  CActionList list;
  benchsupport::AddGenerator(list, 1500.0);
  auto* pWf = new CActionWaterfall;
  list.AddTail(pWf);
  list.AddTail(new CActionEnd);
  list.Renumber();
  list.CreatePanels();
  CWaterfallSettings s = pWf->GetSettings();
  s.nFFTSize = static_cast<int32_t>(state.range(0));
  pWf->ApplySettings(s);
  pWf->GetDisplay().OnSize(620, 400);  // a fresh panel's display
  const bool bPaint = state.range(1) != 0;
  CRunState run(&list);
  if (!run.Run()) {
    state.SkipWithError("refused");
    return;
  }
  for (int i = 0; i < 40; ++i) run.IdleStep();
  for (auto _ : state) {
    run.IdleStep();
    if (bPaint) pWf->GetDisplay().Render();
  }
  run.Stop();
  run.IdleStep();
  benchsupport::CountRealTime(state);
}
BENCHMARK(BM_ChainGeneratorWaterfall)
    ->ArgNames({"size", "paint"})
    ->ArgsProduct({{256, 2048, 16384}, {0, 1}})
    ->UseRealTime();

}  // namespace
