// End to end: SSTV in a WAVE file, received by quib-run through Wave File ->
// SSTV Receiver -> Image Viewer with no setting touched but the save folder:
// the viewer's picture is saved with --save-image and the receiver saves the
// picture as a 24-bit PNG at the mode's size. Our own Robot 36 at 15000
// samples per second (the source resamples), and a third party's recording
// when it is there.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "app/QuibDoc.h"
#include "framework/HeadlessHost.h"
#include "kernels/sstv/SSTVEncoder.h"
#include "modules/audio/ActionWaveFile.h"
#include "modules/imaging/ActionImageView.h"
#include "modules/imaging/ActionSSTVReceiver.h"
#include "pictures/DIB.h"
#include "pictures/PngFile.h"
#include "tests/ChannelModel.h"
#include "tests/PrivateMount.h"
#include "tests/SstvRecordings.h"
#include "tests/app/DocTestSupport.h"
#include "tests/kernels/sstv/SstvSignals.h"
#include "tests/modules/audio/AudioTestSupport.h"

namespace {

const std::string kQuibRun = std::string(QUIB_BINARY_DIR) + "/quib-run";

std::string DirOf(const CScratchDir& d) { return std::filesystem::path(d / "x").parent_path().string(); }

// Runs the chain on the file; the saved PNGs and the viewer's BMP.
struct CRun {
  std::vector<std::string> pngs;
  CDIB dib;
  bool bBmp = false;
  int32_t nViewerRows = -1;  // rows the viewer received, from its PNG
};

void RunChain(const std::string& strWave, const std::string& strDir, int32_t nBufferLines, CRun& r) {
  const std::string strDoc = strDir + "/sstv.quib", strBmp = strDir + "/viewer.bmp", strPics = strDir + "/pictures";
  std::filesystem::create_directory(strPics);
  {
    CScopedHeadlessHost host;
    CQuibDoc doc;
    doc.OnNewDocument();
    auto* pSource = new CActionWaveFile;
    pSource->m_strPath = strWave;
    auto* pRx = new CActionSSTVReceiver;
    pRx->m_bAutoSave = 1;
    pRx->m_strSaveFolder = strPics;
    auto* pView = new CActionImageView;
    pView->m_nBufferLines = nBufferLines;
    CAction* pEnd = doc.m_list.GetAt(0);
    doc.m_list.Insert(pSource, pEnd);
    doc.m_list.Insert(pRx, pEnd);
    doc.m_list.Insert(pView, pEnd);
    EXPECT_TRUE(doc.SaveToFile(strDoc));
  }
  // Under the sanitizers the FFTW tables are suppressed; the list of
  // suppressions used must not count as output.
  const std::string strCmd = "LSAN_OPTIONS=\"${LSAN_OPTIONS:-}:print_suppressions=0\" '" + kQuibRun + "' '" + strDoc +
                             "' --quiet --save-image 3='" + strBmp + "' --save-image 3='" + strDir + "/viewer.png' 2>'" + strDir + "/err.txt'";
  EXPECT_EQ(std::system(strCmd.c_str()), 0);
  EXPECT_EQ(ReadBytes(strDir + "/err.txt"), std::vector<uint8_t>{});
  for (const auto& e : std::filesystem::directory_iterator(strPics)) r.pngs.push_back(e.path().string());
  CScopedHeadlessHost host;
  r.bBmp = r.dib.Load(strBmp);
  CPngPicture viewer;
  if (ReadPngFile(strDir + "/viewer.png", viewer)) r.nViewerRows = viewer.nHeight;
}

// nPictures Robot 36 transmissions at fs, half a second of silence around each.
std::vector<double> Robot36Signal(double fs, const sstv::SPicture& pic, int nPictures) {
  const sstv::SMode& m = *sstv::FindMode(8);
  std::vector<double> x = sstvtest::Silence(fs, 500);
  for (int k = 0; k < nPictures; ++k) {
    sstv::CEncoder enc(fs, 0.5);
    enc.Vis(m.nVis);
    for (int32_t n = 0; n < m.SentLines(); ++n) enc.Line(m, pic, n);
    sstvtest::Append(x, enc.Take());
    sstvtest::Append(x, sstvtest::Silence(fs, 500));
  }
  return x;
}

void WriteWave16(const std::string& strPath, double fs, const std::vector<double>& x) {
  std::vector<int16_t> pcm;
  for (double v : x) pcm.push_back(static_cast<int16_t>(std::lround(v * 32767)));
  audiotest::WriteFile(strPath, audiotest::MakeWave(static_cast<uint32_t>(fs), 16, 1, audiotest::Pcm16(pcm)));
}

// Wave File -> SSTV Receiver (auto save into strPics) -> End.
void SaveReceivingDocument(const std::string& strDoc, const std::string& strWave, const std::string& strPics) {
  CScopedHeadlessHost host;
  CQuibDoc doc;
  doc.OnNewDocument();
  auto* pSource = new CActionWaveFile;
  pSource->m_strPath = strWave;
  auto* pRx = new CActionSSTVReceiver;
  pRx->m_bAutoSave = 1;
  pRx->m_strSaveFolder = strPics;
  doc.m_list.Insert(pSource, doc.m_list.GetAt(0));
  doc.m_list.Insert(pRx, doc.m_list.GetAt(1));
  EXPECT_TRUE(doc.SaveToFile(strDoc));
}

std::string Text(const std::string& strPath) {
  const std::vector<uint8_t> v = ReadBytes(strPath);
  return std::string(v.begin(), v.end());
}

// Also when the file ends on the picture's last line: the viewer shows as
// many rows as the saved picture has.
TEST(SSTVReceiverEndToEnd, OurRobot36BecomesASavedPicture) {
  ASSERT_EQ(access(kQuibRun.c_str(), X_OK), 0) << kQuibRun << " is not built";
  RegisterAllActionClasses();
  const sstv::SMode& m = *sstv::FindMode(8);
  const sstv::SPicture pic = sstvtest::TestPicture(m.nWidth, m.nHeight);
  const double fs = 15000.0;
  for (double dSilenceAfterMs : {500.0, 0.0}) {
    SCOPED_TRACE(dSilenceAfterMs);
    std::vector<double> x = Robot36Signal(fs, pic, 1);
    x.resize(x.size() - static_cast<size_t>(fs * (500.0 - dSilenceAfterMs) / 1000.0));
    CScratchDir dir;
    const std::string strWave = dir / "robot36.wav";
    WriteWave16(strWave, fs, x);
    CRun r;
    RunChain(strWave, DirOf(dir), 240, r);
    ASSERT_TRUE(r.bBmp);
    EXPECT_EQ(r.dib.GetWidth(), 320);
    EXPECT_EQ(r.dib.GetHeight(), 240);
    ASSERT_EQ(r.pngs.size(), 1u);
    EXPECT_NE(r.pngs[0].find("-Robot36.png"), std::string::npos) << r.pngs[0];
    CPngPicture png;
    ASSERT_TRUE(ReadPngFile(r.pngs[0], png));
    ASSERT_EQ(png.nWidth, 320);
    ASSERT_EQ(png.nHeight, 240);
    ASSERT_EQ(png.nChannels, 3);
    EXPECT_EQ(r.nViewerRows, 240);
    const double dPsnr = channel::Psnr(pic.rgb, png.pixels);
    std::printf("  Robot 36 through quib-run at 15000 Hz, %.0f ms after: PSNR %.1f dB\n", dSilenceAfterMs, dPsnr);
    EXPECT_GE(dPsnr, 30.0);
  }
}

// A picture auto save cannot keep (a full disk, a read-only folder, for
// root too) fails the run: exit 1 and the message with the file and the
// reason, also when quiet; nothing half written is left.
TEST(SSTVReceiverEndToEnd, APictureThatCannotBeSavedFailsTheRun) {
  ASSERT_EQ(access(kQuibRun.c_str(), X_OK), 0) << kQuibRun << " is not built";
  RegisterAllActionClasses();
  CScratchDir dir;
  const std::string strWave = dir / "robot36.wav", strDoc = dir / "rx.quib", strErr = dir / "err.txt";
  WriteWave16(strWave, 11025.0, Robot36Signal(11025.0, sstvtest::TestPicture(320, 240), 1));
  for (bool bReadOnly : {false, true}) {
    const auto result = quibtest::InPrivateMount(8, bReadOnly, [&](const std::string& strPics) {
      SaveReceivingDocument(strDoc, strWave, strPics);
      const std::string strCmd = "LSAN_OPTIONS=\"${LSAN_OPTIONS:-}:print_suppressions=0\" '" + kQuibRun + "' '" +
                                 strDoc + "' --quiet 2>'" + strErr + "'";
      const int nStatus = std::system(strCmd.c_str());
      const std::string strText = Text(strErr);
      const std::regex expected("QUIB - Venquist: SSTV Receiver \\(step [0-9]+\\): The picture could not be saved as \"" + strPics +
                                "/[0-9]{8}-[0-9]{6}-Robot36\\.png\": " +
                                (bReadOnly ? "Read-only file system" : "No space left on device") + "\\.\n");
      const bool bOK = WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 1 && std::regex_match(strText, expected) &&
                       std::filesystem::is_empty(strPics);
      if (!bOK) std::fprintf(stderr, "status %d: %s\n", nStatus, strText.c_str());
      return bOK;
    });
    if (result == quibtest::EMountResult::kNotPermitted) GTEST_SKIP() << "no private mounts here";
    EXPECT_EQ(result, quibtest::EMountResult::kPassed) << (bReadOnly ? "read-only" : "full");
  }
}

// Eight stations receiving at once into one folder: the pictures begin in
// the same seconds and take the same names, and every one is kept.
TEST(SSTVReceiverEndToEnd, ParallelStationsKeepEveryPicture) {
  ASSERT_EQ(access(kQuibRun.c_str(), X_OK), 0) << kQuibRun << " is not built";
  RegisterAllActionClasses();
  CScratchDir dir;
  const std::string strWave = dir / "robot36.wav", strDoc = dir / "rx.quib", strPics = dir / "pictures";
  std::filesystem::create_directory(strPics);
  constexpr int kStations = 8, kPictures = 3;
  WriteWave16(strWave, 11025.0, Robot36Signal(11025.0, sstvtest::TestPicture(320, 240), kPictures));
  SaveReceivingDocument(strDoc, strWave, strPics);
  std::vector<pid_t> pids;
  for (int i = 0; i < kStations; ++i) {
    const pid_t pid = fork();
    if (pid == 0) {
      execl(kQuibRun.c_str(), kQuibRun.c_str(), strDoc.c_str(), "--quiet", static_cast<char*>(nullptr));
      _exit(127);
    }
    ASSERT_GT(pid, 0);
    pids.push_back(pid);
  }
  for (pid_t pid : pids) {
    int nStatus = 0;
    ASSERT_EQ(waitpid(pid, &nStatus, 0), pid);
    EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) << nStatus;
  }
  int nPictures = 0;
  for (const auto& e : std::filesystem::directory_iterator(strPics)) {
    CPngPicture png;
    EXPECT_TRUE(ReadPngFile(e.path().string(), png)) << e.path();
    EXPECT_EQ(png.nHeight, 240);
    ++nPictures;
  }
  EXPECT_EQ(nPictures, kStations * kPictures);
}

// A third party's recordings: the mode from each header, one whole picture,
// and the viewer with every row of it (pd90 and robot36 end on their last
// line).
TEST(SSTVReceiverEndToEnd, RecordingsFromElsewhere) {
  const std::string strDir = SstvRecordingsDir();
  if (strDir.empty()) GTEST_SKIP() << "the SSTV recordings are not here";
  ASSERT_EQ(access(kQuibRun.c_str(), X_OK), 0) << kQuibRun << " is not built";
  RegisterAllActionClasses();
  struct {
    const char *pszFile, *pszTag;
    int32_t nHeight;
  } cases[] = {{"scottie1.wav", "-Scottie1.png", 256}, {"martin1.wav", "-Martin1.png", 256},
               {"pd90.wav", "-PD90.png", 256}, {"robot36.wav", "-Robot36.png", 240},
               {"wraase-sc2-120.wav", "-WraaseSC2-120.png", 256}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszFile);
    CScratchDir dir;
    CRun r;
    RunChain(strDir + "/" + c.pszFile, DirOf(dir), 256, r);
    ASSERT_EQ(r.pngs.size(), 1u);
    EXPECT_NE(r.pngs[0].find(c.pszTag), std::string::npos) << r.pngs[0];
    CPngPicture png;
    ASSERT_TRUE(ReadPngFile(r.pngs[0], png));
    EXPECT_EQ(png.nWidth, 320);
    EXPECT_EQ(png.nHeight, c.nHeight);
    EXPECT_EQ(r.nViewerRows, c.nHeight);
    ASSERT_TRUE(r.bBmp);
    EXPECT_EQ(r.dib.GetWidth(), 320);
    // Robot 36's first column as bright as the picture beside it (the test
    // card is light there), not read from the porch.
    if (c.nHeight == 240) {
      auto Column = [&](int32_t x) {
        double s = 0.0;
        for (int32_t y = 20; y < png.nHeight - 20; ++y)
          for (int k = 0; k < 3; ++k) s += png.pixels[(static_cast<size_t>(y) * png.nWidth + x) * 3 + k];
        return s;
      };
      EXPECT_GE(Column(0), 0.75 * Column(2));
    }
  }
}

}  // namespace
