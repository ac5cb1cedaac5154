// The SSTV receiver on a Scottie 1 transmission of 40 lines (about 18 s):
// the kernel alone, and the headless chain Wave File -> SSTV Receiver ->
// Image Viewer -> End beside the specified converter's chain Wave File ->
// FM Detector -> SSTV Image Converter -> Image Viewer -> End on the same
// file, as multiples of real time.
#include <benchmark/benchmark.h>

#include <complex>
#include <vector>

#include "bench/ReceiverChainBench.h"
#include "kernels/sstv/SSTVDemodulator.h"
#include "kernels/sstv/SSTVEncoder.h"
#include "kernels/sstv/SSTVReceiver.h"
#include "modules/dsp/ActionFMDet.h"
#include "modules/imaging/ActionSSTV.h"
#include "modules/imaging/ActionSSTVReceiver.h"

namespace {

constexpr double kRate = 11025.0;

// nLines of the picture (0: all of it, about 110 s).
std::vector<double> Transmission(int32_t nLines = 40) {
  const sstv::SMode& m = *sstv::FindMode(60);
  sstv::SPicture pic(m.nWidth, m.nHeight);
  for (size_t i = 0; i < pic.rgb.size(); ++i) pic.rgb[i] = static_cast<uint8_t>(i * 7 % 251);
  sstv::CEncoder enc(kRate, 0.5);
  enc.Vis(m.nVis);
  enc.Tone(sstv::kSyncHz, m.dLeadSyncMs);
  for (int32_t n = 0; n < (nLines > 0 ? nLines : m.SentLines()); ++n) enc.Line(m, pic, n);
  enc.Tone(1500.0, 500.0);
  return enc.Take();
}

void BM_SSTVReceiverKernel(benchmark::State& state) {
  const std::vector<double> x = Transmission();
  int64_t nRows = 0;
  for (auto _ : state) {
    sstv::CReceiver rx(kRate, {});
    for (size_t i = 0; i < x.size(); i += 1024) {
      rx.Process(x.data() + i, static_cast<int32_t>(std::min<size_t>(1024, x.size() - i)));
      for (const auto& e : rx.Events()) nRows += e.kind == sstv::SReceiverEvent::Row;
      rx.Events().clear();
    }
    rx.Finish();
    for (const auto& e : rx.Events()) nRows += e.kind == sstv::SReceiverEvent::Row;
  }
  benchrx::CountRealTime(state, static_cast<double>(x.size()) * static_cast<double>(state.iterations()), kRate);
  state.counters["rows"] = static_cast<double>(nRows) / static_cast<double>(state.iterations());
}

// The demodulator alone at the rate of the argument (a sound card's 48000
// takes it down by 9 before its per-sample work), as a multiple of real time
// at that rate. Filtering only the samples kept: at 48000, 617x real time
// before, 1277-1310x after; at 11025 (down by 2, every sample filtered in
// SIMD lanes) 4.3k both (--benchmark_filter=SSTVDemod, median of 5). With
// the mixer's oscillator in registers and the kept samples filtered
// polyphase in AVX2 lanes: 2.14-2.16k at 48000, 5.3k at 11025; with the
// phase steps in AVX2 lanes too, 2.24k at 48000. Down by 2 and 3 (11025,
// 15000) only the kept samples are filtered as well: 11025 5.1k -> 5.9k, the
// receiver chain 1.11k -> 1.32-1.36k.
void BM_SSTVDemodulator(benchmark::State& state) {
  const double dRate = static_cast<double>(state.range(0));
  sstv::CEncoder enc(dRate, 0.5);
  const sstv::SMode& m = *sstv::FindMode(60);
  sstv::SPicture pic(m.nWidth, m.nHeight);
  for (int32_t n = 0; n < 10; ++n) enc.Line(m, pic, n);
  const std::vector<double> x = enc.Take();
  sstv::CDemodulator demod(dRate);
  std::vector<float> f(4097), u(4097);
  std::vector<std::complex<float>> base;
  for (auto _ : state) {
    for (size_t i = 0; i < x.size(); i += 4096) {
      demod.Process(x.data() + i, static_cast<int32_t>(std::min<size_t>(4096, x.size() - i)), f.data(), u.data(), base);
      base.clear();
    }
    benchmark::DoNotOptimize(f.data());
  }
  benchrx::CountRealTime(state, static_cast<double>(x.size()) * static_cast<double>(state.iterations()), dRate);
}

// Runs a chain that reads the transmission from a WAVE file: the receiver
// (bConverter false) or the FM detector and the specified converter.
void RunChain(benchmark::State& state, bool bConverter, int32_t nLines = 40) {
  benchrx::RunReceiverChain(state, Transmission(nLines), kRate, "sstv", [bConverter](CActionList& list) {
    if (bConverter) {
      list.AddTail(new CActionFMDet);
      list.AddTail(new CActionSSTV);
    } else {
      list.AddTail(new CActionSSTVReceiver);
    }
  });
}

void BM_SSTVReceiverChain(benchmark::State& state) { RunChain(state, false); }
// A whole picture as users receive one: the header's search and the
// picture's start weigh a sixth of what they do in the 40 lines above.
void BM_SSTVReceiverChainWholePicture(benchmark::State& state) { RunChain(state, false, 0); }
void BM_SSTVImageConverterChain(benchmark::State& state) { RunChain(state, true); }

}  // namespace

BENCHMARK(BM_SSTVReceiverKernel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SSTVDemodulator)->Arg(11025)->Arg(48000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SSTVReceiverChain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SSTVReceiverChainWholePicture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SSTVImageConverterChain)->Unit(benchmark::kMillisecond);
