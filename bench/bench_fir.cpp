// The FIR filter's convolution: the shifting delay-line loop against the
// block kernel on each instruction-set path, for 8, 32 and 128 coefficients,
// over records of 512 samples. Both give the same bits; ns_per_sample (shown
// in seconds with an SI prefix) is the figure to compare.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "kernels/FirFilter.h"

namespace {

constexpr int kRecord = 512;

std::vector<double> Noise(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> v(n);
  for (auto& d : v) d = u(gen);
  return v;
}

void SetPerSample(benchmark::State& state) {
  const double n = static_cast<double>(state.iterations()) * kRecord;
  state.SetItemsProcessed(static_cast<int64_t>(n));
  state.counters["ns_per_sample"] = benchmark::Counter(n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The loop as first written: shift by copying, then sum from k = 0 upward.
void BM_FirShifting(benchmark::State& state) {
  const int nTaps = static_cast<int>(state.range(0));
  const auto b = Noise(static_cast<size_t>(nTaps), 1);
  const auto in = Noise(kRecord, 2);
  std::vector<double> x(static_cast<size_t>(nTaps), 0.0), out(kRecord);
  for (auto _ : state) {
    for (int i = 0; i < kRecord; ++i) {
      for (int k = nTaps - 1; k >= 1; --k) x[static_cast<size_t>(k)] = x[static_cast<size_t>(k - 1)];
      x[0] = in[static_cast<size_t>(i)];
      double acc = b[0] * x[0];
      for (int k = 1; k < nTaps; ++k) acc = acc + b[static_cast<size_t>(k)] * x[static_cast<size_t>(k)];
      out[static_cast<size_t>(i)] = acc;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  SetPerSample(state);
}

void BM_FirBlock(benchmark::State& state, EFirPath ePath) {
  if (!FirPathAvailable(ePath)) {
    state.SkipWithError("path not available on this machine");
    return;
  }
  const int nTaps = static_cast<int>(state.range(0));
  CFirFilter fir;
  fir.SetLength(nTaps);
  const auto b = Noise(static_cast<size_t>(nTaps), 1);
  std::copy(b.begin(), b.end(), fir.m_dCoef);
  const auto in = Noise(kRecord, 2);
  std::vector<double> out(kRecord);
  for (auto _ : state) {
    fir.Filter(in.data(), out.data(), kRecord, ePath);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(FirPathName(ePath == EFirPath::Auto ? FirBestPath() : ePath));
  SetPerSample(state);
}

}  // namespace

BENCHMARK(BM_FirShifting)->Arg(8)->Arg(32)->Arg(128);
BENCHMARK_CAPTURE(BM_FirBlock, plain, EFirPath::Plain)->Arg(8)->Arg(32)->Arg(128);
BENCHMARK_CAPTURE(BM_FirBlock, avx2, EFirPath::Avx2)->Arg(8)->Arg(32)->Arg(128);
BENCHMARK_CAPTURE(BM_FirBlock, avx512, EFirPath::Avx512)->Arg(8)->Arg(32)->Arg(128);
BENCHMARK_CAPTURE(BM_FirBlock, auto, EFirPath::Auto) -> Arg(8) -> Arg(32) -> Arg(128);
