// The record transform at its largest size (1024 points, 512 magnitudes),
// as the spectrum analyser runs it on each full record; ns_per_transform
// (shown in seconds with an SI prefix) is the figure to compare.
#include <benchmark/benchmark.h>

#include <random>

#include "dsp/FFT.h"

namespace {

void BM_FFT(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  CDspRecordRef in, out;
  in.NewRecord();
  in->Allocate(n, dspDOUBLE);
  in->m_nCount = n;
  std::mt19937 gen(3);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int i = 0; i < n; ++i) in->Doubles()[i] = u(gen);
  out.NewRecord();
  out->Allocate(512, dspDOUBLE);
  for (auto _ : state) {
    benchmark::DoNotOptimize(FFT(*in.Get(), out));
    benchmark::DoNotOptimize(out->Doubles()[1]);
  }
  const double nTransforms = static_cast<double>(state.iterations());
  state.counters["ns_per_transform"] =
      benchmark::Counter(nTransforms, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FFT)->Arg(1024)->Arg(512);

}  // namespace
