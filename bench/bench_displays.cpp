// The headless chain generator -> display -> End, one 512-sample record per
// scheduler step, beside the plain computation of what the display shows
// (nothing drawn) on the samples of a table sine, the source a general
// framework's flowgraph would start with: x_real_time is the
// multiple of real time (11025 samples per second). Displays: 1 spectrum
// analyser on its -40 dB scale (plain: FFT 512 with FFTW, |X|^2, log10), 2
// oscilloscope (plain:
// the samples' smallest and largest per column), 3 triggered oscilloscope at
// 1 ms/div, 4 the same at 1 s/div (plain: a rising pass through 0, then the
// sweep's columns). "paint" 0: never shown (a run without windows), 1: shown
// at 30 frames a second while the chain runs flat out, 2: shown after every
// record.
// BM_DisplayOverPlain runs chain and plain computation in turns and reports
// their ratio (plain time over chain time).
// 2027-01-02, median of 5 in turns with the code of that morning, load
// 11-15 (--benchmark_filter='BM_DisplayOverPlain|BM_ChainGeneratorDisplay'
// --benchmark_min_time=0.3): ratio at 30 frames a second, spectrum / scope /
// triggered 1 ms / 1 s, 0.37 / 0.14 / 0.34 / 0.24 before, 0.50 / 0.22 /
// 0.47 / 0.42 after the generator's sines four at a time (the table sine is
// 13x our generator, whose samples are sin of each phase, bit for bit). A
// repaint per record: 2.65k / 3.27k / 1.91k / 1.47k x real time before,
// 3.20k / 4.26k / 2.60k / 1.64k after.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

#include "bench/DisplayChainBench.h"

#include "controls/UpDnCtl.h"
#include "engine/ActionEnd.h"
#include "engine/ActionList.h"
#include "engine/RunState.h"
#include "modules/dsp/ActionSpectrumView.h"
#include "modules/dsp/ActionTrigScope.h"
#include "modules/dsp/ActionWaveView.h"
#include "modules/dsp/AnalyserDialog.h"
#include "modules/dsp/WaveViewDialog.h"

namespace {

enum EDisplay : int { kNoDisplay = 0, kSpectrum = 1, kScope = 2, kTrigScope = 3, kTrigScopeSlow = 4 };

// A screen about the size a fresh panel gives it.
constexpr int kScreenW = 307, kScreenH = 230;

// The chain, run one step at a time with the screen showing it.
class CDisplayChain : public benchsupport::CBenchChain {
 public:
  CDisplayChain(int eDisplay, int ePaint) : CBenchChain(ePaint) {
    benchsupport::AddGenerator(m_list, 1000.0);
    CActionTrigScope* pTrig = nullptr;
    if (eDisplay == kSpectrum) {
      auto* p = new CActionSpectrumView;
      m_list.AddTail(p);
      m_pScreen = &p->GetScreen();
    } else if (eDisplay == kScope) {
      auto* p = new CActionWaveView;
      m_list.AddTail(p);
      m_pScreen = &p->GetScreen();
    } else if (eDisplay >= kTrigScope) {
      pTrig = new CActionTrigScope;
      m_list.AddTail(pTrig);
      m_pScreen = &pTrig->GetScreen();
    }
    m_list.AddTail(new CActionEnd);
    m_list.Renumber();
    m_list.CreatePanels();
    if (m_pScreen) m_pScreen->OnSize(kScreenW, kScreenH);
    // The spectrum in decibels, as the plain computation takes its log.
    if (eDisplay == kSpectrum)
      if (auto* pSel = dynamic_cast<CUpDnCtl*>(m_list.GetAt(1)->GetPanel()->GetCustom(IDC_SPECTRUM_SCALE)))
        pSel->SetIndex(3);
    // 1 s/div: sweeps of 110250 samples, drawn while they are gathered.
    if (eDisplay == kTrigScopeSlow)
      if (auto* pSel = dynamic_cast<CUpDnCtl*>(pTrig->GetPanel()->GetCustom(IDC_WAVE_XSCALE))) pSel->SetIndex(0);
    Start(m_pScreen, 20);
  }

 private:
  CScreenWnd* m_pScreen = nullptr;
};

// The generator's samples into the plain computation of a display.
class CPlainDisplay {
 public:
  explicit CPlainDisplay(int eDisplay) : m_samples(CActionSigGen::kRecordSize) {
    if (eDisplay == kSpectrum) {
      m_fn = [p = std::make_shared<benchsupport::CPlainSpectrum>()](const double* s, int n) { p->Feed(s, n); };
    } else if (eDisplay == kScope) {
      m_fn = [p = std::make_shared<benchsupport::CPlainColumns>(kScreenW, 0.001)](const double* s, int n) {
        p->Start();
        p->Add(s, 0, n);
      };
    } else if (eDisplay >= kTrigScope) {
      auto p = std::make_shared<benchsupport::CPlainTriggered>(kScreenW, eDisplay == kTrigScopeSlow ? 1.0 : 0.001);
      m_fn = [p](const double* s, int n) { p->Feed(s, n); };
    }
  }
  void Step() {
    m_sine.Generate(m_samples.data(), CActionSigGen::kRecordSize);
    if (m_fn) m_fn(m_samples.data(), CActionSigGen::kRecordSize);
    benchmark::DoNotOptimize(m_samples.data());
  }

 private:
  benchsupport::CTableSine m_sine{1000.0, 0.5};
  std::vector<double> m_samples;
  std::function<void(const double*, int)> m_fn;
};

void BM_ChainGeneratorDisplay(benchmark::State& state) {
  benchsupport::CDisplayBenchHost host;
  CDisplayChain chain(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  if (!chain.m_bOK) {
    state.SkipWithError("refused");
    return;
  }
  for (auto _ : state) chain.Step();
  benchsupport::CountRealTime(state);
}
BENCHMARK(BM_ChainGeneratorDisplay)
    ->ArgNames({"display", "paint"})
    ->Args({kNoDisplay, 0})
    ->ArgsProduct({{kSpectrum, kScope, kTrigScope, kTrigScopeSlow}, {0, 1, 2}})
    ->UseRealTime();

void BM_PlainDisplay(benchmark::State& state) {
  CPlainDisplay plain(static_cast<int>(state.range(0)));
  for (auto _ : state) plain.Step();
  benchsupport::CountRealTime(state);
}
BENCHMARK(BM_PlainDisplay)->ArgName("display")->DenseRange(kNoDisplay, kTrigScopeSlow)->UseRealTime();

void BM_DisplayOverPlain(benchmark::State& state) {
  benchsupport::CDisplayBenchHost host;
  CDisplayChain chain(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  CPlainDisplay plain(static_cast<int>(state.range(0)));
  if (!chain.m_bOK) {
    state.SkipWithError("refused");
    return;
  }
  benchsupport::CompareInTurns(state, [&] { chain.Step(); }, [&] { plain.Step(); });
}
BENCHMARK(BM_DisplayOverPlain)
    ->ArgNames({"display", "paint"})
    ->ArgsProduct({{kSpectrum, kScope, kTrigScope, kTrigScopeSlow}, {1, 2}})
    ->UseRealTime();

}  // namespace
