// A picture being received when the run ends is kept: a recording that stops
// in the middle of a transmission gives a picture saved with the lines it
// has, and the log says how many.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>

#include "kernels/sstv/SSTVEncoder.h"
#include "kernels/sstv/SSTVModes.h"
#include "modules/audio/ActionWaveFile.h"
#include "modules/imaging/ActionFAXReceiver.h"
#include "modules/imaging/ActionSSTVReceiver.h"
#include "pictures/PngFile.h"
#include "tests/FaxTestEncoder.h"
#include "tests/cli/LiveTestSupport.h"
#include "tests/kernels/sstv/SstvSignals.h"
#include "tests/modules/audio/AudioTestSupport.h"

using livetest::CChild;
using livetest::SaveChain;

namespace fs = std::filesystem;

namespace {

// One test body runs for both receivers. It builds a whole transmission in memory, cuts it short,
// writes it as a 16-bit mono WAVE at 11025 Hz and saves a two-step document that plays the file
// into the receiver. A child process runs that document, and the line count in its log is then
// checked against the one PNG in the save folder.
void WriteWave16(const std::string& strPath, const std::vector<double>& x) {
  std::vector<int16_t> v(x.size());
  for (size_t i = 0; i < x.size(); ++i) v[i] = static_cast<int16_t>(std::lround(x[i] * 32000.0));
  WriteBytes(strPath, audiotest::MakeWave(11025, 16, 1, audiotest::Pcm16(v)));
}

struct SCut {
  const char* pszName;
  bool bFax;
};

class RunEnd : public ::testing::TestWithParam<SCut> {};

}  // namespace

TEST_P(RunEnd, APictureCutShortIsSavedWithItsLines) {
  ASSERT_EQ(access(livetest::kQuibRun.c_str(), X_OK), 0);
  CScratchDir dir;
  const fs::path pics = dir.m_path / "pictures";
  fs::create_directories(pics);
  std::vector<double> x;
  int nLines = 0;  // of the whole picture
  CAction* pRx = nullptr;
  if (GetParam().bFax) {
    const faxtest::CSent sent = faxtest::Transmit(faxtest::CTransmission{}, faxtest::TestChart(905, 80));
    x = sent.samples;
    nLines = 80;
    auto* p = new CActionFAXReceiver;
    p->m_nLinesPerMinute = 240;
    p->m_nIoc = 0;
    p->m_bAutoSave = 1;
    p->m_strSaveFolder = pics.string();
    pRx = p;
  } else {
    const sstv::SMode& m = *sstv::FindMode(8);
    x = sstvtest::Silence(11025.0, 500);
    sstvtest::Append(x, sstv::Encode(m, sstvtest::TestPicture(m.nWidth, m.nHeight), 11025.0));
    nLines = m.nHeight;
    auto* p = new CActionSSTVReceiver;
    p->m_bAutoSave = 1;
    p->m_strSaveFolder = pics.string();
    pRx = p;
  }
  // The cut counts samples of the whole signal, lead-in included, so the share of lines received
  // is not exactly 55 percent.
  x.resize(x.size() * 55 / 100);  // the recording stops a little past the middle
  const std::string strWave = (dir.m_path / "cut.wav").string();
  WriteWave16(strWave, x);
  auto* pSource = new CActionWaveFile;
  pSource->m_strPath = strWave;
  const std::string strDoc = SaveChain(dir, "cut.quib", {pSource, pRx});
  CChild c;
  c.Start(dir, {strDoc});
  ASSERT_TRUE(c.Wait(60));
  EXPECT_EQ(c.nStatus, 0) << c.Err();
  std::vector<fs::path> saved;
  for (const auto& e : fs::directory_iterator(pics)) saved.push_back(e.path());
  ASSERT_EQ(saved.size(), 1u) << c.Err();
  std::smatch m;
  // The matches point into this string, so it has to outlive them.
  const std::string strErr = c.Err();
  // Group 1 is the path, group 3 the lines received and group 5 the total, if logged. The lazy
  // group 2 leaves group 3 the whole number: from "130 of 240 lines" it takes 130, where a greedy
  // one would leave just the last 0.
  ASSERT_TRUE(std::regex_search(strErr, m, std::regex("Receiver: saved (.+\\.png) \\((.*?)([0-9]+)( of ([0-9]+))? lines\\)")))
      << strErr;
  EXPECT_EQ(fs::path(m[1].str()).filename(), saved[0].filename());
  const int nGot = std::stoi(m[3]);
  // With 80 fax lines the count must lie between 17 and 59.
  EXPECT_GT(nGot, nLines / 5) << strErr;
  EXPECT_LT(nGot, nLines * 3 / 4) << strErr;
  if (m[5].matched) {
    EXPECT_EQ(std::stoi(m[5]), nLines);
  }
  CPngPicture png;
  ASSERT_TRUE(ReadPngFile(saved[0].string(), png));
  // The picture may be taller than the logged count, but not shorter.
  EXPECT_GE(png.nHeight, nGot);
}

// The names end up in the test names, so they must be unique and without spaces.
INSTANTIATE_TEST_SUITE_P(Receivers, RunEnd, ::testing::Values(SCut{"SSTV", false}, SCut{"FAX", true}),
                         [](const auto& info) { return std::string(info.param.pszName); });
