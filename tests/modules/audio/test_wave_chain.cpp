// Whole chains: generator and file source into the writer, in the scheduler,
// in a saved document and headless through quib-run.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "AudioTestSupport.h"
#include "app/AvailableProcesses.h"
#include "app/QuibDoc.h"
#include "engine/RunState.h"
#include "framework/HeadlessHost.h"
#include "modules/audio/ActionSigGen.h"
#include "modules/audio/ActionWaveFile.h"
#include "modules/audio/ActionWaveSave.h"

using namespace audiotest;

namespace {

class WaveChain : public ::testing::Test {
 protected:
  CScopedHeadlessHost host;
  TempDir dir;
  void SetUp() override {
    host->m_bQuiet = true;
    RegisterAllActionClasses();
  }

  // A document WaveFile(in) -> WaveSave(out) -> End, saved to a file.
  std::string MakeDocument(const std::string& strIn, const std::string& strOut) {
    CQuibDoc doc;
    doc.OnNewDocument();
    auto* pSrc = new CActionWaveFile;
    pSrc->m_strPath = strIn;
    pSrc->m_strFileTitle = "in.wav";
    auto* pSave = new CActionWaveSave;
    pSave->m_strPath = strOut;
    pSave->m_strFileTitle = "out.wav";
    // A new document already holds its End module at index 0. The pointer is fetched before the
    // inserts, which move End to a higher index.
    CAction* pEnd = doc.m_list.GetAt(0);
    doc.m_list.Insert(pSrc, pEnd);
    // Each insert goes directly before End, so the order of the two calls is the order of the
    // chain: source, then writer.
    doc.m_list.Insert(pSave, pEnd);
    doc.m_list.Renumber();
    const std::string strDoc = dir.Path("chain.quib");
    EXPECT_TRUE(doc.SaveToFile(strDoc));
    return strDoc;
  }
};

// The values run from -25000 to 24999 and neighbours differ by 7919 or 42081, so a sample taken
// one place off shows up. The subtraction wraps in size_t for small remainders, and the cast to
// int16_t brings back the negative value: i = 0 gives -25000.
std::vector<int16_t> Tone(size_t n) {
  std::vector<int16_t> s(n);
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<int16_t>((i * 7919) % 50000 - 25000);
  return s;
}

// Each sample read (s / 32768) and written again (x 32767, truncated).
int16_t ThroughTheChain(int16_t s) { return static_cast<int16_t>(s / 32768.0 * 32767.0); }

TEST_F(WaveChain, DocumentRoundTripKeepsTheModulesAndPlays) {
  const auto s = Tone(44100);  // one second at 44100
  const std::string strIn = dir.Path("in.wav"), strOut = dir.Path("out.wav");
  WriteFile(strIn, MakeWave(44100, 16, 1, Pcm16(s)));
  const std::string strDoc = MakeDocument(strIn, strOut);

  // A fresh document object, so that what is checked and played here comes from the file and not
  // from the objects that were saved.
  CQuibDoc doc;
  ASSERT_TRUE(doc.LoadFromFile(strDoc));
  ASSERT_EQ(doc.m_list.GetCount(), 3);
  auto* pSrc = dynamic_cast<CActionWaveFile*>(doc.m_list.GetAt(0));
  ASSERT_NE(pSrc, nullptr);
  EXPECT_EQ(pSrc->m_strPath, strIn);
  EXPECT_STREQ(pSrc->GetTitle(), "Wave File - in.wav");
  EXPECT_STREQ(doc.m_list.GetAt(1)->GetTitle(), "Wave Save - out.wav");

  CRunState run(&doc.m_list);
  ASSERT_TRUE(run.Run());
  int nSteps = 0;
  // The limit of 1000 keeps a chain that never finishes from hanging the test. The check after the
  // loop then tells a run that ended by itself from one that was cut off.
  while (run.IsRunning() && nSteps < 1000) {
    run.IdleStep();
    ++nSteps;
  }
  EXPECT_FALSE(run.IsRunning());
  EXPECT_TRUE(host->m_messages.empty());
  auto b = ReadFile(strOut);
  ASSERT_EQ(b.size(), 44u + 2u * 11025u);
  // The size field at offset 4 leaves out its own 8-byte chunk header, so it is the file's length
  // less 8: 22094 - 8 = 22086.
  EXPECT_EQ(Get32(b, 4), 36u + 2u * 11025u);
  // One sample in four is kept, the last of each group. The first is s[3] = -1243, which scales to
  // about -1242.96 and is truncated to -1242.
  for (size_t k = 0; k < 11025; ++k) ASSERT_EQ(Get16(b, 44 + 2 * k), ThroughTheChain(s[4 * k + 3])) << "k = " << k;
}

TEST_F(WaveChain, QuibRunPlaysTheChainHeadless) {
  const std::string strRun = std::string(QUIB_BINARY_DIR) + "/quib-run";
  if (!std::filesystem::exists(strRun)) GTEST_SKIP() << "quib-run is not built";
  const auto s = Tone(11025 * 3);
  const std::string strIn = dir.Path("in.wav"), strOut = dir.Path("out.wav");
  WriteFile(strIn, MakeWave(11025, 16, 1, Pcm16(s)));
  const std::string strDoc = MakeDocument(strIn, strOut);

  // Standard error joins the pipe so that failure messages below can show it. The output is read
  // to its end before pclose, or the child could block on a full pipe or be stopped while writing.
  FILE* f = ::popen(("'" + strRun + "' '" + strDoc + "' 2>&1").c_str(), "r");
  ASSERT_NE(f, nullptr);
  std::string out;
  char buf[1024];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  EXPECT_EQ(::pclose(f), 0) << out;
  // 65 records of up to 512 samples, and one more step that ends the run.
  EXPECT_NE(out.find("records at the end"), std::string::npos) << out;
  EXPECT_NE(out.find(", 33075 samples,"), std::string::npos) << out;
  auto b = ReadFile(strOut);
  ASSERT_EQ(b.size(), 44u + 2u * s.size());
  // The file is already at 11025, so no samples are dropped and output k comes from input k.
  for (size_t k = 0; k < s.size(); ++k) ASSERT_EQ(Get16(b, 44 + 2 * k), ThroughTheChain(s[k])) << "k = " << k;
}

}  // namespace
