// End to end: a grey picture sent as a facsimile brightness signal in a WAVE
// file, converted by quib-run through Wave File -> FAX -> Image Viewer, saved
// with --save-image and compared with the original.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/AppPalette.h"
#include "app/QuibDoc.h"
#include "modules/audio/ActionWaveFile.h"
#include "framework/HeadlessHost.h"
#include "modules/imaging/ActionFAX.h"
#include "modules/imaging/ActionImageView.h"
#include "pictures/DIB.h"
#include "tests/app/DocTestSupport.h"
#include "tests/modules/audio/AudioTestSupport.h"

namespace {

const std::string kQuibRun = std::string(QUIB_BINARY_DIR) + "/quib-run";

void WriteWave(const std::string& strPath, const std::vector<int16_t>& pcm) {
  audiotest::WriteFile(strPath, audiotest::MakeWave(11025, 16, 1, audiotest::Pcm16(pcm)));
}

struct CFaxCase {
  const char* pszName;
  double dLinesPerMinute, dLinesPerInch;
  bool bUsePalette, bInvert;
};

class FAXEndToEnd : public ::testing::TestWithParam<CFaxCase> {};

TEST_P(FAXEndToEnd, ARecordingConvertsToThePicture) {
  const CFaxCase& c = GetParam();
  ASSERT_EQ(access(kQuibRun.c_str(), X_OK), 0) << kQuibRun << " is not built";
  RegisterAllActionClasses();
  CAppPalette palette;
  ASSERT_TRUE(palette.Build());

  // The picture: vertical bands and a diagonal of the greys the palette
  // holds exactly, white included, so that the viewer shows them unchanged.
  std::vector<int> greys;
  for (int i = 0; i < 256; ++i) {
    const PALETTEENTRY& e = palette.GetEntry(palette.GetNearestPaletteIndex(i, i, i));
    if (e.peRed == i && e.peGreen == i && e.peBlue == i) greys.push_back(i);
  }
  ASSERT_GE(greys.size(), 4u);
  const int nWidth = static_cast<int>(c.dLinesPerInch * 18), nLines = 12;
  std::vector<int> pic(static_cast<size_t>(nWidth * nLines));
  for (int y = 0; y < nLines; ++y)
    for (int x = 0; x < nWidth; ++x)
      pic[static_cast<size_t>(y * nWidth + x)] =
          greys[static_cast<size_t>((x * 13 / nWidth + (x / 16 == y * 5 ? 3 : 0)) % greys.size())];

  // Pixel k of the run lasts until sample S (k + 1) rounded (S samples a
  // pixel at 11025 per second), as the receiver cuts them. Grey g is sent as
  // the middle of its brightness step, (g + 0.5) / 255 of full scale; white
  // as full scale, which a 16-bit file gives as 32767 / 32768, still white
  // in the palette. Inverted pictures are sent negative, each grey in the
  // middle of the step that inverts to it: 1 - (254 - g + 0.5) / 255, and
  // white as 0.
  const double S = 11025.0 * 60 / (c.dLinesPerMinute * nWidth);
  std::vector<int16_t> pcm;
  for (int k = 0; k < nWidth * nLines; ++k) {
    const int g = pic[static_cast<size_t>(k)];
    double x = g == 255 ? 1.0 : (g + 0.5) / 255;
    if (c.bInvert) x = g == 255 ? 0.0 : (254 - g + 0.5) / 255;
    const size_t nEnd = static_cast<size_t>(S * (k + 1) + 0.5);
    while (pcm.size() <= nEnd) pcm.push_back(static_cast<int16_t>(std::min(32767L, std::lround(x * 32768))));
  }
  for (int i = 0; i < 500; ++i) pcm.push_back(16384);  // starts a line that never completes

  CScratchDir dir;
  const std::string strWave = dir / "fax.wav", strDoc = dir / "fax.quib", strBmp = dir / "picture.bmp";
  WriteWave(strWave, pcm);
  {
    CScopedHeadlessHost host;
    host->m_pPalette = &palette;
    CQuibDoc doc;
    doc.OnNewDocument();
    auto* pSource = new CActionWaveFile;
    pSource->m_strPath = strWave;
    auto* pFAX = new CActionFAX;
    pFAX->m_dLinesPerMinute = c.dLinesPerMinute;
    pFAX->m_dLinesPerInch = c.dLinesPerInch;
    pFAX->m_bUsePalette = c.bUsePalette;
    pFAX->m_bInvert = c.bInvert;
    auto* pView = new CActionImageView;
    pView->m_nBufferLines = nLines;
    CAction* pEnd = doc.m_list.GetAt(0);
    doc.m_list.Insert(pSource, pEnd);
    doc.m_list.Insert(pFAX, pEnd);
    doc.m_list.Insert(pView, pEnd);
    ASSERT_TRUE(doc.SaveToFile(strDoc));
  }
  const std::string strCmd = "'" + kQuibRun + "' '" + strDoc + "' --quiet --save-image 3='" + strBmp + "' 2>'" +
                             std::string(dir / "err.txt") + "'";
  ASSERT_EQ(std::system(strCmd.c_str()), 0);
  EXPECT_TRUE(ReadBytes(dir / "err.txt").empty());

  CScopedHeadlessHost host;
  CDIB dib;
  ASSERT_TRUE(dib.Load(strBmp));
  ASSERT_EQ(dib.GetWidth(), nWidth);
  ASSERT_EQ(dib.GetHeight(), nLines);
  ASSERT_EQ(dib.GetBitCount(), 8);
  // The measure: every pixel's colour in the saved picture (through its
  // colour table) is the original grey. The signal carries each grey in the
  // middle of its step and the receiver cuts pixels where the sender did,
  // so nothing is allowed to differ.
  int nWrong = 0;
  for (int y = 0; y < nLines; ++y)
    for (int x = 0; x < nWidth; ++x) {
      const RGBQUAD& q = dib.GetColorTable()[*dib.GetPixelPtr(x, y)];
      const int g = pic[static_cast<size_t>(y * nWidth + x)];
      if (q.rgbRed != g || q.rgbGreen != g || q.rgbBlue != g) {
        if (nWrong < 5) ADD_FAILURE() << "pixel " << x << ", " << y << ": " << int(q.rgbRed) << " for " << g;
        ++nWrong;
      }
    }
  EXPECT_EQ(nWrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Settings, FAXEndToEnd,
                         ::testing::Values(CFaxCase{"Lpm120Lpi48Grey", 120.0, 48.0, false, false},
                                           CFaxCase{"Lpm240Lpi96Palette", 240.0, 96.0, true, false},
                                           CFaxCase{"Var90Lpi48Inverted", 90.0, 48.0, false, true}),
                         [](const auto& info) { return std::string(info.param.pszName); });

}  // namespace
