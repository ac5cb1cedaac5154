// End to end: a BMP file sent by quib-run through Bitmap Image File and the
// SSTV Transmitter into a WAVE file, which holds the whole transmission.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "app/QuibDoc.h"
#include "framework/HeadlessHost.h"
#include "kernels/sstv/SSTVModes.h"
#include "modules/audio/ActionWaveSave.h"
#include "modules/imaging/ActionDIBFile.h"
#include "modules/imaging/ActionSSTVTransmitter.h"
#include "tests/app/DocTestSupport.h"
#include "tests/modules/audio/AudioTestSupport.h"

namespace {

const std::string kQuibRun = std::string(QUIB_BINARY_DIR) + "/quib-run";

// A 24-bit picture of 64 x 48 with a colour ramp.
std::vector<uint8_t> RampBmp() {
  const int w = 64, h = 48, nRow = w * 3;
  CBytes b;
  b.Raw("BM").I32(54 + nRow * h).I32(0).I32(54);
  b.I32(40).I32(w).I32(h).U16(1).U16(24).I32(0).I32(nRow * h).I32(0).I32(0).I32(0).I32(0);
  for (int y = h - 1; y >= 0; --y)
    for (int x = 0; x < w; ++x) b.U8(static_cast<uint8_t>(y * 5)).U8(static_cast<uint8_t>(x * 4)).U8(200);
  return b.v;
}

TEST(SSTVTransmitterChain, ABitmapBecomesAWaveFileOfTheWholeTransmission) {
  ASSERT_EQ(access(kQuibRun.c_str(), X_OK), 0) << kQuibRun << " is not built";
  RegisterAllActionClasses();
  CScratchDir dir;
  const std::string strIn = dir / "in.bmp", strDoc = dir / "send.quib", strWave = dir / "out.wav";
  WriteBytes(strIn, RampBmp());
  {
    CScopedHeadlessHost host;
    CQuibDoc doc;
    doc.OnNewDocument();
    CAction* pEnd = doc.m_list.GetAt(0);
    auto* pSource = new CActionDIBFile;
    pSource->m_strPath = strIn;
    doc.m_list.Insert(pSource, pEnd);
    auto* pTx = new CActionSSTVTransmitter;
    pTx->m_nVis = 8;  // Robot 36
    pTx->m_strCallsign = "N0CALL";
    pTx->m_bCWID = 1;
    doc.m_list.Insert(pTx, pEnd);
    auto* pSave = new CActionWaveSave;
    pSave->m_strPath = strWave;
    doc.m_list.Insert(pSave, pEnd);
    ASSERT_TRUE(doc.SaveToFile(strDoc));
  }
  const std::string strCmd = "'" + kQuibRun + "' --quiet '" + strDoc + "' 2>'" + (dir / "err.txt") + "'";
  ASSERT_EQ(std::system(strCmd.c_str()), 0);
  auto err = ReadBytes(dir / "err.txt");
  EXPECT_EQ(std::string(err.begin(), err.end()), "");

  auto wave = audiotest::ReadFile(strWave);
  ASSERT_GT(wave.size(), 44u);
  const uint32_t nData = audiotest::Get32(wave, 40);
  const sstv::SMode* m = sstv::FindMode(8);
  const double dPicture = (910.0 + m->SentLines() * m->dLineMs) * 11.025;
  // The picture, half a second of quiet and the Morse callsign: all of it.
  EXPECT_GT(nData / 2.0, dPicture + 5512 + 11025);
  EXPECT_EQ(wave.size(), 44u + nData);
}

}  // namespace
