// End to end: a picture encoded as a Scottie 1 signal in a WAVE file, decoded
// by quib-run through Wave File -> FM Detector -> SSTV -> Image Viewer, saved
// with --save-image and compared with the original.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/AppPalette.h"
#include "app/QuibDoc.h"
#include "audio/ActionWaveFile.h"
#include "dsp/ActionFMDet.h"
#include "framework/HeadlessHost.h"
#include "imaging/ActionImageView.h"
#include "imaging/ActionSSTV.h"
#include "imaging/DIB.h"
#include "tests/app/DocTestSupport.h"

namespace {

const std::string kQuibRun = std::string(QUIB_BINARY_DIR) + "/quib-run";

struct CPicture {
  int nWidth = 0, nHeight = 0;
  std::vector<RGBQUAD> pixels;  // top row first
  RGBQUAD& At(int x, int y) { return pixels[static_cast<size_t>(y * nWidth + x)]; }
};

// Blocks of 20 x 6 pixels in colours of the palette's colour cube (levels 0,
// 42, 85, 127, 170, 212), so that the viewer's palette shows them unchanged.
CPicture TestCard(int nLines) {
  static const uint8_t kLevels[6] = {0, 42, 85, 127, 170, 212};
  CPicture p;
  p.nWidth = 340;
  p.nHeight = nLines;
  p.pixels.resize(static_cast<size_t>(340 * nLines));
  for (int y = 0; y < nLines; ++y)
    for (int x = 0; x < 340; ++x) {
      int bx = x / 20, by = y / 6;
      p.At(x, y) = {kLevels[(bx + 2 * by) % 6], kLevels[(bx * 5 + by) % 6], kLevels[(bx / 3 + by * 4) % 6], 0};
    }
  return p;
}

// Scottie 1 as the converter times it: each line of 430 ms starts with a
// line-sync tone of 1200 Hz; then the red, green and blue scans of 340 pixels
// follow without gaps, pixel j of the line (0 .. 1019) sounding during the
// pixel time that ends porch + j pixel times after the line start (the
// converter takes each pixel as the mean of the pixel time before that
// instant). A brightness v is sent as 1500 + (v + 0.5) / 0.31875 Hz, the
// middle of the converter's step for v.
//
// The FM detector reports the sync tone only once most of a period of it has
// passed, and a pixel tone sooner, so the converter's line start falls about
// 0.5 ms (a pixel and a bit) after the sync begins, relative to the pixels.
// The sync leads the pixel timing by that much, as a transmitter tuned to
// this receiver would send it.
struct CModeTiming {
  int32_t nMode;
  double dPorch, dPixel, dLine;  // ms
};
constexpr CModeTiming kScottie1 = {1, 5.0, 0.41666666666666663, 430.0};
constexpr CModeTiming kScottie2 = {2, 10.0, 0.26245098039215686, 277.7};

std::vector<int16_t> EncodeScottie(CPicture& pic, const CModeTiming& m) {
  const double fs = 11025.0, dPorch = m.dPorch, dPixel = m.dPixel, dLine = m.dLine, dSyncLead = 0.5;
  std::vector<double> freq;  // Hz per sample
  auto Tone = [&](double dHz, double dUntilMs) {
    while (freq.size() < static_cast<size_t>(dUntilMs * fs / 1000.0)) freq.push_back(dHz);
  };
  double t0 = 60.0;  // a lead-in of high tone
  Tone(1900.0, t0);
  for (int y = 0; y < pic.nHeight; ++y) {
    double o = t0 + y * dLine;
    Tone(1200.0, o + dSyncLead + dPorch - dPixel);
    o += dSyncLead;
    for (int j = 0; j < 1020; ++j) {
      const RGBQUAD& q = pic.At(j % 340, y);
      int v = j < 340 ? q.rgbRed : j < 680 ? q.rgbGreen : q.rgbBlue;
      Tone(1500.0 + (v + 0.5) / 0.31875, o + dPorch + j * dPixel);
    }
    Tone(1500.0, o - dSyncLead + dLine);
  }
  Tone(1500.0, t0 + pic.nHeight * dLine + 40.0);  // completes the last line, starts no other
  std::vector<int16_t> pcm;
  double dPhase = 0.0;
  for (double f : freq) {
    dPhase += 6.28318530718 * f / fs;
    pcm.push_back(static_cast<int16_t>(std::lround(0.8 * 32767.0 * std::sin(dPhase))));
  }
  return pcm;
}

void WriteWave(const std::string& strPath, const std::vector<int16_t>& pcm) {
  std::vector<uint8_t> v;
  auto U16 = [&](uint32_t n) {
    v.push_back(static_cast<uint8_t>(n));
    v.push_back(static_cast<uint8_t>(n >> 8));
  };
  auto U32 = [&](uint32_t n) {
    U16(n & 0xFFFF);
    U16(n >> 16);
  };
  auto Tag = [&](const char* p) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(p[i]));
  };
  const uint32_t nData = static_cast<uint32_t>(pcm.size() * 2);
  Tag("RIFF");
  U32(36 + nData);
  Tag("WAVE");
  Tag("fmt ");
  U32(16);
  U16(1);
  U16(1);
  U32(11025);
  U32(22050);
  U16(2);
  U16(16);
  Tag("data");
  U32(nData);
  for (int16_t s : pcm) U16(static_cast<uint16_t>(s));
  WriteBytes(strPath, v);
}

struct CEndToEndCase {
  CModeTiming timing;
  double dMaxError;  // mean absolute error per channel
  double dMinExact;  // share of pixels decoded exactly
};

class SSTVEndToEnd : public ::testing::TestWithParam<CEndToEndCase> {};

TEST_P(SSTVEndToEnd, ARecordingDecodesToThePicture) {
  const CModeTiming kMode = GetParam().timing;
  ASSERT_EQ(access(kQuibRun.c_str(), X_OK), 0) << kQuibRun << " is not built";
  RegisterAllActionClasses();
  CScratchDir dir;
  const int nLines = 24;
  CPicture pic = TestCard(nLines);
  const std::string strWave = dir / "scottie1.wav", strDoc = dir / "sstv.quib", strBmp = dir / "picture.bmp";
  WriteWave(strWave, EncodeScottie(pic, kMode));
  {
    CScopedHeadlessHost host;
    CQuibDoc doc;
    doc.OnNewDocument();
    auto* pSource = new CActionWaveFile;
    pSource->m_strPath = strWave;
    auto* pSSTV = new CActionSSTV;
    pSSTV->m_nMode = kMode.nMode;
    auto* pView = new CActionImageView;
    pView->m_nBufferLines = nLines;
    CAction* pEnd = doc.m_list.GetAt(0);
    doc.m_list.Insert(pSource, pEnd);
    doc.m_list.Insert(new CActionFMDet, pEnd);
    doc.m_list.Insert(pSSTV, pEnd);
    doc.m_list.Insert(pView, pEnd);
    ASSERT_TRUE(doc.SaveToFile(strDoc));
  }
  const std::string strCmd = "'" + kQuibRun + "' '" + strDoc + "' --quiet --save-image 4='" + strBmp + "' 2>'" +
                             std::string(dir / "err.txt") + "'";
  ASSERT_EQ(std::system(strCmd.c_str()), 0);
  EXPECT_TRUE(ReadBytes(dir / "err.txt").empty());

  CScopedHeadlessHost host;
  CDIB dib;
  ASSERT_TRUE(dib.Load(strBmp));
  ASSERT_EQ(dib.GetWidth(), 340);
  ASSERT_EQ(dib.GetHeight(), nLines);
  ASSERT_EQ(dib.GetBitCount(), 8);
  // Mean absolute error per channel over every pixel, in 8-bit levels, of the
  // decoded colours (the saved colour table) against the original. Errors
  // come from the detector's smoothing at block edges (the first and last
  // column of each 20-pixel block) and from the first red pixel of each line,
  // which averages the line sync.
  double dSum[3] = {0, 0, 0};
  int nExact = 0;
  for (int y = 0; y < nLines; ++y)
    for (int x = 0; x < 340; ++x) {
      const RGBQUAD& c = dib.GetColorTable()[*dib.GetPixelPtr(x, y)];
      const RGBQUAD& o = pic.At(x, y);
      dSum[0] += std::abs(c.rgbRed - o.rgbRed);
      dSum[1] += std::abs(c.rgbGreen - o.rgbGreen);
      dSum[2] += std::abs(c.rgbBlue - o.rgbBlue);
      nExact += c.rgbRed == o.rgbRed && c.rgbGreen == o.rgbGreen && c.rgbBlue == o.rgbBlue;
    }
  const double nPixels = 340.0 * nLines;
  const char* kNames[3] = {"red", "green", "blue"};
  for (int i = 0; i < 3; ++i) {
    std::printf("mean absolute error %s: %.3f\n", kNames[i], dSum[i] / nPixels);
    EXPECT_LT(dSum[i] / nPixels, GetParam().dMaxError) << kNames[i];
  }
  std::printf("pixels exactly right: %.2f %%\n", 100.0 * nExact / nPixels);
  EXPECT_GT(nExact / nPixels, GetParam().dMinExact);
}

// Scottie 1 measured about 0.4 red, 0.7 green, 0.9 blue and 94 % exact;
// decoded one pixel off it gives 2 to 5 and 90 %. Scottie 2's pixels are
// shorter than a period of the tone, so the detector smears its edges more:
// about 0.7, 1.4, 1.7 and 92 %.
INSTANTIATE_TEST_SUITE_P(Modes, SSTVEndToEnd,
                         ::testing::Values(CEndToEndCase{kScottie1, 1.5, 0.92}, CEndToEndCase{kScottie2, 2.5, 0.88}),
                         [](const auto& info) { return info.param.timing.nMode == 1 ? "Scottie1" : "Scottie2"; });

TEST(SSTVSaveImage, NeedsAStepThatIsAnImageViewer) {
  ASSERT_EQ(access(kQuibRun.c_str(), X_OK), 0) << kQuibRun << " is not built";
  RegisterAllActionClasses();
  CScratchDir dir;
  const std::string strDoc = dir / "view.quib", strErr = dir / "err.txt";
  {
    CScopedHeadlessHost host;
    CQuibDoc doc;
    doc.OnNewDocument();
    doc.m_list.Insert(new CActionFMDet, doc.m_list.GetAt(0));
    ASSERT_TRUE(doc.SaveToFile(strDoc));
  }
  auto Run = [&](const std::string& strArgs) {
    std::string strCmd =
        "'" + kQuibRun + "' '" + strDoc + "' --max-steps 0 " + strArgs + " 2>'" + strErr + "' >/dev/null";
    int n = std::system(strCmd.c_str());
    return WIFEXITED(n) ? WEXITSTATUS(n) : -1;
  };
  EXPECT_EQ(Run("--save-image 1='" + std::string(dir / "a.bmp") + "'"), 1);
  auto err = ReadBytes(strErr);
  EXPECT_EQ(std::string(err.begin(), err.end()), "QUIB - Venquist: Step 1 is not an Image Viewer.\n");
  EXPECT_EQ(Run("--save-image 5=x.bmp"), 1);
  for (const char* psz : {"--save-image 0=x.bmp", "--save-image x.bmp", "--save-image 2=", "--save-image"})
    EXPECT_EQ(Run(psz), 64) << psz;
}

}  // namespace
