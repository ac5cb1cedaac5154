// The FAX receiver on a broadcast-like transmission at IOC 576 and 120
// lines per minute: the kernel alone, and the headless chain Wave File ->
// FAX Receiver -> Image Viewer -> End, as multiples of real time.
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "audio/ActionWaveFile.h"
#include "dsp/fax/FaxReceiverCore.h"
#include "engine/ActionEnd.h"
#include "engine/ActionList.h"
#include "engine/RunState.h"
#include "framework/AppPalette.h"
#include "framework/HeadlessHost.h"
#include "imaging/ActionFAXReceiver.h"
#include "imaging/ActionImageView.h"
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
  state.counters["x_real_time"] =
      benchmark::Counter(static_cast<double>(x.size()) / 11025.0 * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  state.counters["lines"] = static_cast<double>(nLines) / static_cast<double>(state.iterations());
}

void BM_FaxReceiverChain(benchmark::State& state) {
  CScopedHeadlessHost host;
  host->m_bQuiet = true;
  CAppPalette palette;
  palette.Build();
  host->m_pPalette = &palette;
  const std::vector<double> x = Transmission();
  const std::string strPath =
      (std::filesystem::temp_directory_path() / ("quib_bench_fax_" + std::to_string(getpid()) + ".wav")).string();
  SF_INFO info{};
  info.samplerate = 11025;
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
  list.AddTail(new CActionFAXReceiver);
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
  state.counters["x_real_time"] =
      benchmark::Counter(static_cast<double>(nSamples) / 11025.0, benchmark::Counter::kIsRate);
  state.counters["lines"] = static_cast<double>(nLines) / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(BM_FaxReceiverKernel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaxReceiverChain)->Unit(benchmark::kMillisecond);
