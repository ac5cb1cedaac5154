// The FAX receiver on a broadcast-like transmission at IOC 576 and 120
// lines per minute: the kernel alone, and the headless chain Wave File ->
// FAX Receiver -> Image Viewer -> End, as multiples of real time.
//
// build/bench/quib_bench --benchmark_filter=Fax --benchmark_repetitions=5
// (median, 15 cores, 2027-01-02): the kernel 1007x real time with a scalar
// FIR per sample and the library's atan2, 2758x on the shared
// discriminator (block FIR, fast arctangent); the chain 955x, then 2270x.
// With the mixer's oscillator in registers and the arctangent in AVX2 lanes
// (same bits): the kernel 3.57-3.60k, the chain 2.75-2.78k (load about 28).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/ReceiverChainBench.h"
#include "kernels/fax/FaxReceiverCore.h"
#include "modules/imaging/ActionFAXReceiver.h"
#include "tests/FaxTestEncoder.h"

namespace {

// About 60 s: start tone, 10 phasing lines, 100 chart lines, stop tone.
std::vector<double> Transmission() {
  faxtest::CTransmission tx;
  tx.nLinesPerMinute = 120;
  tx.dStartToneHz = 300.0;
  tx.nPhasingLines = 10;
  return faxtest::Transmit(tx, faxtest::TestChart(1810, 100)).samples;
}

void BM_FaxReceiverKernel(benchmark::State& state) {
  const std::vector<double> x = Transmission();
  int64_t nLines = 0;
  for (auto _ : state) {
    CFaxReceiverCore core;
    core.Configure(CFaxSettings{}, 11025.0);
    for (size_t i = 0; i < x.size(); i += 512) {
      core.Process(x.data() + i, static_cast<int32_t>(std::min<size_t>(512, x.size() - i)));
      CFaxEvent e;
      while (core.PopEvent(e)) nLines += e.eKind == CFaxEvent::Line;
    }
  }
  benchrx::CountRealTime(state, static_cast<double>(x.size()) * static_cast<double>(state.iterations()), 11025.0);
  state.counters["lines"] = static_cast<double>(nLines) / static_cast<double>(state.iterations());
}

void BM_FaxReceiverChain(benchmark::State& state) {
  benchrx::RunReceiverChain(state, Transmission(), 11025.0, "fax",
                            [](CActionList& list) { list.AddTail(new CActionFAXReceiver); });
}

}  // namespace

BENCHMARK(BM_FaxReceiverKernel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaxReceiverChain)->Unit(benchmark::kMillisecond);
