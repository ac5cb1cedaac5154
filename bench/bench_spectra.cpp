// The spectrum analyser's and the waterfall's own cost: stored records ->
// display -> End beside the plain computation of what the display shows on
// the same stored samples, so that the generator's cost is out of both sides
// (bench_displays.cpp and bench_waterfall.cpp time the chains with the
// generator in). Spectrum analyser on its -40 dB scale, a 1000 Hz sine
// (plain: FFT 512 with FFTW, |X|^2, 10 log10); waterfall at 2048 points, a
// 1500 Hz sine (plain: Hann window, FFT, |X|^2, 10 log10, a colour per
// bin). "paint" 1: shown at 30 frames a second, 2: after every record.
// 2027-01-02 13:41, load ~8, two runs (--benchmark_filter=
// 'DisplayOverPlain/display:1|WaterfallOverPlain|SpectraOwnOverPlain'
// --benchmark_min_time=0.3), ratio here: spectrum 12.0 / 11.2 at 30 frames
// a second (the transform waits for a picture or a read: most records are
// never transformed), 0.36 / 0.35 repainted per record; waterfall 2048 1.75
// / 1.83, 0.56 / 0.57. With the generator in (BM_DisplayOverPlain/
// display:1, BM_WaterfallOverPlain/size:2048): spectrum 1.62 / 1.64 and
// waterfall 1.38 / 1.43 at 30 frames a second; per record 4.08k / 3.86k and
// 2.34k / 2.32k x real time (at 12:20 on 0a6d921: 0.50, 0.73; 3.06k, 1.56k).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/DisplayChainBench.h"

#include "controls/UpDnCtl.h"
#include "engine/ActionEnd.h"
#include "engine/ActionList.h"
#include "engine/RunState.h"
#include "modules/dsp/ActionSpectrumView.h"
#include "modules/dsp/ActionWaterfall.h"
#include "modules/dsp/AnalyserDialog.h"

namespace {

// Stored records -> spectrum analyser (or waterfall) -> End, one step at a time.
class CStoredDisplayChain : public benchsupport::CBenchChain {
 public:
  CStoredDisplayChain(bool bWaterfall, int ePaint, const std::vector<double>& v) : CBenchChain(ePaint) {
    m_list.AddTail(new benchsupport::CStoredSource(v));
    if (bWaterfall) {
      auto* p = new CActionWaterfall;
      m_list.AddTail(p);
      m_pWnd = &p->GetDisplay();
    } else {
      auto* p = new CActionSpectrumView;
      m_list.AddTail(p);
      m_pScreen = &p->GetScreen();
    }
    m_list.AddTail(new CActionEnd);
    m_list.Renumber();
    m_list.CreatePanels();
    if (m_pWnd) {
      m_pWnd->OnSize(620, 400);  // a fresh panel's display, as in bench_waterfall.cpp
    } else {
      m_pScreen->OnSize(307, 230);  // as in bench_displays.cpp
      if (auto* pSel = dynamic_cast<CUpDnCtl*>(m_list.GetAt(1)->GetPanel()->GetCustom(IDC_SPECTRUM_SCALE)))
        pSel->SetIndex(3);
    }
    if (m_pWnd)
      Start(m_pWnd, 40);
    else
      Start(m_pScreen, 40);
  }

 private:
  CScreenWnd* m_pScreen = nullptr;
  CWaterfallWnd* m_pWnd = nullptr;
};

// The plain computation on the same stored records.
class CPlainStored {
 public:
  CPlainStored(bool bWaterfall, const std::vector<double>& v) : m_v(v), m_bWaterfall(bWaterfall) {}
  void Step() {
    const double* p = m_v.data() + m_nNext * CActionSigGen::kRecordSize;
    m_nNext = (m_nNext + 1) % benchsupport::kStoredRecords;
    if (m_bWaterfall)
      m_waterfall.Feed(p, CActionSigGen::kRecordSize);
    else
      m_spectrum.Feed(p, CActionSigGen::kRecordSize);
  }

 private:
  const std::vector<double>& m_v;
  bool m_bWaterfall;
  benchsupport::CPlainSpectrum m_spectrum;
  benchsupport::CPlainWaterfall m_waterfall{2048};
  size_t m_nNext = 0;
};

void BM_SpectraOwnOverPlain(benchmark::State& state) {
  const bool bWaterfall = state.range(0) != 0;
  static const std::vector<double> v1000 = benchsupport::StoredSamples(1000.0);
  static const std::vector<double> v1500 = benchsupport::StoredSamples(1500.0);
  const std::vector<double>& v = bWaterfall ? v1500 : v1000;
  benchsupport::CDisplayBenchHost host;
  CStoredDisplayChain chain(bWaterfall, static_cast<int>(state.range(1)), v);
  CPlainStored plain(bWaterfall, v);
  if (!chain.m_bOK) {
    state.SkipWithError("refused");
    return;
  }
  benchsupport::CompareInTurns(state, [&] { chain.Step(); }, [&] { plain.Step(); });
}
// waterfall 0: the spectrum analyser, 1: the waterfall at 2048.
BENCHMARK(BM_SpectraOwnOverPlain)->ArgNames({"waterfall", "paint"})->ArgsProduct({{0, 1}, {1, 2}})->UseRealTime();

}  // namespace
