// What the receivers' benchmarks share: the speed as a multiple of real time,
// and a headless chain Wave File -> modules -> Image Viewer -> End reading a
// transmission from a 16-bit WAVE file.
#pragma once

#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/ActionEnd.h"
#include "engine/ActionList.h"
#include "engine/RunState.h"
#include "framework/AppPalette.h"
#include "framework/HeadlessHost.h"
#include "modules/audio/ActionWaveFile.h"
#include "modules/imaging/ActionImageView.h"

namespace benchrx {

// x_real_time: the seconds of signal at dRate taken in each second of the
// benchmark, for nSamples samples in all the iterations.
inline void CountRealTime(benchmark::State& state, double nSamples, double dRate) {
  state.counters["x_real_time"] = benchmark::Counter(nSamples / dRate, benchmark::Counter::kIsRate);
}

// Runs the chain over x (at dRate) in every iteration; addModules puts the
// modules between the source and the viewer. Counts x_real_time and the
// lines the viewer received a run.
inline void RunReceiverChain(benchmark::State& state, const std::vector<double>& x, double dRate,
                             const std::string& strName, const std::function<void(CActionList&)>& addModules) {
  CScopedHeadlessHost host;
  host->m_bQuiet = true;
  CAppPalette palette;
  palette.Build();
  host->m_pPalette = &palette;
  const std::string strPath =
      (std::filesystem::temp_directory_path() / ("quib_bench_" + strName + "_" + std::to_string(getpid()) + ".wav"))
          .string();
  SF_INFO info{};
  info.samplerate = static_cast<int>(dRate);
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(strPath.c_str(), SFM_WRITE, &info);
  if (!f) {
    state.SkipWithError("cannot write the recording");
    return;
  }
  sf_write_double(f, x.data(), static_cast<sf_count_t>(x.size()));
  sf_close(f);
  CActionList list;
  auto* pSource = new CActionWaveFile;
  pSource->m_strPath = strPath;
  list.AddTail(pSource);
  addModules(list);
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
    while (run.IsRunning()) run.IdleStep();
    nSamples += static_cast<int64_t>(x.size());
    nLines += pView->m_nLinesReceived;
  }
  std::filesystem::remove(strPath);
  CountRealTime(state, static_cast<double>(nSamples), dRate);
  state.counters["lines"] = static_cast<double>(nLines) / static_cast<double>(state.iterations());
}

}  // namespace benchrx
