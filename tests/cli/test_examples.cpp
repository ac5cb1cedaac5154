// Every example document runs headless with quib-run from any folder: the
// recordings are found beside the documents and the pictures come out.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "app/AvailableProcesses.h"
#include "app/QuibDoc.h"
#include "framework/HeadlessHost.h"
#include "modules/audio/ActionWaveIn.h"
#include "modules/imaging/ActionFAXReceiver.h"
#include "modules/imaging/ActionSSTVReceiver.h"
#include "pictures/PictureFiles.h"
#include "pictures/DIB.h"
#include "pictures/PngFile.h"
#include "tests/SstvRecordings.h"
#include "tests/app/DocTestSupport.h"

namespace {

// Each test starts quib-run through the shell as a separate process, inside a fresh scratch
// folder, and judges it by what it leaves there: exit status, error output and files. The
// parameterised test takes one table row per document and checks only that an output exists with
// the right size. Colours are checked by the separate SSTV test, which loads the saved bitmap and
// samples it. Both need quib-run and the example documents built beforehand.
const std::string kQuibRun = std::string(QUIB_BINARY_DIR) + "/quib-run";
const std::string kExamples = std::string(QUIB_BINARY_DIR) + "/examples";

struct CExample {
  const char* pszDocument;
  const char* pszArgs;
  const char* pszOutput;  // written in the current folder, or null
  int nWidth, nHeight;    // of a picture output, 0 for other files
  const char* pszSaved = nullptr;  // a folder under HOME the run saves a picture in
};

class Examples : public ::testing::TestWithParam<CExample> {};

TEST_P(Examples, RunHeadlessFromAnotherFolder) {
  const CExample& c = GetParam();
  ASSERT_EQ(access(kQuibRun.c_str(), X_OK), 0) << kQuibRun << " is not built";
  const std::string strDoc = kExamples + "/" + c.pszDocument;
  ASSERT_TRUE(std::filesystem::exists(strDoc)) << strDoc << " is not made (target examples)";
  CScratchDir dir;
  // HOME in the scratch folder: a fresh account, and no picture left in the real one.
  const std::string strCmd = "cd '" + dir.m_path.string() + "' && HOME='" + dir.m_path.string() + "/home' '" +
                             kQuibRun + "' '" + strDoc + "' --quiet " + c.pszArgs + " 2>err.txt";
  const int n = std::system(strCmd.c_str());
  ASSERT_TRUE(WIFEXITED(n));
  EXPECT_EQ(WEXITSTATUS(n), 0) << c.pszDocument;
  const auto err = ReadBytes(dir / "err.txt");
  EXPECT_EQ(std::string(err.begin(), err.end()), "") << c.pszDocument;
  if (c.pszSaved) {
    const std::filesystem::path saved = dir.m_path / "home" / c.pszSaved;
    ASSERT_TRUE(std::filesystem::is_directory(saved)) << saved;
    int nPictures = 0;
    for (const auto& e : std::filesystem::directory_iterator(saved)) nPictures += e.path().extension() == ".png";
    EXPECT_EQ(nPictures, 1) << saved;
  }
  if (!c.pszOutput) return;
  const std::string strOut = dir / c.pszOutput;
  ASSERT_TRUE(std::filesystem::exists(strOut)) << c.pszOutput;
  if (c.nWidth == 0) {
    EXPECT_GT(std::filesystem::file_size(strOut), 100000u) << c.pszOutput;
    return;
  }
  CScopedHeadlessHost host;
  CDIB dib;
  ASSERT_TRUE(dib.Load(strOut));
  EXPECT_EQ(dib.GetWidth(), c.nWidth);
  EXPECT_EQ(dib.GetHeight(), c.nHeight);
}

TEST(ExamplesPicture, TheSstvBarsDecodeInTheirColours) {
  ASSERT_EQ(access(kQuibRun.c_str(), X_OK), 0);
  CScratchDir dir;
  const std::string strCmd = "cd '" + dir.m_path.string() + "' && '" + kQuibRun + "' '" + kExamples +
                             "/sstv-recording.quib' --quiet --save-image 4=p.bmp";
  ASSERT_EQ(std::system(strCmd.c_str()), 0);
  CScopedHeadlessHost host;
  CDIB dib;
  ASSERT_TRUE(dib.Load(dir / "p.bmp"));
  // White, yellow, cyan, green, magenta, red, blue, black, in the middle of each bar.
  const int want[8][3] = {{1, 1, 1}, {1, 1, 0}, {0, 1, 1}, {0, 1, 0}, {1, 0, 1}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}};
  for (int i = 0; i < 8; ++i) {
    // Multiplying before dividing keeps the 42.5 pixel bar pitch from drifting: bar 1 is sampled
    // at 42 + 21 = 63, bar 7 at 297 + 21 = 318.
    const RGBQUAD& q = dib.GetColorTable()[*dib.GetPixelPtr(i * 340 / 8 + 21, 30)];
    // Each channel counts only as on or off, so moderate decoding errors pass.
    const int got[3] = {q.rgbRed > 128, q.rgbGreen > 128, q.rgbBlue > 128};
    for (int k = 0; k < 3; ++k) EXPECT_EQ(got[k], want[i][k]) << "bar " << i << " channel " << k;
  }
}

// The README's first decode, word for word but for the names: the receiver
// example takes any recording at step 1 and its viewer saves it at step 3,
// and the receiver keeps the picture under the mode's name in ~/Pictures/Quib.
TEST(ExamplesPicture, TheFirstDecodeTakesARecordingInAnyMode) {
  const std::string strRecordings = SstvRecordingsDir();
  if (strRecordings.empty()) GTEST_SKIP() << "the SSTV recordings are not here";
  ASSERT_EQ(access(kQuibRun.c_str(), X_OK), 0);
  const struct {
    const char *pszName, *pszMode;
    int nHeight;
  } cases[] = {{"robot36", "Robot36", 240},
               {"martin1", "Martin1", 256},
               {"scottie1", "Scottie1", 256},
               {"pd90", "PD90", 256},
               {"wraase-sc2-120", "WraaseSC2-120", 256}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszName);
    CScratchDir dir;
    const std::string strName = c.pszName;
    const std::string strCmd = "cd '" + dir.m_path.string() + "' && HOME='" + dir.m_path.string() + "/home' '" +
                               kQuibRun + "' '" + kExamples + "/sstv-receiver.quib' --input 1='" + strRecordings +
                               "/" + strName + ".wav' --save-image 3=" + strName + ".png >out.txt 2>err.txt";
    ASSERT_EQ(std::system(strCmd.c_str()), 0);
    // The one line says the picture was kept, and where.
    const auto err = ReadBytes(dir / "err.txt");
    EXPECT_TRUE(std::regex_match(std::string(err.begin(), err.end()),
                                 std::regex("QUIB - Venquist: SSTV Receiver: saved .*/home/Pictures/Quib/[0-9-]+" +
                                            std::string(c.pszMode) + "\\.png \\(.+, [0-9]+ of [0-9]+ lines\\)\n")))
        << std::string(err.begin(), err.end());
    CPngPicture png;
    ASSERT_TRUE(ReadPngFile(dir / (strName + ".png"), png));
    EXPECT_EQ(png.nWidth, 320);
    EXPECT_EQ(png.nHeight, c.nHeight);
    std::vector<std::string> saved;
    for (const auto& e : std::filesystem::directory_iterator(dir.m_path / "home/Pictures/Quib"))
      saved.push_back(e.path().filename().string());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_NE(saved[0].find(std::string("-") + c.pszMode + ".png"), std::string::npos) << saved[0];
  }
}

// The live examples receive with the receivers, which follow the sound card's
// clock and keep every picture (the converters keep their own timing and
// slant a standard transmission), into the pictures folder.
TEST(LiveExamples, ReceiveWithTheReceiversAndKeepEveryPicture) {
  RegisterAllActionClasses();
  const struct {
    const char* pszDocument;
    const char* pszReceiver;
  } cases[] = {{"sstv-live.quib", "SSTV Receiver"}, {"fax-live.quib", "FAX Receiver"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszDocument);
    CScopedHeadlessHost host;
    host->m_bQuiet = true;
    CQuibDoc doc;
    ASSERT_TRUE(doc.LoadFromFile(kExamples + "/" + c.pszDocument));
    ASSERT_GE(doc.m_list.GetCount(), 3);
    EXPECT_NE(dynamic_cast<CActionWaveIn*>(doc.m_list.GetAt(0)), nullptr);
    CAction* pRx = doc.m_list.GetAt(1);
    EXPECT_STREQ(pRx->GetName(), c.pszReceiver);
    if (auto* p = dynamic_cast<CActionSSTVReceiver*>(pRx)) {
      EXPECT_EQ(p->m_bAutoSave, 1);
      EXPECT_EQ(p->m_strSaveFolder, kPicturesFolder);
    } else if (auto* q = dynamic_cast<CActionFAXReceiver*>(pRx)) {
      EXPECT_EQ(q->m_bAutoSave, 1);
      EXPECT_EQ(q->m_strSaveFolder, kPicturesFolder);
    } else {
      ADD_FAILURE() << "not a receiver";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Documents, Examples,
    ::testing::Values(CExample{"sstv-recording.quib", "--save-image 4=picture.bmp", "picture.bmp", 340, 256},
                      CExample{"fax-chart.quib", "--save-image 3=chart.bmp", "chart.bmp", 864, 200},
                      CExample{"look-at-a-signal.quib", "", nullptr, 0, 0},
                      CExample{"sstv-receiver.quib", "--save-image 3=picture.bmp", "picture.bmp", 320, 256,
                               "Pictures/Quib"},
                      CExample{"fax-receiver.quib", "--save-image 3=chart.bmp", "chart.bmp", 1810, 240},
                      CExample{"waterfall-and-scope.quib", "", nullptr, 0, 0},
                      CExample{"filter-and-record.quib", "", "filtered.wav", 0, 0},
                      // No sound card in a test: half a second from the simulated one.
                      CExample{"sstv-live.quib", "--simulated-sound --max-seconds 0.5", nullptr, 0, 0},
                      CExample{"fax-live.quib", "--simulated-sound --max-seconds 0.5", nullptr, 0, 0}),
    [](const auto& info) {
      std::string s = info.param.pszDocument;
      s = s.substr(0, s.find('.'));
      for (char& ch : s)
        if (ch == '-') ch = '_';
      return s;
    });

}  // namespace
