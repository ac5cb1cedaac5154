// The headless chain generator -> waterfall -> End, one 512-sample record
// per scheduler step, for transform sizes from 256 to 16384: x_real_time is
// the multiple of real time (11025 samples per second). "paint" 0: never
// shown (a run without windows), 1: shown at 30 frames a second while the
// chain runs flat out, 2: after every record (CSimulatedScreen).
// BM_WaterfallOverPlain runs the chain in turns with a table sine and the
// plain computation of its lines (Hann window,
// FFT with FFTW, |X|^2, log10, a colour step per bin) and reports their
// ratio (plain time over chain time).
// 2027-01-02, size 2048, median of 5-7 in turns, load 11-15: the ratio at 30
// frames a second 0.60-0.65 before, 0.63-0.69 after the generator's sines
// four at a time (three sessions; they differ by up to 0.05); the chain
// alone 2.65k -> 3.12k x real time, with a repaint per record 1.50k -> 1.62k.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/DisplayChainBench.h"

#include "engine/ActionEnd.h"
#include "engine/ActionList.h"
#include "engine/RunState.h"
#include "modules/dsp/ActionWaterfall.h"

namespace {

class CWaterfallChain : public benchsupport::CBenchChain {
 public:
  CWaterfallChain(int32_t nSize, int ePaint) : CBenchChain(ePaint) {
    benchsupport::AddGenerator(m_list, 1500.0);
    m_pWf = new CActionWaterfall;
    m_list.AddTail(m_pWf);
    m_list.AddTail(new CActionEnd);
    m_list.Renumber();
    m_list.CreatePanels();
    CWaterfallSettings s = m_pWf->GetSettings();
    s.nFFTSize = nSize;
    m_pWf->ApplySettings(s);
    m_pWf->GetDisplay().OnSize(620, 400);  // a fresh panel's display
    Start(&m_pWf->GetDisplay(), 40);
  }

 private:
  CActionWaterfall* m_pWf = nullptr;
};

class CPlainWaterfallChain {
 public:
  explicit CPlainWaterfallChain(int32_t nSize) : m_plain(nSize), m_samples(CActionSigGen::kRecordSize) {}
  void Step() {
    m_sine.Generate(m_samples.data(), CActionSigGen::kRecordSize);
    m_plain.Feed(m_samples.data(), CActionSigGen::kRecordSize);
  }

 private:
  benchsupport::CPlainWaterfall m_plain;
  benchsupport::CTableSine m_sine{1500.0, 0.5};
  std::vector<double> m_samples;
};

void BM_ChainGeneratorWaterfall(benchmark::State& state) {
  benchsupport::CDisplayBenchHost host;
  CWaterfallChain chain(static_cast<int32_t>(state.range(0)), static_cast<int>(state.range(1)));
  if (!chain.m_bOK) {
    state.SkipWithError("refused");
    return;
  }
  for (auto _ : state) chain.Step();
  benchsupport::CountRealTime(state);
}
BENCHMARK(BM_ChainGeneratorWaterfall)
    ->ArgNames({"size", "paint"})
    ->ArgsProduct({{256, 2048, 16384}, {0, 1, 2}})
    ->UseRealTime();

void BM_PlainWaterfall(benchmark::State& state) {
  CPlainWaterfallChain plain(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) plain.Step();
  benchsupport::CountRealTime(state);
}
BENCHMARK(BM_PlainWaterfall)->ArgName("size")->Arg(256)->Arg(2048)->Arg(16384)->UseRealTime();

void BM_WaterfallOverPlain(benchmark::State& state) {
  benchsupport::CDisplayBenchHost host;
  CWaterfallChain chain(static_cast<int32_t>(state.range(0)), static_cast<int>(state.range(1)));
  CPlainWaterfallChain plain(static_cast<int32_t>(state.range(0)));
  if (!chain.m_bOK) {
    state.SkipWithError("refused");
    return;
  }
  benchsupport::CompareInTurns(state, [&] { chain.Step(); }, [&] { plain.Step(); });
}
BENCHMARK(BM_WaterfallOverPlain)
    ->ArgNames({"size", "paint"})
    ->ArgsProduct({{2048}, {1, 2}})
    ->UseRealTime();

}  // namespace
