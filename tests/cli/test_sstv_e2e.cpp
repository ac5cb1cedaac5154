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

#include "framework/AppPalette.h"
#include "app/QuibDoc.h"
#include "modules/audio/ActionWaveFile.h"
#include "modules/dsp/ActionFMDet.h"
#include "framework/HeadlessHost.h"
#include "modules/imaging/ActionImageView.h"
#include "modules/imaging/ActionSSTV.h"
#include "pictures/DIB.h"
#include "tests/SstvTestEncoder.h"
#include "tests/app/DocTestSupport.h"

namespace {

const std::string kQuibRun = std::string(QUIB_BINARY_DIR) + "/quib-run";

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
