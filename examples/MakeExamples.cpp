// Writes the example documents and the short recordings they play into one
// folder: the recordings come from the project's own encoders, the documents
// from the document model, so both are exactly what the program reads.
// Usage: quib-make-examples FOLDER
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/AvailableProcesses.h"
#include "app/QuibDoc.h"
#include "framework/HeadlessHost.h"
#include "modules/audio/ActionWaveFile.h"
#include "modules/audio/ActionWaveIn.h"
#include "modules/audio/ActionWaveSave.h"
#include "modules/dsp/ActionFIR.h"
#include "modules/dsp/ActionFMDet.h"
#include "modules/dsp/ActionGain.h"
#include "modules/dsp/ActionSpectrumView.h"
#include "modules/dsp/ActionWaveView.h"
#include "modules/imaging/ActionFAX.h"
#include "modules/imaging/ActionImageView.h"
#include "modules/imaging/ActionSSTV.h"
#include "tests/FaxTestEncoder.h"
#include "tests/SstvTestEncoder.h"

// The receivers, scopes and waterfall, where this build has them.
#if __has_include("modules/imaging/ActionSSTVReceiver.h") && __has_include("kernels/sstv/SSTVEncoder.h")
#include "kernels/sstv/SSTVEncoder.h"
#include "modules/imaging/ActionSSTVReceiver.h"
#include "pictures/PictureFiles.h"
#define QUIB_EXAMPLE_SSTV_RECEIVER 1
#endif
#if __has_include("modules/imaging/ActionFAXReceiver.h")
#include "kernels/fax/FaxMode.h"
#include "modules/imaging/ActionFAXReceiver.h"
#define QUIB_EXAMPLE_FAX_RECEIVER 1
#endif
#if __has_include("modules/dsp/ActionWaterfall.h") && __has_include("modules/dsp/ActionTrigScope.h")
#include "modules/dsp/ActionTrigScope.h"
#include "modules/dsp/ActionWaterfall.h"
#define QUIB_EXAMPLE_WATERFALL 1
#endif

namespace {

constexpr double kRate = 11025.0;
constexpr double kTwoPi = 6.28318530718;

int16_t ToPcm(double x) { return static_cast<int16_t>(std::lround(std::clamp(x, -1.0, 32767.0 / 32768.0) * 32768.0)); }

RGBQUAD Rgb(int r, int g, int b) {
  return RGBQUAD{static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r), 0};
}

// A colour picture for the SSTV recording: bars, a rainbow, and a sun over the sea.
CPicture SstvPicture(int nLines) {
  CPicture p;
  p.nWidth = 340;
  p.nHeight = nLines;
  p.pixels.resize(static_cast<size_t>(340 * nLines));
  // White, yellow, cyan, green, magenta, red, blue, black.
  const RGBQUAD bars[8] = {Rgb(255, 255, 255), Rgb(255, 255, 0), Rgb(0, 255, 255), Rgb(0, 255, 0),
                           Rgb(255, 0, 255),   Rgb(255, 0, 0),   Rgb(0, 0, 255),   Rgb(0, 0, 0)};
  for (int y = 0; y < nLines; ++y)
    for (int x = 0; x < 340; ++x) {
      RGBQUAD& q = p.At(x, y);
      if (y < nLines / 4) {
        q = bars[x * 8 / 340];
      } else if (y < nLines / 3) {
        // A rainbow across the picture.
        const double h = 6.0 * x / 340.0;
        auto ramp = [&](double d) { return static_cast<uint8_t>(255.0 * std::clamp(2.0 - std::abs(std::fmod(h + d, 6.0) - 2.0), 0.0, 1.0)); };
        q = Rgb(ramp(0.0), ramp(4.0), ramp(2.0));
      } else {
        const double dx = x - 170.0, dy = y - nLines * 0.62;
        const bool bSea = y > nLines * 0.7;
        if (!bSea && dx * dx + dy * dy < (nLines * 0.12) * (nLines * 0.12))
          q = Rgb(255, 220, 40);  // the sun
        else if (bSea)
          q = Rgb(0, 60 + (y * 7 + x / 9) % 40, 140 + (x / 5 + y) % 60);
        else
          q = Rgb(90 + y * 100 / nLines, 150 + y * 60 / nLines, 235);
      }
    }
  return p;
}

// A weather chart: white paper, a grid, isobars round a low and a high, and
// a coast. Brightness 0 (black) to 1 (white) of pixel x, y of a chart nWidth
// wide and nLines high; dScale stretches the drawing across wider charts.
double ChartBrightness(int x, int y, int nWidth, int nLines, double dScale) {
  double g = 1.0;
  const double u = x / dScale;
  if (static_cast<int>(u) % 96 == 0 || y % 24 == 0) g = 0.6;  // grid
  auto ring = [&](double cx, double cy, double dStep) {
    const double r = std::hypot((x - cx) / (2.5 * dScale), y - cy);
    return r > 6 && r < 5 * dStep && std::fmod(r, dStep) < 1.5;
  };
  if (ring(nWidth * 0.3, nLines * 0.4, 16.0) || ring(nWidth * 0.72, nLines * 0.45, 20.0)) g = 0.0;
  const double coast = nLines * 0.8 + 8.0 * std::sin(u / 40.0) + 4.0 * std::sin(u / 13.0);
  if (std::abs(y - coast) < 1.0 || (y > coast && (x + y) % 6 == 0)) g = 0.2;
  return g;
}

// The chart for the FAX Image Converter: sent as brightness (white at full
// scale), each pixel for the time the converter cuts it.
std::vector<int16_t> FaxRecording(int nLines, double dLinesPerMinute, double dLinesPerInch) {
  const int nWidth = static_cast<int>(dLinesPerInch * 18);
  const double S = kRate * 60 / (dLinesPerMinute * nWidth);
  std::vector<int16_t> pcm;
  for (int y = 0; y < nLines; ++y)
    for (int x = 0; x < nWidth; ++x) {
      const double g = ChartBrightness(x, y, nWidth, nLines, 1.0);
      const size_t nEnd = static_cast<size_t>(S * (static_cast<double>(y) * nWidth + x + 1) + 0.5);
      while (pcm.size() <= nEnd) pcm.push_back(ToPcm(g == 1.0 ? 1.0 : (g * 255 + 0.5) / 255));
    }
  for (int i = 0; i < 500; ++i) pcm.push_back(ToPcm(0.5));
  return pcm;
}

#ifdef QUIB_EXAMPLE_FAX_RECEIVER
// The chart as a radio-fax station sends it: start tone, phasing, the chart
// on the 1900 Hz subcarrier, stop tone.
std::vector<int16_t> FaxTransmission(int nLines, int nLinesPerMinute, int nIoc) {
  const CFaxIoc* pIoc = FindFaxIoc(nIoc);
  faxtest::CChart chart;
  chart.nWidth = pIoc ? pIoc->nPixels : 1809;
  chart.nHeight = nLines;
  chart.pixels.resize(static_cast<size_t>(chart.nWidth) * nLines);
  for (int y = 0; y < nLines; ++y)
    for (int x = 0; x < chart.nWidth; ++x)
      chart.pixels[static_cast<size_t>(y) * chart.nWidth + x] =
          static_cast<uint8_t>(255.0 * ChartBrightness(x, y, chart.nWidth, nLines, chart.nWidth / 864.0) + 0.5);
  faxtest::CTransmission tx;
  tx.nLinesPerMinute = nLinesPerMinute;
  tx.dStartToneHz = nIoc == 288 ? 675.0 : 300.0;
  std::vector<int16_t> pcm;
  for (double d : faxtest::Transmit(tx, chart).samples) pcm.push_back(ToPcm(d));
  return pcm;
}
#endif

#ifdef QUIB_EXAMPLE_SSTV_RECEIVER
// The SSTV picture in a mode with its VIS header, as a station sends it.
std::vector<int16_t> SstvTransmission(int32_t nVis) {
  const sstv::SMode* pMode = sstv::FindMode(nVis);
  if (!pMode) return {};
  CPicture src = SstvPicture(pMode->nHeight);
  sstv::SPicture pic(pMode->nWidth, pMode->nHeight);
  for (int y = 0; y < pMode->nHeight; ++y)
    for (int x = 0; x < pMode->nWidth; ++x) {
      const RGBQUAD& q = src.At(x * 340 / pMode->nWidth, y);
      uint8_t* p = pic.At(x, y);
      p[0] = q.rgbRed, p[1] = q.rgbGreen, p[2] = q.rgbBlue;
    }
  std::vector<int16_t> pcm(static_cast<size_t>(kRate / 2), 0);  // half a second of quiet first
  for (double d : sstv::Encode(*pMode, pic, kRate, true)) pcm.push_back(ToPcm(d));
  pcm.resize(pcm.size() + static_cast<size_t>(kRate / 2), 0);
  return pcm;
}
#endif

// Two tones and a slow sweep, for the scope and the analyser.
std::vector<int16_t> ToneRecording(double dSeconds) {
  std::vector<int16_t> pcm;
  double dSweep = 0.0;
  for (int i = 0; i < static_cast<int>(dSeconds * kRate); ++i) {
    const double t = i / kRate;
    dSweep += kTwoPi * (300.0 + 3000.0 * std::fmod(t, 5.0) / 5.0) / kRate;
    pcm.push_back(ToPcm(0.4 * std::sin(kTwoPi * 1000.0 * t) + 0.2 * std::sin(kTwoPi * 2200.0 * t) + 0.15 * std::sin(dSweep)));
  }
  return pcm;
}

// An 800 Hz tone buried in noise, for the filter.
std::vector<int16_t> NoisyRecording(double dSeconds) {
  std::vector<int16_t> pcm;
  uint32_t nSeed = 12345;
  for (int i = 0; i < static_cast<int>(dSeconds * kRate); ++i) {
    nSeed = nSeed * 1103515245u + 12345u;
    const double dNoise = ((nSeed >> 16) & 0x7FFF) / 16384.0 - 1.0;
    pcm.push_back(ToPcm(0.2 * std::sin(kTwoPi * 800.0 * i / kRate) + 0.5 * dNoise));
  }
  return pcm;
}

// Panels beside the control panel (about 450 pixels wide), each a little
// below the last; no size: each opens at its own default size.
CRect PanelAt(int nIndex, int cx, int cy) {
  const int x = 460 + 24 * nIndex, y = 10 + 40 * nIndex;
  return CRect(x, y, x + cx, y + cy);
}

bool Save(const std::filesystem::path& folder, const char* pszName, const std::vector<CAction*>& chain) {
  CQuibDoc doc;
  doc.OnNewDocument();
  CAction* pEnd = doc.m_list.GetAt(0);
  for (CAction* p : chain) doc.m_list.Insert(p, pEnd);
  // No window rectangles: the examples open wherever the workbench is.
  const std::string strPath = (folder / pszName).string();
  if (!doc.SaveToFile(strPath)) return false;
  std::printf("%s\n", strPath.c_str());
  return true;
}

// A Wave File playing the recording of that name beside the document.
CActionWaveFile* FileSource(const char* pszName) {
  auto* p = new CActionWaveFile;
  p->m_strPath = pszName;
  p->m_strFileTitle = pszName;
  return p;
}

// A recording into a receiver, with a viewer of nViewLines: the receiver's
// own window shows the picture large; the source and the viewer stand below
// the control panel, nothing covering another.
bool SaveFileReceiver(const std::filesystem::path& folder, const char* pszName, const char* pszRecording, CAction* pRx,
                      int nViewLines) {
  auto* pSource = FileSource(pszRecording);
  auto* pView = new CActionImageView;
  pView->m_nBufferLines = nViewLines;
  pSource->m_rcPanel = CRect(0, 340, 0, 0);
  pRx->m_rcPanel = CRect(460, 10, 1270, 600);
  pView->m_rcPanel = CRect(0, 460, 450, 700);
  return Save(folder, pszName, {pSource, pRx, pView});
}

// A live document: the sound card into the receiver, every picture kept in
// a folder every account can have, and a viewer of nViewLines at rcView.
template <class TReceiver>
bool SaveLive(const std::filesystem::path& folder, const char* pszName, TReceiver* pRx, int nViewLines,
              const CRect& rcView) {
  auto* pIn = new CActionWaveIn;
  pRx->m_bAutoSave = 1;
  pRx->m_strSaveFolder = kPicturesFolder;
  auto* pView = new CActionImageView;
  pView->m_nBufferLines = nViewLines;
  pIn->m_rcPanel = PanelAt(0, 0, 0);
  pRx->m_rcPanel = PanelAt(1, 0, 0);
  pView->m_rcPanel = rcView;
  return Save(folder, pszName, {pIn, pRx, pView});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: quib-make-examples FOLDER\n");
    return 64;
  }
  const std::filesystem::path folder(argv[1]);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  RegisterAllActionClasses();
  CScopedHeadlessHost host;

  // Recordings, named as the documents store them: beside the document.
  CPicture pic = SstvPicture(256);
  WriteWave((folder / "sstv-scottie2.wav").string(), EncodeScottie(pic, kScottie2));
  WriteWave((folder / "fax-chart.wav").string(), FaxRecording(200, 120.0, 48.0));
  WriteWave((folder / "tones.wav").string(), ToneRecording(10.0));
  WriteWave((folder / "noisy-tone.wav").string(), NoisyRecording(10.0));

  bool bOK = true;
#ifdef QUIB_EXAMPLE_SSTV_RECEIVER
  {
    // Receive SSTV in any mode: the receiver finds the mode from the VIS header.
    WriteWave((folder / "sstv-martin1.wav").string(), SstvTransmission(44));
    auto* pRx = new CActionSSTVReceiver;
    // Every picture received is kept, in a folder every account can have.
    pRx->m_bAutoSave = 1;
    pRx->m_strSaveFolder = kPicturesFolder;
    bOK &= SaveFileReceiver(folder, "sstv-receiver.quib", "sstv-martin1.wav", pRx, 256);
  }
#endif
#ifdef QUIB_EXAMPLE_FAX_RECEIVER
  {
    // Receive a fax chart as a station sends it: start tone, phasing, chart, stop.
    WriteWave((folder / "fax-station.wav").string(), FaxTransmission(240, 240, 576));
    auto* pRx = new CActionFAXReceiver;
    pRx->m_nLinesPerMinute = 240;
    pRx->m_nIoc = 576;
    bOK &= SaveFileReceiver(folder, "fax-receiver.quib", "fax-station.wav", pRx, 240);
  }
#endif
#ifdef QUIB_EXAMPLE_WATERFALL
  {
    // Look at a signal on the waterfall and a triggered scope.
    auto* pSource = FileSource("tones.wav");
    auto* pScope = new CActionTrigScope;
    auto* pFall = new CActionWaterfall;
    pSource->m_rcPanel = PanelAt(0, 0, 0);
    pScope->m_rcPanel = CRect(460, 40, 0, 0);  // at the default size
    pFall->m_rcPanel = CRect(460, 404, 1100, 716);
    bOK &= Save(folder, "waterfall-and-scope.quib", {pSource, pScope, pFall});
  }
#endif
  {
    // Decode an SSTV recording: Wave File, FM Detector, SSTV, Image Viewer.
    auto* pSource = FileSource("sstv-scottie2.wav");
    auto* pDet = new CActionFMDet;
    auto* pSSTV = new CActionSSTV;
    pSSTV->m_nMode = kScottie2.nMode;
    auto* pView = new CActionImageView;
    pView->m_nBufferLines = 256;
    pSource->m_rcPanel = PanelAt(0, 0, 0);
    pDet->m_rcPanel = PanelAt(1, 0, 0);
    pSSTV->m_rcPanel = PanelAt(2, 0, 0);
    pView->m_rcPanel = CRect(460, 340, 1110, 700);
    bOK &= Save(folder, "sstv-recording.quib", {pSource, pDet, pSSTV, pView});
  }
#ifdef QUIB_EXAMPLE_SSTV_RECEIVER
  {
    // Receive SSTV live: the sound card instead of the file, into the
    // receiver, which follows the card's own clock.
    bOK &= SaveLive(folder, "sstv-live.quib", new CActionSSTVReceiver, 256, CRect(460, 340, 1110, 700));
  }
#endif
#ifdef QUIB_EXAMPLE_FAX_RECEIVER
  {
    // Receive weather charts live.
    auto* pRx = new CActionFAXReceiver;
    pRx->m_nLinesPerMinute = 120;
    pRx->m_nIoc = 576;
    bOK &= SaveLive(folder, "fax-live.quib", pRx, 1200, CRect(460, 330, 1270, 700));
  }
#endif
  {
    // Receive a fax chart: Wave File, FAX, Image Viewer.
    auto* pSource = FileSource("fax-chart.wav");
    auto* pFAX = new CActionFAX;
    auto* pView = new CActionImageView;
    pView->m_nBufferLines = 200;
    pSource->m_rcPanel = PanelAt(0, 0, 0);
    pFAX->m_rcPanel = PanelAt(1, 0, 0);
    pView->m_rcPanel = CRect(460, 330, 1270, 700);
    bOK &= Save(folder, "fax-chart.quib", {pSource, pFAX, pView});
  }
  {
    // Look at a signal: Wave File, Oscilloscope, Spectrum Analyser.
    auto* pSource = FileSource("tones.wav");
    auto* pScope = new CActionWaveView;
    auto* pSpectrum = new CActionSpectrumView;
    pSource->m_rcPanel = PanelAt(0, 0, 0);
    pScope->m_rcPanel = CRect(460, 150, 820, 490);
    pSpectrum->m_rcPanel = CRect(830, 150, 1190, 490);
    bOK &= Save(folder, "look-at-a-signal.quib", {pSource, pScope, pSpectrum});
  }
  {
    // Filter and record: Wave File, FIR band pass round 800 Hz, Gain, Wave File Save.
    auto* pSource = FileSource("noisy-tone.wav");
    auto* pFIR = new CActionFIR;
    pFIR->m_nType = 172;  // band pass
    pFIR->m_nLength = 128;
    pFIR->m_dEdge0 = 700.0;
    pFIR->m_dEdge1 = 900.0;
    auto* pGain = new CActionGain;
    pGain->m_dGain = 2.0;
    auto* pSave = new CActionWaveSave;
    pSave->m_strPath = "filtered.wav";
    pSave->m_strFileTitle = "filtered.wav";
    pSource->m_rcPanel = PanelAt(0, 0, 0);
    pFIR->m_rcPanel = PanelAt(1, 0, 0);
    pGain->m_rcPanel = PanelAt(2, 0, 0);
    pSave->m_rcPanel = PanelAt(3, 0, 0);
    bOK &= Save(folder, "filter-and-record.quib", {pSource, pFIR, pGain, pSave});
  }
  return bOK ? 0 : 1;
}
