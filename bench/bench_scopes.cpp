// The scopes' own cost: stored records -> scope -> End beside the plain
// computation of what the scope shows on the same stored samples, so that
// the generator's cost is out of both sides (bench_displays.cpp times the
// chains with the generator in). The records hold a 1000 Hz sine at half
// scale, 441 records that repeat without a seam. Displays as there: 2
// oscilloscope at 1 ms/div, 3 triggered at 1 ms/div, 4 triggered at 1 s/div;
// "paint" 1: shown at 30 frames a second, 2: after every record.
// 2027-01-02, in turns with a build of the morning's code (ca7479b), load
// 4-10, median of 3 (--benchmark_filter=BM_ScopeOverPlain
// --benchmark_min_time=0.3): repainted after every record, scope / triggered
// 1 ms / 1 s 8.8k / 3.5k / 1.9k before, 11.0k / 5.7k / 3.5k x real time
// after (damage in row bands, settled columns of slow sweeps in the clean
// layer, samples' pixels two at a time, thin polylines walked directly);
// at 30 frames a second every scope chain is ~1.8-2.3x its plain side.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bench/DisplayChainBench.h"

#include "controls/UpDnCtl.h"
#include "engine/ActionEnd.h"
#include "engine/ActionList.h"
#include "engine/RunState.h"
#include "modules/dsp/ActionTrigScope.h"
#include "modules/dsp/ActionWaveView.h"
#include "modules/dsp/WaveViewDialog.h"

namespace {

enum EScope : int { kScope = 2, kTrigScope = 3, kTrigScopeSlow = 4 };
constexpr int kScreenW = 307, kScreenH = 230;
constexpr int kRecords = benchsupport::kStoredRecords;
using benchsupport::CStoredSource;

class CScopeChain : public benchsupport::CBenchChain {
 public:
  CScopeChain(int eScope, int ePaint, const std::vector<double>& v) : CBenchChain(ePaint) {
    m_list.AddTail(new CStoredSource(v));
    CActionWaveView* pView = eScope == kScope ? new CActionWaveView : new CActionTrigScope;
    m_list.AddTail(pView);
    m_pScreen = &pView->GetScreen();
    m_list.AddTail(new CActionEnd);
    m_list.Renumber();
    m_list.CreatePanels();
    m_pScreen->OnSize(kScreenW, kScreenH);
    if (eScope == kTrigScopeSlow)
      if (auto* pSel = dynamic_cast<CUpDnCtl*>(pView->GetPanel()->GetCustom(IDC_WAVE_XSCALE))) pSel->SetIndex(0);
    Start(m_pScreen, 20);
  }

 private:
  CScreenWnd* m_pScreen = nullptr;
};

// The plain computation on the same stored records.
class CPlainScope {
 public:
  CPlainScope(int eScope, const std::vector<double>& v)
      : m_v(v), m_columns(kScreenW, 0.001), m_triggered(kScreenW, eScope == kTrigScopeSlow ? 1.0 : 0.001),
        m_bFree(eScope == kScope) {}
  void Step() {
    const double* p = m_v.data() + m_nNext * CActionSigGen::kRecordSize;
    m_nNext = (m_nNext + 1) % kRecords;
    if (m_bFree) {
      m_columns.Start();
      m_columns.Add(p, 0, CActionSigGen::kRecordSize);
    } else {
      m_triggered.Feed(p, CActionSigGen::kRecordSize);
    }
  }

 private:
  const std::vector<double>& m_v;
  benchsupport::CPlainColumns m_columns;
  benchsupport::CPlainTriggered m_triggered;
  bool m_bFree;
  size_t m_nNext = 0;
};

void BM_ScopeOverPlain(benchmark::State& state) {
  static const std::vector<double> v = benchsupport::StoredSamples(1000.0);
  benchsupport::CDisplayBenchHost host;
  CScopeChain chain(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), v);
  CPlainScope plain(static_cast<int>(state.range(0)), v);
  if (!chain.m_bOK) {
    state.SkipWithError("refused");
    return;
  }
  benchsupport::CompareInTurns(state, [&] { chain.Step(); }, [&] { plain.Step(); });
}
BENCHMARK(BM_ScopeOverPlain)
    ->ArgNames({"display", "paint"})
    ->ArgsProduct({{kScope, kTrigScope, kTrigScopeSlow}, {1, 2}})
    ->UseRealTime();

}  // namespace
