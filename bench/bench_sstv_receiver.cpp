// The SSTV receiver on a Scottie 1 transmission of 40 lines (about 18 s):
// the kernel alone, and the headless chain Wave File -> SSTV Receiver ->
// Image Viewer -> End beside the specified converter's chain Wave File ->
// FM Detector -> SSTV Image Converter -> Image Viewer -> End on the same
// file, as multiples of real time.
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "audio/ActionWaveFile.h"
#include "dsp/ActionFMDet.h"
#include "dsp/sstv/SSTVEncoder.h"
#include "dsp/sstv/SSTVReceiver.h"
#include "engine/ActionEnd.h"
#include "engine/ActionList.h"
#include "engine/RunState.h"
#include "framework/AppPalette.h"
#include "framework/HeadlessHost.h"
#include "imaging/ActionImageView.h"
#include "imaging/ActionSSTV.h"
#include "imaging/ActionSSTVReceiver.h"

namespace {

constexpr double kRate = 11025.0;

std::vector<double> Transmission() {
  const sstv::SMode& m = *sstv::FindMode(60);
  sstv::SPicture pic(m.nWidth, m.nHeight);
  for (size_t i = 0; i < pic.rgb.size(); ++i) pic.rgb[i] = static_cast<uint8_t>(i * 7 % 251);
  sstv::CEncoder enc(kRate, 0.5);
  enc.Vis(m.nVis);
  enc.Tone(sstv::kSyncHz, m.dLeadSyncMs);
  for (int32_t n = 0; n < 40; ++n) enc.Line(m, pic, n);
  enc.Tone(1500.0, 500.0);
  return enc.Take();
}

void BM_SSTVReceiverKernel(benchmark::State& state) {
  const std::vector<double> x = Transmission();
  int64_t nRows = 0;
  for (auto _ : state) {
    sstv::CReceiver rx(kRate, {});
    for (size_t i = 0; i < x.size(); i += 1024) {
      rx.Process(x.data() + i, static_cast<int32_t>(std::min<size_t>(1024, x.size() - i)));
      for (const auto& e : rx.Events()) nRows += e.kind == sstv::SReceiverEvent::Row;
      rx.Events().clear();
    }
    rx.Finish();
    for (const auto& e : rx.Events()) nRows += e.kind == sstv::SReceiverEvent::Row;
  }
  state.counters["x_real_time"] = benchmark::Counter(
      static_cast<double>(x.size()) / kRate * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["rows"] = static_cast<double>(nRows) / static_cast<double>(state.iterations());
}

// Runs a chain that reads the transmission from a WAVE file: the receiver
// (bConverter false) or the FM detector and the specified converter.
void RunChain(benchmark::State& state, bool bConverter) {
  CScopedHeadlessHost host;
  host->m_bQuiet = true;
  CAppPalette palette;
  palette.Build();
  host->m_pPalette = &palette;
  const std::vector<double> x = Transmission();
  const std::string strPath = (std::filesystem::temp_directory_path() /
                               ("quib_bench_sstv_" + std::to_string(getpid()) + ".wav"))
                                  .string();
  SF_INFO info{};
  info.samplerate = static_cast<int>(kRate);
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
  if (bConverter) {
    list.AddTail(new CActionFMDet);
    list.AddTail(new CActionSSTV);
  } else {
    list.AddTail(new CActionSSTVReceiver);
  }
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
  state.counters["x_real_time"] = benchmark::Counter(static_cast<double>(nSamples) / kRate, benchmark::Counter::kIsRate);
  state.counters["lines"] = static_cast<double>(nLines) / static_cast<double>(state.iterations());
}

void BM_SSTVReceiverChain(benchmark::State& state) { RunChain(state, false); }
void BM_SSTVImageConverterChain(benchmark::State& state) { RunChain(state, true); }

}  // namespace

BENCHMARK(BM_SSTVReceiverKernel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SSTVReceiverChain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SSTVImageConverterChain)->Unit(benchmark::kMillisecond);
