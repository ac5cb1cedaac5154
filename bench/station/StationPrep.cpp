// Makes what bench/station.sh plays and runs: the station's document (Wave
// Input Device on DEVICE -> SSTV Receiver saving into DIR/pictures), our
// own transmissions in several modes as raw 16-bit samples at 11025 per
// second, and noise for the gaps; the schedule's entries go to stdout as
// "PATH RATE TAG SECONDS" (RATE 0: a WAVE file that says its own rate).
// Usage: quib_station_prep DIR DEVICE [RECORDINGS-DIR]
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/AvailableProcesses.h"
#include "app/QuibDoc.h"
#include "framework/HeadlessHost.h"
#include "kernels/sstv/SSTVEncoder.h"
#include "kernels/sstv/SSTVModes.h"
#include "modules/audio/ActionWaveIn.h"
#include "modules/imaging/ActionSSTVReceiver.h"

namespace {

bool WriteRaw(const std::string& strPath, const std::vector<double>& x) {
  std::vector<int16_t> v(x.size());
  for (size_t i = 0; i < x.size(); ++i)
    v[i] = static_cast<int16_t>(std::lround(std::fmax(-1.0, std::fmin(1.0, x[i])) * 32000.0));
  FILE* f = std::fopen(strPath.c_str(), "wb");
  if (!f) return false;
  const bool bOk = std::fwrite(v.data(), 2, v.size(), f) == v.size();
  return std::fclose(f) == 0 && bOk;
}

// Colour bars over a grey ramp, so that every channel is used.
sstv::SPicture Card(int32_t nWidth, int32_t nHeight) {
  sstv::SPicture p;
  p.nWidth = nWidth;
  p.nHeight = nHeight;
  p.rgb.resize(static_cast<size_t>(nWidth) * nHeight * 3);
  for (int32_t y = 0; y < nHeight; ++y)
    for (int32_t x = 0; x < nWidth; ++x) {
      uint8_t* q = &p.rgb[(static_cast<size_t>(y) * nWidth + x) * 3];
      const int nBar = x * 8 / nWidth;
      const uint8_t g = static_cast<uint8_t>(255 * y / std::max(1, nHeight - 1));
      q[0] = (nBar & 1) ? 230 : g;
      q[1] = (nBar & 2) ? 230 : g;
      q[2] = (nBar & 4) ? 230 : g;
    }
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "Usage: quib_station_prep DIR DEVICE [RECORDINGS-DIR]\n");
    return 64;
  }
  const std::filesystem::path dir = argv[1];
  const std::string strDevice = argv[2];
  std::filesystem::create_directories(dir / "pictures");
  {
    CScopedHeadlessHost host;
    host->m_bQuiet = true;
    RegisterAllActionClasses();
    CQuibDoc doc;
    doc.OnNewDocument();
    auto* pIn = new CActionWaveIn;
    pIn->m_strDeviceName = strDevice;
    auto* pRx = new CActionSSTVReceiver;
    pRx->m_bAutoSave = 1;
    pRx->m_strSaveFolder = (dir / "pictures").string();
    doc.m_list.Insert(pIn, doc.m_list.GetAt(0));
    doc.m_list.Insert(pRx, doc.m_list.GetAt(1));
    if (!doc.SaveToFile((dir / "station.quib").string())) {
      std::fprintf(stderr, "quib_station_prep: the document could not be saved\n");
      return 1;
    }
  }
  std::mt19937 rng(1);
  std::normal_distribution<double> g(0.0, 0.05);
  std::vector<double> noise(static_cast<size_t>(5 * 11025));
  for (double& d : noise) d = g(rng);
  if (!WriteRaw((dir / "noise.raw").string(), noise)) return 1;
  for (int nVis : {8, 56, 40, 12, 99, 60, 44, 59}) {
    const sstv::SMode* pMode = sstv::FindMode(nVis);
    if (!pMode) continue;
    const std::vector<double> x = sstv::Encode(*pMode, Card(pMode->nWidth, pMode->nHeight), 11025.0);
    const std::string strPath = (dir / ("tx-" + pMode->FileTag() + ".raw")).string();
    if (!WriteRaw(strPath, x)) return 1;
    std::printf("%s 11025 %s %.1f\n", strPath.c_str(), pMode->FileTag().c_str(), x.size() / 11025.0);
  }
  if (argc > 3) {
    const struct {
      const char* pszFile;
      int nVis;
    } recordings[] = {{"robot36.wav", 8}, {"martin1.wav", 44}, {"scottie1.wav", 60}, {"pd90.wav", 99},
                      {"wraase-sc2-120.wav", 63}};
    for (const auto& r : recordings) {
      const std::filesystem::path p = std::filesystem::path(argv[3]) / r.pszFile;
      const sstv::SMode* pMode = sstv::FindMode(r.nVis);
      std::error_code ec;
      const auto nBytes = std::filesystem::file_size(p, ec);
      if (ec || !pMode) continue;
      std::printf("%s 0 %s %.1f\n", p.string().c_str(), pMode->FileTag().c_str(), (nBytes - 44) / 2 / 15000.0);
    }
  }
  return 0;
}
