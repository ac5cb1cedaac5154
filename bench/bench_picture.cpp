// Receiving a picture: the FM detector kernel alone, and the headless chain
// Wave File -> FM Detector -> SSTV -> Image Viewer -> End as a multiple of
// real time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/AppPalette.h"
#include "modules/audio/ActionWaveFile.h"
#include "modules/dsp/ActionFMDet.h"
#include "kernels/Detector.h"
#include "engine/ActionEnd.h"
#include "engine/ActionList.h"
#include "engine/RunState.h"
#include "framework/HeadlessHost.h"
#include "modules/imaging/ActionImageView.h"
#include "modules/imaging/ActionSSTV.h"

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

// A 16-bit mono WAVE file at 11025 samples per second: Scottie 1 lines of
// 430 ms, each a 5 ms sync tone at 1200 Hz and 1020 pixel tones.
std::string WriteSlowScanWave(double dSeconds) {
  const double fs = 11025.0;
  const int n = static_cast<int>(dSeconds * fs);
  std::vector<int16_t> pcm(static_cast<size_t>(n));
  uint32_t seed = 777;
  double dPhase = 0.0, dHz = 1500.0;
  for (int i = 0; i < n; ++i) {
    double t = std::fmod(i * 1000.0 / fs, 430.0);
    if (t < 5.0) {
      dHz = 1200.0;
    } else if (i % 5 == 0) {
      seed = seed * 1103515245u + 12345u;
      dHz = 1500.0 + 800.0 * ((seed >> 16) & 0x7FFF) / 32767.0;
    }
    dPhase += 6.28318530718 * dHz / fs;
    pcm[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(0.8 * 32767.0 * std::sin(dPhase)));
  }
  const std::string strPath =
      (std::filesystem::temp_directory_path() / ("quib_bench_sstv_" + std::to_string(getpid()) + ".wav")).string();
  std::ofstream f(strPath, std::ios::binary | std::ios::trunc);
  auto U16 = [&](uint32_t v) {
    const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
    f.write(b, 2);
  };
  auto U32 = [&](uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  };
  const uint32_t nData = static_cast<uint32_t>(pcm.size() * 2);
  f.write("RIFF", 4);
  U32(36 + nData);
  f.write("WAVEfmt ", 8);
  U32(16);
  U16(1);
  U16(1);
  U32(11025);
  U32(22050);
  U16(2);
  U16(16);
  f.write("data", 4);
  U32(nData);
  f.write(reinterpret_cast<const char*>(pcm.data()), static_cast<std::streamsize>(nData));
  return strPath;
}

// The headline chain, headless, run to the end of a 60 s recording once per
// iteration; x_real_time is seconds of signal per second taken.
void BM_SlowScanChain(benchmark::State& state) {
  CScopedHeadlessHost host;
  host->m_bQuiet = true;
  CAppPalette palette;
  palette.Build();
  host->m_pPalette = &palette;
  const double dSeconds = 60.0;
  const std::string strPath = WriteSlowScanWave(dSeconds);
  CActionList list;
  auto* pSource = new CActionWaveFile;
  pSource->m_strPath = strPath;
  list.AddTail(pSource);
  list.AddTail(new CActionFMDet);
  list.AddTail(new CActionSSTV);
  auto* pView = new CActionImageView;
  list.AddTail(pView);
  list.AddTail(new CActionEnd);
  for (CAction* p : list) p->CreatePanel();
  int64_t nSamples = 0, nLines = 0;
  for (auto _ : state) {
    CRunState run(&list);
    if (!run.Run()) {
      state.SkipWithError("the chain did not start");
      break;
    }
    while (run.IsRunning()) {
      run.IdleStep();
      if (run.IsStopRequested()) nSamples += pSource->GetSamplesProduced(), nLines += pView->m_nLinesReceived;
    }
  }
  std::filesystem::remove(strPath);
  state.counters["x_real_time"] =
      benchmark::Counter(static_cast<double>(nSamples) / 11025.0, benchmark::Counter::kIsRate);
  state.counters["lines"] = static_cast<double>(nLines) / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(BM_FMDetector)->Arg(512);
BENCHMARK(BM_SlowScanChain)->Unit(benchmark::kMillisecond);
