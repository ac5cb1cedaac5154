// Sound files and pictures beyond the specified formats, side by side with
// the specified path: a 16-bit WAVE at 11025 (read as specified) against a
// 48 kHz 32-bit float stereo WAVE (libsndfile + libsoxr), per output sample;
// and a received 640 x 496 picture written as a PNG file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "display/ImageWnd.h"
#include "framework/AppPalette.h"
#include "framework/HeadlessHost.h"
#include "modules/audio/ActionWaveFile.h"

namespace {

// The process id keeps runs going on side by side apart. The writers and CCleanup build names from
// the same suffixes, so a new suffix must also go into the list there.
std::string TempName(const std::string& strName) {
  return (std::filesystem::temp_directory_path() / ("quib-bench-formats-" + std::to_string(::getpid()) + strName))
      .string();
}

// 30 s of a 1 kHz tone: 16-bit mono or 32-bit float stereo.
std::string ToneWave(uint32_t nRate, bool bFloatStereo) {
  const std::string strPath = TempName(bFloatStereo ? "-float.wav" : "-pcm16.wav");
  // The library may call a benchmark function several times, and the tone is written only the
  // first time. The name holds the format but not the rate, so each format must keep to a single
  // rate.
  if (std::filesystem::exists(strPath)) return strPath;
  const uint16_t nChannels = bFloatStereo ? 2 : 1, nBits = bFloatStereo ? 32 : 16;
  const uint32_t nFrames = nRate * 30, nBlock = nChannels * nBits / 8u, nData = nFrames * nBlock;
  std::vector<uint8_t> v;
  auto put = [&](uint32_t n, int nBytes) {
    for (int i = 0; i < nBytes; ++i) v.push_back(static_cast<uint8_t>(n >> (8 * i)));
  };
  auto id = [&](const char* p) { v.insert(v.end(), p, p + 4); };
  v.reserve(44 + nData);
  id("RIFF");
  // The RIFF size leaves out its own 8 bytes: 44 header bytes - 8 = 36, plus the data.
  put(36 + nData, 4);
  id("WAVE");
  id("fmt ");
  put(16, 4);
  put(bFloatStereo ? 3 : 1, 2);
  put(nChannels, 2);
  put(nRate, 4);
  put(nRate * nBlock, 4);
  put(nBlock, 2);
  put(nBits, 2);
  id("data");
  put(nData, 4);
  for (uint32_t i = 0; i < nFrames; ++i) {
    const double x = 0.6 * std::sin(2 * M_PI * 1000.0 * i / nRate);
    for (int c = 0; c < nChannels; ++c) {
      if (bFloatStereo) {
        const float f = static_cast<float>(x);
        uint32_t u;
        // Copies the float's bit pattern; a cast to uint32_t would convert the value instead.
        std::memcpy(&u, &f, 4);
        put(u, 4);
      } else {
        // Through int16_t first, because converting a negative double straight to unsigned is
        // undefined: -19660.2 becomes -19660, stored as 45876.
        put(static_cast<uint16_t>(static_cast<int16_t>(32767 * x)), 2);
      }
    }
  }
  // The temporary stream closes at the end of this statement, so the file is flushed before its
  // path is returned.
  std::ofstream(strPath, std::ios::binary).write(reinterpret_cast<const char*>(v.data()), v.size());
  return strPath;
}

// Its destructor runs at normal program exit, after the benchmarks; the error_code overload keeps
// remove from throwing there.
struct CCleanup {
  ~CCleanup() {
    std::error_code ec;
    for (const char* p : {"-float.wav", "-pcm16.wav", "-picture.png"}) std::filesystem::remove(TempName(p), ec);
  }
} g_cleanup;

void PlayFile(benchmark::State& state, const std::string& strPath) {
  CScopedHeadlessHost host;
  host->m_bQuiet = true;
  CActionWaveFile src;
  src.CreatePanel();
  src.m_strPath = strPath;
  int64_t nSamples = 0;
  // One iteration plays the whole file, until Process returns false. Nothing downstream takes the
  // records, so the queue is emptied after each step.
  for (auto _ : state) {
    if (!src.Start(1, false)) {
      state.SkipWithError("refused");
      return;
    }
    while (src.Process(0, 0)) src.m_qOut.RemoveAll();
    nSamples += src.GetSamplesProduced();
    src.Stop();
  }
  // The inverted rate is seconds / (samples * 1e-9): 2 ms for 1,000,000 samples gives 2.
  state.counters["ns_per_sample"] = benchmark::Counter(static_cast<double>(nSamples) * 1e-9,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The file is written while the arguments are evaluated, outside the timed loop.
void BM_SoundSpecifiedPcm16At11025(benchmark::State& s) { PlayFile(s, ToneWave(11025, false)); }
void BM_SoundFloatStereo48000(benchmark::State& s) { PlayFile(s, ToneWave(48000, true)); }
BENCHMARK(BM_SoundSpecifiedPcm16At11025)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoundFloatStereo48000)->Unit(benchmark::kMillisecond);

// A picture as a receiver delivers it: smooth colours with some grain.
void BM_PngOfReceived640x496(benchmark::State& state) {
  CScopedHeadlessHost host;
  host->m_bQuiet = true;
  CAppPalette palette;
  palette.Build();
  CImageWnd wnd;
  wnd.Create(496, &palette);
  uint32_t nNoise = 12345;
  for (int y = 0; y < 496; ++y) {
    CDspRecordRef r;
    r.NewRecord();
    r->Allocate(640, dspRGBQUAD);
    r->m_nCount = 640;
    for (int x = 0; x < 640; ++x) {
      // The fixed seed gives the same grain on every run; bits 16 to 18 are used because this
      // generator's lowest bits repeat quickly.
      nNoise = nNoise * 1103515245u + 12345u;
      const int g = static_cast<int>((nNoise >> 16) & 7);
      // The mask wraps rather than clamps: at x = 639 with g = 7, 262 becomes 6.
      r->Quads()[x] = {static_cast<uint8_t>((x * 255 / 639 + g) & 255), static_cast<uint8_t>((y / 2 + g) & 255),
                       static_cast<uint8_t>(((x + y) / 5 + g) & 255), 0};
    }
    wnd.AddLine(r);
  }
  const std::string strPath = TempName("-picture.png");
  for (auto _ : state)
    if (!wnd.SavePng(strPath)) state.SkipWithError("not written");
}
BENCHMARK(BM_PngOfReceived640x496)->Unit(benchmark::kMillisecond);

}  // namespace
