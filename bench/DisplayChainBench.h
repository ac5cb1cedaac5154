// What the display benchmarks share: a quiet headless host with the palette
// built, a chain that starts with a signal generator, a simulated screen
// that shows the picture as a monitor would, and the plain computations a
// display chain is measured against.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "controls/RegisterControls.h"
#include "kernels/RealFFT.h"
#include "engine/ActionList.h"
#include "engine/RunState.h"
#include "framework/AppPalette.h"
#include "framework/CoreWindow.h"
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

// Stored records for a display's own cost (the generator out of both
// sides): kStoredRecords records of a sine at dHz, half of full scale; they
// repeat without a seam for a tone with whole periods in 441 samples (1000
// Hz: 40, 1500 Hz: 60).
constexpr int kStoredRecords = 441;
inline std::vector<double> StoredSamples(double dHz) {
  std::vector<double> v(static_cast<size_t>(kStoredRecords) * CActionSigGen::kRecordSize);
  for (size_t i = 0; i < v.size(); ++i) v[i] = 0.5 * std::sin(2 * M_PI * dHz * static_cast<double>(i % 441) / 11025.0);
  return v;
}

// Puts out the stored records in turn, one a step.
class CStoredSource : public CAction {
 public:
  explicit CStoredSource(const std::vector<double>& v) {
    const size_t n = CActionSigGen::kRecordSize;
    for (size_t r = 0; r + n <= v.size(); r += n) {
      CDspRecordRef rec;
      rec.NewRecord();
      rec->Allocate(static_cast<int32_t>(n), dspDOUBLE);
      rec->m_nCount = static_cast<int32_t>(n);
      std::copy_n(v.data() + r, n, rec->Doubles());
      m_records.push_back(rec);
    }
  }
  bool Process(int32_t, int32_t) override {
    PutOutput(m_records[m_nNext]);
    m_nNext = (m_nNext + 1) % m_records.size();
    return true;
  }

 private:
  std::vector<CDspRecordRef> m_records;
  size_t m_nNext = 0;
};

// Samples of the iterations as a multiple of real time at 11025 per second.
inline void CountRealTime(benchmark::State& state) {
  const double dSamples = static_cast<double>(state.iterations()) * CActionSigGen::kRecordSize;
  state.counters["x_real_time"] = benchmark::Counter(dSamples / 11025.0, benchmark::Counter::kIsRate);
}

// How often the picture is shown: never (a run without windows), as a
// monitor at 30 frames a second asks for it while the chain runs as fast as
// it can (as the workbench does with a file or a generator), or after every
// record (the most a chain can be asked to draw).
enum EPaint : int { kPaintNever = 0, kPaint30 = 1, kPaintEach = 2 };

// A screen that paints a window when it was asked to and its frame is due.
// The copy into the toolkit's own image is the toolkit's: not counted.
class CSimulatedScreen : public CPaintTarget {
 public:
  using Clock = std::chrono::steady_clock;
  explicit CSimulatedScreen(int ePaint) : m_ePaint(ePaint) {}
  void Blit(int, int, int, int, const CBitmapView& src, int, int) override { benchmark::DoNotOptimize(&src); }
  void StretchBlit(const CRect&, const CBitmapView&, const CRect&) override {}
  void FillRect(const CRect&, uint8_t) override {}
  // After a record: paints wnd if it waits for a paint and a frame is due.
  void AfterRecord(CCoreWindow& wnd, bool bPending) {
    if (m_ePaint == kPaintNever) return;
    if (m_ePaint == kPaint30) {
      const Clock::time_point t = Clock::now();
      if (t < m_next) return;
      m_next = t + std::chrono::microseconds(33333);
    }
    if (bPending) wnd.OnPaint(*this);
  }

 private:
  int m_ePaint;
  Clock::time_point m_next{};
};

// A chain of modules run one step at a time, the window that shows it (if
// any) painted by a simulated screen. The owner builds m_list, then Starts.
class CBenchChain {
 public:
  explicit CBenchChain(int ePaint) : m_screen(ePaint) {}
  ~CBenchChain() {
    if (!m_bOK) return;
    m_run->Stop();
    m_run->IdleStep();
  }
  // Runs the list shown in pWnd (null: nothing shown) and takes nWarmUp steps.
  template <typename TWnd>
  void Start(TWnd* pWnd, int nWarmUp) {
    if (pWnd) {
      m_pWnd = pWnd;
      m_pending = [pWnd] { return pWnd->IsRenderPending(); };
    }
    m_run = std::make_unique<CRunState>(&m_list);
    m_bOK = m_run->Run();
    for (int i = 0; i < nWarmUp && m_bOK; ++i) Step();
  }
  void Step() {
    m_run->IdleStep();
    if (m_pWnd) m_screen.AfterRecord(*m_pWnd, m_pending());
  }
  bool m_bOK = false;

 protected:
  CActionList m_list;

 private:
  CCoreWindow* m_pWnd = nullptr;
  std::function<bool()> m_pending;
  CSimulatedScreen m_screen;
  std::unique_ptr<CRunState> m_run;
};

// The source a general signal-processing framework's flowgraph starts with:
// a sine from a 1024-entry table with linear steps between entries, on a
// 32-bit phase accumulator.
class CTableSine {
 public:
  CTableSine(double dHz, double dAmplitude)
      : m_nStep(static_cast<uint32_t>(static_cast<int64_t>(std::llround(dHz / 11025.0 * 4294967296.0)))) {
    for (int i = 0; i < kSize; ++i) {
      const double a = std::sin(2 * M_PI * i / kSize) * dAmplitude;
      const double b = std::sin(2 * M_PI * (i + 1) / kSize) * dAmplitude;
      m_table[i][0] = a;
      m_table[i][1] = (b - a) / 4194304.0;  // per step of the 22 bits below the index
    }
  }
  void Generate(double* p, int n) {
    uint32_t ph = m_nPhase;
    for (int i = 0; i < n; ++i, ph += m_nStep) {
      const double* e = m_table[ph >> 22];
      p[i] = e[0] + e[1] * static_cast<double>(ph & 0x3FFFFF);
    }
    m_nPhase = ph;
  }

 private:
  static constexpr int kSize = 1024;
  double m_table[kSize][2];
  uint32_t m_nStep;
  uint32_t m_nPhase = 0;
};

// The plain computations, nothing drawn, fed the table sine's records.

// FFT of 512 points with FFTW, |X|^2, 10 log10 of the 256 bins shown.
class CPlainSpectrum {
 public:
  CPlainSpectrum() : m_db(256) { m_fft.SetSize(512); }
  void Feed(const double* p, int n) {
    if (n < 512) return;
    std::copy_n(p, 512, m_fft.Input());
    m_fft.PowerSpectrum(m_power);
    for (int k = 0; k < 256; ++k) m_db[static_cast<size_t>(k)] = 10.0 * std::log10(m_power[k]);
    benchmark::DoNotOptimize(m_db.data());
  }

 private:
  CRealFFT m_fft;
  double m_power[257];
  std::vector<double> m_db;
};

// The samples' smallest and largest value in each of W columns of a time
// base of dSecondsPerDiv (ten divisions across), from sample 0 on.
class CPlainColumns {
 public:
  CPlainColumns(int W, double dSecondsPerDiv) : m_W(W), m_dColumnsPerSample(W / (10.0 * dSecondsPerDiv * 11025.0)) {
    m_lo.resize(static_cast<size_t>(W));
    m_hi.resize(static_cast<size_t>(W));
  }
  void Start() {
    std::fill(m_lo.begin(), m_lo.end(), HUGE_VAL);
    std::fill(m_hi.begin(), m_hi.end(), -HUGE_VAL);
  }
  // Samples i0 .. i0 + n - 1 of the sweep; FALSE past the right edge.
  bool Add(const double* p, int64_t i0, int64_t n) {
    for (int64_t i = 0; i < n; ++i) {
      const int x = static_cast<int>(static_cast<double>(i0 + i) * m_dColumnsPerSample);
      if (x >= m_W) return false;
      m_lo[static_cast<size_t>(x)] = std::min(m_lo[static_cast<size_t>(x)], p[i]);
      m_hi[static_cast<size_t>(x)] = std::max(m_hi[static_cast<size_t>(x)], p[i]);
    }
    benchmark::DoNotOptimize(m_lo.data());
    return true;
  }

 private:
  int m_W;
  double m_dColumnsPerSample;
  std::vector<double> m_lo, m_hi;
};

// A triggered sweep: waits for a rising pass through 0, then gathers the
// screen's samples into columns (the pre-trigger part is left out: it only
// moves the sweep).
class CPlainTriggered {
 public:
  CPlainTriggered(int W, double dSecondsPerDiv)
      : m_columns(W, dSecondsPerDiv), m_nSpan(static_cast<int64_t>(10.0 * dSecondsPerDiv * 11025.0)) {}
  void Feed(const double* p, int n) {
    int i = 0;
    while (i < n) {
      if (!m_bSweeping) {
        for (; i < n; ++i) {
          if (m_dLast < 0.0 && p[i] >= 0.0) break;
          m_dLast = p[i];
        }
        if (i == n) return;
        m_bSweeping = true;
        m_nIn = 0;
        m_columns.Start();
      }
      const int64_t k = std::min<int64_t>(n - i, m_nSpan - m_nIn);
      m_columns.Add(p + i, m_nIn, k);
      m_nIn += k;
      i += static_cast<int>(k);
      if (m_nIn >= m_nSpan) {
        m_bSweeping = false;
        m_dLast = p[i - 1];
      }
    }
  }

 private:
  CPlainColumns m_columns;
  int64_t m_nSpan;
  int64_t m_nIn = 0;
  bool m_bSweeping = false;
  double m_dLast = 0.0;
};

// Blocks of 50 % overlap with a Hann window, FFT with FFTW, |X|^2, 10 log10
// and a colour step of 64 per bin, as a waterfall line.
class CPlainWaterfall {
 public:
  explicit CPlainWaterfall(int nSize) : m_n(nSize), m_block(static_cast<size_t>(nSize)), m_window(m_block.size()) {
    m_fft.SetSize(nSize);
    for (int i = 0; i < nSize; ++i) m_window[static_cast<size_t>(i)] = 0.5 - 0.5 * std::cos(2 * M_PI * i / nSize);
    m_power.resize(static_cast<size_t>(nSize / 2 + 1));
    m_colour.resize(m_power.size());
  }
  void Feed(const double* p, int n) {
    for (int i = 0; i < n; ++i) {
      m_block[static_cast<size_t>(m_nFill++)] = p[i];
      if (m_nFill < m_n) continue;
      for (int j = 0; j < m_n; ++j) m_fft.Input()[j] = m_block[static_cast<size_t>(j)] * m_window[static_cast<size_t>(j)];
      m_fft.PowerSpectrum(m_power.data());
      for (size_t k = 0; k < m_power.size(); ++k) {
        const double t = (10.0 * std::log10(m_power[k]) + 100.0) / 80.0 * 64;
        m_colour[k] = static_cast<uint8_t>(t > 0.0 ? std::min(t, 63.0) : 0.0);
      }
      benchmark::DoNotOptimize(m_colour.data());
      std::copy(m_block.begin() + m_n / 2, m_block.end(), m_block.begin());
      m_nFill = m_n / 2;
    }
  }

 private:
  int m_n;
  int m_nFill = 0;
  CRealFFT m_fft;
  std::vector<double> m_block, m_window, m_power;
  std::vector<uint8_t> m_colour;
};

// Times two ways of doing the same work in turns, so that a busy machine
// slows both alike; "ratio" is the plain way's time over the chain's (at
// least 1.0: the chain is as fast as the plain computation).
template <typename FChain, typename FPlain>
void CompareInTurns(benchmark::State& state, FChain&& chain, FPlain&& plain) {
  using Clock = std::chrono::steady_clock;
  Clock::duration dChain{}, dPlain{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int i = 0; i < 64; ++i) chain();
    const auto t1 = Clock::now();
    for (int i = 0; i < 64; ++i) plain();
    const auto t2 = Clock::now();
    dChain += t1 - t0;
    dPlain += t2 - t1;
  }
  const double dRecords = 64.0 * static_cast<double>(state.iterations());
  const double dSignal = dRecords * CActionSigGen::kRecordSize / 11025.0;
  state.counters["ratio"] = std::chrono::duration<double>(dPlain) / std::chrono::duration<double>(dChain);
  state.counters["chain_x_real_time"] = dSignal / std::chrono::duration<double>(dChain).count();
  state.counters["plain_x_real_time"] = dSignal / std::chrono::duration<double>(dPlain).count();
}

}  // namespace benchsupport
