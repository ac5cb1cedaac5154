// The record transform at its largest size (1024 points, 512 magnitudes),
// as the spectrum analyser runs it on each full record, beside FFTW's double
// real-to-complex transform of the same samples followed by the same 512
// magnitudes; ns_per_transform (shown in seconds with an SI prefix) is the
// figure to compare, and BM_FFTOverFFTW times both alternately in one run
// and reports the ratio.
//
// build/bench/quib_bench --benchmark_filter=FFT (15 cores, load 7-9,
// 2027-01-02): the ratio was 1.19-1.34 at 1024 and 1.14-1.28 at 512 with
// radix-2 passes; 0.62-0.72 and 0.54-0.64 (0.61 at 256) with the first
// three stages in one pass from the input and two stages per pass after.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "kernels/FFT.h"
#include "kernels/RealFFT.h"

namespace {

CDspRecordRef RandomRecord(int n) {
  CDspRecordRef in;
  in.NewRecord();
  in->Allocate(n, dspDOUBLE);
  in->m_nCount = n;
  std::mt19937 gen(3);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int i = 0; i < n; ++i) in->Doubles()[i] = u(gen);
  return in;
}

void PerTransform(benchmark::State& state) {
  state.counters["ns_per_transform"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_FFT(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  CDspRecordRef in = RandomRecord(n), out;
  out.NewRecord();
  out->Allocate(512, dspDOUBLE);
  for (auto _ : state) {
    benchmark::DoNotOptimize(FFT(*in.Get(), out));
    benchmark::DoNotOptimize(out->Doubles()[1]);
  }
  PerTransform(state);
}
BENCHMARK(BM_FFT)->Arg(1024)->Arg(512)->Arg(256);

// FFTW's plan made once, kept with its buffers.
struct CFFTWMagnitudes {
  explicit CFFTWMagnitudes(int n) : m_n(n) {
    m_pIn = fftw_alloc_real(static_cast<size_t>(n));
    m_pOut = fftw_alloc_complex(static_cast<size_t>(n / 2 + 1));
    m_plan = fftw_plan_dft_r2c_1d(n, m_pIn, m_pOut, FFTW_MEASURE);
  }
  ~CFFTWMagnitudes() {
    fftw_destroy_plan(m_plan);
    fftw_free(m_pIn);
    fftw_free(m_pOut);
  }
  void Run(const double* pSamples, double* pMagnitudes) {
    for (int i = 0; i < m_n; ++i) m_pIn[i] = pSamples[i];
    fftw_execute(m_plan);
    for (int k = 0; k < m_n / 2; ++k)
      pMagnitudes[k] = std::sqrt(m_pOut[k][0] * m_pOut[k][0] + m_pOut[k][1] * m_pOut[k][1]);
  }
  int m_n;
  double* m_pIn;
  fftw_complex* m_pOut;
  fftw_plan m_plan;
};

void BM_FFTWRealMagnitudes(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  CDspRecordRef in = RandomRecord(n);
  CFFTWMagnitudes fftw(n);
  std::vector<double> mag(static_cast<size_t>(n / 2));
  for (auto _ : state) {
    fftw.Run(in->Doubles(), mag.data());
    benchmark::DoNotOptimize(mag[1]);
  }
  PerTransform(state);
}
BENCHMARK(BM_FFTWRealMagnitudes)->Arg(1024)->Arg(512)->Arg(256);

// Both in turns of 200 transforms, so that a busy machine slows both alike.
void BM_FFTOverFFTW(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  CDspRecordRef in = RandomRecord(n), out;
  out.NewRecord();
  out->Allocate(512, dspDOUBLE);
  CFFTWMagnitudes fftw(n);
  std::vector<double> mag(static_cast<size_t>(n / 2));
  using Clock = std::chrono::steady_clock;
  Clock::duration dOurs{}, dFFTW{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (int i = 0; i < 200; ++i) benchmark::DoNotOptimize(FFT(*in.Get(), out));
    auto t1 = Clock::now();
    for (int i = 0; i < 200; ++i) {
      fftw.Run(in->Doubles(), mag.data());
      benchmark::DoNotOptimize(mag[1]);
    }
    auto t2 = Clock::now();
    dOurs += t1 - t0;
    dFFTW += t2 - t1;
  }
  state.counters["ratio"] = std::chrono::duration<double>(dOurs) / std::chrono::duration<double>(dFFTW);
}
BENCHMARK(BM_FFTOverFFTW)->Arg(1024)->Arg(512)->Arg(256);

// The waterfall's transform (its sizes 256, 2048 and 16384; FFTW's plan of
// FFTW_ESTIMATE from the shared cache, then the powers) in turns with an
// FFTW_MEASURE plan of the same size and the same powers.
void BM_RealFFTOverFFTWMeasured(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  CDspRecordRef in = RandomRecord(n);
  CRealFFT ours;
  ours.SetSize(n);
  std::copy(in->Doubles(), in->Doubles() + n, ours.Input());
  double* pIn = fftw_alloc_real(static_cast<size_t>(n));
  fftw_complex* pOut = fftw_alloc_complex(static_cast<size_t>(n / 2 + 1));
  fftw_plan plan = fftw_plan_dft_r2c_1d(n, pIn, pOut, FFTW_MEASURE);
  std::copy(in->Doubles(), in->Doubles() + n, pIn);
  std::vector<double> power(static_cast<size_t>(n / 2 + 1));
  using Clock = std::chrono::steady_clock;
  Clock::duration dOurs{}, dFFTW{};
  const int nTurn = std::max(4, 100000 / n);
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (int i = 0; i < nTurn; ++i) {
      ours.PowerSpectrum(power.data());
      benchmark::DoNotOptimize(power[1]);
    }
    auto t1 = Clock::now();
    for (int i = 0; i < nTurn; ++i) {
      fftw_execute(plan);
      for (int k = 0; k <= n / 2; ++k) power[static_cast<size_t>(k)] = pOut[k][0] * pOut[k][0] + pOut[k][1] * pOut[k][1];
      benchmark::DoNotOptimize(power[1]);
    }
    auto t2 = Clock::now();
    dOurs += t1 - t0;
    dFFTW += t2 - t1;
  }
  fftw_destroy_plan(plan);
  fftw_free(pIn);
  fftw_free(pOut);
  state.counters["ratio"] = std::chrono::duration<double>(dOurs) / std::chrono::duration<double>(dFFTW);
  state.counters["ns_per_transform"] =
      std::chrono::duration<double, std::nano>(dOurs).count() / (static_cast<double>(state.iterations()) * nTurn);
}
BENCHMARK(BM_RealFFTOverFFTWMeasured)->Arg(256)->Arg(2048)->Arg(16384);

}  // namespace
