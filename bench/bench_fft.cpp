// The record transform at its largest size (1024 points, 512 magnitudes),
// as the spectrum analyser runs it on each full record, beside FFTW's double
// real-to-complex transform of the same samples followed by the same 512
// magnitudes; ns_per_transform (shown in seconds with an SI prefix) is the
// figure to compare, and BM_FFTOverFFTW times both alternately in one run
// and reports the ratio.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "kernels/FFT.h"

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
BENCHMARK(BM_FFT)->Arg(1024)->Arg(512);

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
BENCHMARK(BM_FFTWRealMagnitudes)->Arg(1024)->Arg(512);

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
BENCHMARK(BM_FFTOverFFTW)->Arg(1024)->Arg(512);

}  // namespace
