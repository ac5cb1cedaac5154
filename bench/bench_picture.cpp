// Receiving a picture: the FM detector kernel alone, and the headless chain
// Wave File -> FM Detector -> SSTV -> Image Viewer -> End as a multiple of
// real time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "dsp/Detector.h"

namespace {

// A tone that changes its frequency every pixel time within 1.2 .. 2.3 kHz,
// phase-continuous, like a received slow-scan signal.
std::vector<double> SlowScanLikeTone(int n, double dRate) {
  std::vector<double> v(static_cast<size_t>(n));
  uint32_t seed = 12345;
  double dPhase = 0.0, dHz = 1500.0;
  for (int i = 0; i < n; ++i) {
    if (i % 5 == 0) {
      seed = seed * 1103515245u + 12345u;
      dHz = 1200.0 + 1100.0 * ((seed >> 16) & 0x7FFF) / 32767.0;
    }
    dPhase += 6.28318530718 * dHz / dRate;
    v[static_cast<size_t>(i)] = 0.8 * std::sin(dPhase);
  }
  return v;
}

// 6 s of signal in records of 512 samples, as the chain delivers it; long
// enough that the branch predictor cannot learn the crossings by heart.
void BM_FMDetector(benchmark::State& state) {
  const int nRecord = static_cast<int>(state.range(0));
  const int n = 65536;
  std::vector<double> in = SlowScanLikeTone(n, 11025.0), out(in.size());
  CFMDetector d;
  for (auto _ : state) {
    for (int s = 0; s + nRecord <= n; s += nRecord) d.Run(11025.0, in.data() + s, out.data() + s, nRecord);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_sample"] = benchmark::Counter(static_cast<double>(state.iterations()) * n,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_FMDetector)->Arg(512);
