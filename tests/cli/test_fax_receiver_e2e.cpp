// End to end: a broadcast-like facsimile transmission in a WAVE file,
// received by quib-run through Wave File -> FAX Receiver -> Image Viewer
// with no setting touched but the save folder: the viewer's picture is
// saved with --save-image and the receiver saves the whole chart as a grey
// PNG, longer than the viewer's buffer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/QuibDoc.h"
#include "framework/AppPalette.h"
#include "framework/HeadlessHost.h"
#include "modules/audio/ActionWaveFile.h"
#include "modules/imaging/ActionFAXReceiver.h"
#include "modules/imaging/ActionImageView.h"
#include "pictures/DIB.h"
#include "pictures/PngFile.h"
#include "tests/ChannelModel.h"
#include "tests/FaxTestEncoder.h"
#include "tests/app/DocTestSupport.h"
#include "tests/modules/audio/AudioTestSupport.h"

namespace {

const std::string kQuibRun = std::string(QUIB_BINARY_DIR) + "/quib-run";

struct CChannelCase {
  const char* pszName;
  double dSnrDb, dPpm, dOffsetHz;
  double dMinPsnr;
};

class FAXReceiverEndToEnd : public ::testing::TestWithParam<CChannelCase> {};

TEST_P(FAXReceiverEndToEnd, ARecordingBecomesASavedChart) {
  const CChannelCase& c = GetParam();
  ASSERT_EQ(access(kQuibRun.c_str(), X_OK), 0) << kQuibRun << " is not built";
  RegisterAllActionClasses();
  // IOC 576 at 120 lines per minute, as the defaults expect.
  const faxtest::CChart chart = faxtest::TestChart(1810, 16);
  faxtest::CTransmission tx;
  tx.nLinesPerMinute = 120;
  tx.dStartToneHz = 300.0;
  tx.nPhasingLines = 8;
  std::vector<double> x = faxtest::Transmit(tx, chart).samples;
  if (c.dPpm != 0.0) x = channel::ClockError(x, c.dPpm);
  if (c.dOffsetHz != 0.0) x = channel::FrequencyOffset(x, 11025.0, c.dOffsetHz);
  if (c.dSnrDb < 99.0) x = channel::AddNoise(x, 11025.0, c.dSnrDb, 5);
  std::vector<int16_t> pcm;
  for (double v : x) pcm.push_back(static_cast<int16_t>(std::lround(std::max(-1.0, std::min(1.0, v)) * 32767)));

  CScratchDir dir;
  const std::string strWave = dir / "fax.wav", strDoc = dir / "fax.quib", strBmp = dir / "viewer.bmp",
                    strCharts = dir / "charts";
  std::filesystem::create_directory(strCharts);
  audiotest::WriteFile(strWave, audiotest::MakeWave(11025, 16, 1, audiotest::Pcm16(pcm)));
  {
    CScopedHeadlessHost host;
    CQuibDoc doc;
    doc.OnNewDocument();
    auto* pSource = new CActionWaveFile;
    pSource->m_strPath = strWave;
    auto* pRx = new CActionFAXReceiver;
    pRx->m_bAutoSave = 1;
    pRx->m_strSaveFolder = strCharts;
    auto* pView = new CActionImageView;
    pView->m_nBufferLines = 8;
    CAction* pEnd = doc.m_list.GetAt(0);
    doc.m_list.Insert(pSource, pEnd);
    doc.m_list.Insert(pRx, pEnd);
    doc.m_list.Insert(pView, pEnd);
    ASSERT_TRUE(doc.SaveToFile(strDoc));
  }
  const std::string strCmd = "'" + kQuibRun + "' '" + strDoc + "' --quiet --save-image 3='" + strBmp + "' 2>'" +
                             std::string(dir / "err.txt") + "'";
  ASSERT_EQ(std::system(strCmd.c_str()), 0);
  EXPECT_EQ(ReadBytes(dir / "err.txt"), std::vector<uint8_t>{});

  // The viewer held the last 8 lines of the chart.
  CScopedHeadlessHost host;
  CDIB dib;
  ASSERT_TRUE(dib.Load(strBmp));
  EXPECT_EQ(dib.GetWidth(), 1810);
  EXPECT_EQ(dib.GetHeight(), 8);
  // The receiver saved all 16, in 256 greys.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(strCharts)) names.push_back(e.path().string());
  ASSERT_EQ(names.size(), 1u);
  CPngPicture pic;
  ASSERT_TRUE(ReadPngFile(names[0], pic));
  ASSERT_EQ(pic.nWidth, 1810);
  ASSERT_EQ(pic.nHeight, 16);
  ASSERT_EQ(pic.nChannels, 1);
  EXPECT_GE(channel::Psnr(chart.pixels, pic.pixels), c.dMinPsnr);
  for (int y = 0; y < 16; ++y)
    EXPECT_LE(std::fabs(faxtest::LeftEdge(pic.pixels.data() + static_cast<size_t>(y) * 1810, 1810)), 2.0) << y;
}

INSTANTIATE_TEST_SUITE_P(Channels, FAXReceiverEndToEnd,
                         ::testing::Values(CChannelCase{"Clean", 99.0, 0.0, 0.0, 30.0},
                                           CChannelCase{"Noise15Clock200Offset30", 15.0, 200.0, 30.0, 20.0}),
                         [](const auto& info) { return std::string(info.param.pszName); });

}  // namespace
