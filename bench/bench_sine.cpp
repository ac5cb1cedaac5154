// The sines of a generator's record (512 phases of 1 kHz at 11025) by each
// method, in turns with the one it replaces; ratio = the other's time over
// ExactSines' (above 1.0: ExactSines is faster).
//   build/bench/quib_bench --benchmark_filter='ExactSines' --benchmark_min_time=0.3
// 2027-01-02, load ~5: the library's steps 30.4k x real time (1.53 us a
// record); over the bounded method (its std::sin calls for the doubtful
// lanes included) 1.52; over a call for each 3.46.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "DisplayChainBench.h"
#include "kernels/BoundedSine.h"
#include "kernels/ExactSine.h"

namespace {

std::vector<double> RecordPhases() {
  std::vector<double> x(CActionSigGen::kRecordSize);
  const double d = 2 * M_PI * 1000.0 / 11025.0;
  double phi = 0.1;
  for (double& v : x) {
    v = phi;
    phi += d;
    if (phi >= 2 * M_PI) phi -= 2 * M_PI;
  }
  return x;
}

void BM_ExactSinesOverBounded(benchmark::State& state) {
  const std::vector<double> x = RecordPhases();
  std::vector<double> y(x.size());
  benchsupport::CompareInTurns(
      state,
      [&] {
        ExactSines(x.data(), y.data(), x.size());
        benchmark::DoNotOptimize(y.data());
      },
      [&] {
        BoundedSines(x.data(), y.data(), x.size());
        benchmark::DoNotOptimize(y.data());
      });
}
BENCHMARK(BM_ExactSinesOverBounded);

void BM_ExactSinesOverCalls(benchmark::State& state) {
  const std::vector<double> x = RecordPhases();
  std::vector<double> y(x.size());
  benchsupport::CompareInTurns(
      state,
      [&] {
        ExactSines(x.data(), y.data(), x.size());
        benchmark::DoNotOptimize(y.data());
      },
      [&] {
        for (size_t i = 0; i < x.size(); ++i) y[i] = std::sin(x[i]);
        benchmark::DoNotOptimize(y.data());
      });
}
BENCHMARK(BM_ExactSinesOverCalls);

}  // namespace
