// WAVE source read and conversion, the resampled source, the signal
// generator and the headless chain file -> writer: cost per output sample
// and, for the chain, the multiple of real time (11025 samples per second).
// The library prints ns_per_sample with a trailing "s" (it is an inverted
// rate); the number is nanoseconds.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/ActionEnd.h"
#include "engine/ActionList.h"
#include "engine/RunState.h"
#include "framework/HeadlessHost.h"
#include "modules/audio/ActionSigGen.h"
#include "modules/audio/ActionWaveFile.h"
#include "modules/audio/ActionWaveSave.h"
#include "modules/audio/SigGenPhases.h"

namespace {

// A mono 16-bit file of a 1 kHz tone, made once per rate and length.
std::string ToneFile(uint32_t nRate, uint16_t nChannels, double dSeconds) {
  // The name carries the rate, channels, whole seconds and process id, so benchmarks of one
  // process reuse a file while processes running side by side keep their own.
  const std::string strPath = (std::filesystem::temp_directory_path() /
                               ("quib-bench-" + std::to_string(nRate) + "-" + std::to_string(nChannels) + "-" +
                                std::to_string(static_cast<int>(dSeconds)) + "-" + std::to_string(::getpid()) + ".wav"))
                                  .string();
  if (std::filesystem::exists(strPath)) return strPath;
  // 30 seconds at 44100 are 1323000 frames, which in stereo take 5292000 data bytes.
  const uint32_t nFrames = static_cast<uint32_t>(nRate * dSeconds);
  const uint32_t nData = nFrames * 2 * nChannels;
  std::vector<uint8_t> v;
  // Both number helpers write the low byte first, as RIFF requires, whatever the machine's own
  // order.
  auto put32 = [&](uint32_t n) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(n >> (8 * i)));
  };
  auto put16 = [&](uint16_t n) {
    v.push_back(static_cast<uint8_t>(n));
    v.push_back(static_cast<uint8_t>(n >> 8));
  };
  // Copies exactly four characters and no terminator, which is why "fmt " carries its trailing
  // space.
  auto id = [&](const char* p) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(p[i]));
  };
  v.reserve(44 + nData);
  id("RIFF");
  // The RIFF size leaves out its own 8 leading bytes, so the 44-byte header counts as 36.
  put32(36 + nData);
  id("WAVE");
  id("fmt ");
  // 16 is the length of the format chunk for plain PCM, and the 1 after it is the PCM format tag.
  put32(16);
  put16(1);
  put16(nChannels);
  put32(nRate);
  // Bytes per second, then bytes per frame: 44100 in stereo gives 176400 and 4.
  put32(nRate * 2 * nChannels);
  put16(static_cast<uint16_t>(2 * nChannels));
  put16(16);
  id("data");
  put32(nData);
  for (uint32_t i = 0; i < nFrames; ++i) {
    // The cast goes through int16_t first because converting a negative double straight to an
    // unsigned type is undefined.
    const auto s = static_cast<uint16_t>(static_cast<int16_t>(20000 * std::sin(2 * M_PI * 1000.0 * i / nRate)));
    // Every channel gets the same sample, so the mean of the channels is the tone itself.
    for (int c = 0; c < nChannels; ++c) put16(s);
  }
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // its path is returned.
  std::ofstream(strPath, std::ios::binary).write(reinterpret_cast<const char*>(v.data()), v.size());
  return strPath;
}

// Removes the bench files at exit.
struct CCleanup {
  // Runs when the static g_cleanup is destroyed. The error_code forms keep an unreadable directory
  // or a failed removal from throwing here, and the name test also matches a leftover ".out.wav"
  // of the chain benchmark.
  ~CCleanup() {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::temp_directory_path(), ec)) {
      const std::string s = e.path().filename().string();
      if (s.rfind("quib-bench-", 0) == 0 && s.find("-" + std::to_string(::getpid())) != std::string::npos)
        std::filesystem::remove(e.path(), ec);
    }
  }
} g_cleanup;

// The whole file through the source's Process, as the scheduler calls it
// (records made and released, progress label updated).
void WaveSourceRun(benchmark::State& state, uint32_t nRate, uint16_t nChannels) {
  // Declared before the source so that it outlives it; the tone file is also made ahead of the
  // loop, outside the measured time.
  CScopedHeadlessHost host;
  host->m_bQuiet = true;
  const std::string strPath = ToneFile(nRate, nChannels, 30.0);
  CActionWaveFile src;
  src.CreatePanel();
  src.m_strPath = strPath;
  int64_t nSamples = 0;
  for (auto _ : state) {
    if (!src.Start(1, false)) {
      state.SkipWithError(host->m_messages.empty() ? "refused" : host->m_messages.back().c_str());
      return;
    }
    while (src.Process(0, 0)) src.m_qOut.RemoveAll();
    // Summed over all iterations, to match the total time the counters are divided by.
    nSamples += src.GetSamplesProduced();
    src.Stop();
  }
  // kIsRate divides by the measured time and kInvert turns the result over: 2000000 samples in
  // 0.01 s give 0.002 / 0.01 = 0.2, shown as 5.
  state.counters["ns_per_sample"] = benchmark::Counter(static_cast<double>(nSamples) * 1e-9,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(nSamples);
}

// 44100 is exactly four times 11025, while 48000 is about 4.35 times it and so has no whole step.
void BM_WaveSource11025(benchmark::State& s) { WaveSourceRun(s, 11025, 1); }
void BM_WaveSource44100(benchmark::State& s) { WaveSourceRun(s, 44100, 1); }
void BM_WaveSource44100Stereo(benchmark::State& s) { WaveSourceRun(s, 44100, 2); }
void BM_WaveSource48000Resampled(benchmark::State& s) { WaveSourceRun(s, 48000, 1); }
void BM_WaveSource48000StereoResampled(benchmark::State& s) { WaveSourceRun(s, 48000, 2); }
BENCHMARK(BM_WaveSource11025)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaveSource44100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaveSource44100Stereo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaveSource48000Resampled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaveSource48000StereoResampled)->Unit(benchmark::kMillisecond);

// One Block-mode record per Process; range: shape. 2027-01-02, medians of 7
// (--benchmark_repetitions=7), main just before and after the generator's
// phases many at once, two runs each in turn, load ~4: sine 2.59 -> 2.11 us,
// square 1.24 -> 0.58 us, triangle 1.58-1.72 -> 1.01-1.03 us, Gaussian
// 6.85 -> 6.01 us a record.
void BM_SigGenBlock(benchmark::State& state) {
  CScopedHeadlessHost host;
  CActionSigGen gen;
  gen.m_settings.nShape = static_cast<int32_t>(state.range(0));
  gen.Start(1, false);
  for (auto _ : state) {
    gen.Process(0, 0);
    // Emptied on each pass so that records do not pile up; releasing them is part of the measured
    // cost.
    gen.m_qOut.RemoveAll();
  }
  const double n = static_cast<double>(state.iterations()) * CActionSigGen::kRecordSize;
  state.counters["ns_per_sample"] =
      benchmark::Counter(n * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(static_cast<int64_t>(n));
}
// Each Arg is a separate run, and its shape reaches the benchmark as state.range(0).
BENCHMARK(BM_SigGenBlock)->Arg(kShapeSine)->Arg(kShapeSquare)->Arg(kShapeTriangle)->Arg(kShapeGaussian);

// The generator's phases for 512-sample records, and the same phases one
// step after the other, in turns (a busy machine slows both alike); range:
// the frequency in Hz. "ratio" is the serial loop's time over ours.
// 2027-01-02, load ~6, medians of 5 (--benchmark_repetitions=5): ours 0.43-0.63
// ns a sample, ratio 10 Hz 2.4, 100 Hz 2.9, 440 Hz 2.3, 1000 Hz 2.2, 1500 Hz
// 2.4, 2300 Hz 2.5, 5000 Hz 2.8, 9000 Hz 3.6.
[[gnu::noinline]] double SerialPhases(double phi, double d, double* p, int n) {
  for (int i = 0; i < n; ++i) {  // the rising phase's loop, at its leanest
    p[i] = phi;
    phi += d;
    if (phi >= kSigGenTwoPi) phi -= kSigGenTwoPi;
  }
  return phi;
}

void BM_SigGenPhasesOverSerial(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const double d = static_cast<double>(state.range(0)) * 0.0005699034292226757;
  CSigGenPeriods periods;
  std::vector<double> ours(512), serial(512);
  double phiOurs = 0.0, phiSerial = 0.0;
  Clock::duration dOurs{}, dSerial{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int r = 0; r < 64; ++r) {
      SigGenPhases(phiOurs, d, ours.data(), 512, &periods);
      benchmark::DoNotOptimize(ours.data());
    }
    const auto t1 = Clock::now();
    for (int r = 0; r < 64; ++r) {
      phiSerial = SerialPhases(phiSerial, d, serial.data(), 512);
      benchmark::DoNotOptimize(serial.data());
    }
    const auto t2 = Clock::now();
    dOurs += t1 - t0;
    dSerial += t2 - t1;
  }
  if (ours != serial) state.SkipWithError("the phases differ from the serial loop's");
  const double dSamples = 64.0 * 512.0 * static_cast<double>(state.iterations());
  state.counters["ratio"] = std::chrono::duration<double>(dSerial) / std::chrono::duration<double>(dOurs);
  state.counters["ours_ns"] = std::chrono::duration<double, std::nano>(dOurs).count() / dSamples;
  state.counters["serial_ns"] = std::chrono::duration<double, std::nano>(dSerial).count() / dSamples;
}
BENCHMARK(BM_SigGenPhasesOverSerial)->Arg(10)->Arg(100)->Arg(440)->Arg(1000)->Arg(1500)->Arg(2300)->Arg(5000)->Arg(9000);

// The headless chain of quib-run: a 44100 file of 10 minutes -> writer -> End,
// stepped by the scheduler until the source ends.
void BM_ChainWaveFileToWaveSave(benchmark::State& state) {
  CScopedHeadlessHost host;
  host->m_bQuiet = true;
  // Ten minutes are 26460000 frames, or 6615000 samples at 11025 per second.
  const std::string strIn = ToneFile(44100, 1, 600.0);
  const std::string strOut = strIn + ".out.wav";
  CActionList list;
  auto* pSrc = new CActionWaveFile;
  auto* pSave = new CActionWaveSave;
  list.AddTail(pSrc);
  list.AddTail(pSave);
  list.AddTail(new CActionEnd);
  list.Renumber();
  list.CreatePanels();
  pSrc->m_strPath = strIn;
  pSave->m_strPath = strOut;
  int64_t nSamples = 0;
  for (auto _ : state) {
    // Each iteration builds its own run over the same list, so setting it up is measured too.
    CRunState run(&list);
    if (!run.Run()) {
      state.SkipWithError("refused");
      return;
    }
    while (run.IsRunning()) {
      // A step that returns false while the run is on and no stop is pending ends the run; without
      // this the loop would go on for as long as IsRunning stays true.
      if (!run.IdleStep() && run.IsRunning() && !run.IsStopRequested()) run.Stop();
      // Holds the largest count seen, which is the length of a single run and not a sum.
      nSamples = std::max(nSamples, pSrc->GetSamplesProduced());
    }
  }
  std::filesystem::remove(strOut);
  // The count of one run times the iterations, which relies on every run yielding the same number
  // of samples.
  const double dSamples = static_cast<double>(nSamples) * static_cast<double>(state.iterations());
  // 6615000 samples are 600 seconds of signal, so a run that takes 0.5 s shows as 1200.
  state.counters["x_real_time"] = benchmark::Counter(dSamples / 11025.0, benchmark::Counter::kIsRate);
  state.counters["ns_per_sample"] =
      benchmark::Counter(dSamples * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// UseRealTime bases the rates on elapsed time, so waiting on the disk counts as well as processor
// time.
BENCHMARK(BM_ChainWaveFileToWaveSave)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
