// quib-run --output-dir: a folder or a pattern of recordings, each decoded by
// a run of its own through Wave File -> Wave File Save -> FAX -> Image Viewer;
// what each saves is named after it, a broken file fails alone, and the
// number of runs at once changes nothing in the results.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/AvailableProcesses.h"
#include "app/QuibDoc.h"
#include "modules/audio/ActionWaveFile.h"
#include "modules/audio/ActionWaveSave.h"
#include "framework/AppPalette.h"
#include "framework/HeadlessHost.h"
#include "modules/imaging/ActionFAX.h"
#include "modules/imaging/ActionImageView.h"
#include "pictures/DIB.h"
#include "pictures/PictureFile.h"
#include "tests/app/DocTestSupport.h"
#include "tests/modules/audio/AudioTestSupport.h"

namespace {

namespace fs = std::filesystem;

const std::string kQuibRun = std::string(QUIB_BINARY_DIR) + "/quib-run";

struct CRun {
  int nStatus = -1;
  std::string strOut, strErr;
};

std::string Slurp(const std::string& strPath) {
  std::vector<uint8_t> v = ReadBytes(strPath);
  return std::string(v.begin(), v.end());
}

// quib-run with stdout and stderr in files, or stderr on a terminal.
CRun RunQuib(const CScratchDir& dir, std::vector<std::string> args, bool bTerminal = false) {
  args.insert(args.begin(), kQuibRun);
  std::vector<char*> argv;
  for (auto& s : args) argv.push_back(s.data());
  argv.push_back(nullptr);
  const std::string strOut = dir / "stdout.txt", strErr = dir / "stderr.txt";
  int fdMaster = -1, fdSlave = -1;
  if (bTerminal && openpty(&fdMaster, &fdSlave, nullptr, nullptr, nullptr) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    const int fdOut = open(strOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int fdErr = bTerminal ? fdSlave : open(strErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fdOut, 1);
    dup2(fdErr, 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  CRun r;
  std::string strTerminal;
  if (bTerminal) {
    close(fdSlave);
    char buf[4096];
    // The terminal's end reads EIO once the last writer has gone.
    for (ssize_t n; (n = read(fdMaster, buf, sizeof buf)) > 0;) strTerminal.append(buf, static_cast<size_t>(n));
    close(fdMaster);
  }
  int nWait = 0;
  waitpid(pid, &nWait, 0);
  if (WIFEXITED(nWait)) r.nStatus = WEXITSTATUS(nWait);
  r.strOut = Slurp(strOut);
  r.strErr = bTerminal ? strTerminal : Slurp(strErr);
  return r;
}

// Grey g is sent as the middle of its brightness step, so the picture
// shows it exactly (the facsimile end-to-end test explains why).
std::vector<int16_t> FaxRecording(int nGrey, int nWidth, int nLines, double dLinesPerMinute) {
  const double S = 11025.0 * 60 / (dLinesPerMinute * nWidth);
  std::vector<int16_t> pcm;
  const double x = (nGrey + 0.5) / 255;
  const size_t nEnd = static_cast<size_t>(S * nWidth * nLines + 0.5);
  while (pcm.size() <= nEnd) pcm.push_back(static_cast<int16_t>(std::lround(x * 32768)));
  return pcm;
}

class BatchRun : public ::testing::Test {
 protected:
  static constexpr int kWidth = 96, kLines = 4;
  static constexpr double kLpm = 240.0;

  void SetUp() override {
    ASSERT_EQ(access(kQuibRun.c_str(), X_OK), 0) << kQuibRun << " is not built";
    RegisterAllActionClasses();
    ASSERT_TRUE(m_palette.Build());
    for (int i = 0; i < 256 && m_greys.size() < 8; i += 7) {
      const PALETTEENTRY& e = m_palette.GetEntry(m_palette.GetNearestPaletteIndex(i, i, i));
      if (e.peRed == i && e.peGreen == i && e.peBlue == i) m_greys.push_back(i);
    }
    ASSERT_GE(m_greys.size(), 4u);
    fs::create_directory(m_dir / "rec");
    m_strDoc = m_dir / "fax.quib";
    CScopedHeadlessHost host;
    host->m_pPalette = &m_palette;
    CQuibDoc doc;
    doc.OnNewDocument();
    auto* pSource = new CActionWaveFile;
    pSource->m_strPath = m_dir / "nowhere.wav";
    auto* pSave = new CActionWaveSave;
    pSave->m_strPath = m_dir / "one-file-for-all.wav";
    auto* pFAX = new CActionFAX;
    pFAX->m_dLinesPerMinute = kLpm;
    pFAX->m_dLinesPerInch = kWidth / 18.0;
    auto* pView = new CActionImageView;
    pView->m_nBufferLines = kLines;
    CAction* pEnd = doc.m_list.GetAt(0);
    for (CAction* p : {static_cast<CAction*>(pSource), static_cast<CAction*>(pSave), static_cast<CAction*>(pFAX),
                       static_cast<CAction*>(pView)})
      doc.m_list.Insert(p, pEnd);
    ASSERT_TRUE(doc.SaveToFile(m_strDoc));
  }

  // Recording name -> the grey it sends.
  void Record(const std::string& strName, int nGrey) {
    audiotest::WriteFile(m_dir / ("rec/" + strName),
                         audiotest::MakeWave(11025, 16, 1, audiotest::Pcm16(FaxRecording(nGrey, kWidth, kLines, kLpm))));
    m_sent[strName.substr(0, strName.rfind('.'))] = nGrey;
  }

  // The grey of the middle pixel of a saved picture, or -1.
  int PictureGrey(const std::string& strPath) {
    CScopedHeadlessHost host;
    CDIB dib;
    if (!LoadPictureFile(strPath, dib) || dib.GetWidth() != kWidth || dib.GetHeight() != kLines) return -1;
    const uint8_t* p = dib.GetPixelPtr(kWidth / 2, kLines / 2);
    if (!p) return -1;
    if (dib.GetBitCount() == 8) return dib.GetColorTable()[*p].rgbRed;
    return p[0];
  }

  std::map<std::string, std::vector<uint8_t>> Files(const std::string& strFolder) {
    std::map<std::string, std::vector<uint8_t>> m;
    for (const auto& e : fs::directory_iterator(strFolder)) m[e.path().filename().string()] = ReadBytes(e.path());
    return m;
  }

  CScratchDir m_dir;
  CAppPalette m_palette;
  std::vector<int> m_greys;
  std::string m_strDoc;
  std::map<std::string, int> m_sent;
};

TEST_F(BatchRun, AFolderIsDecodedFileByFileWithTheSameResultsAtAnyNumberOfRunsAtOnce) {
  for (int i = 0; i < 4; ++i) Record("rec" + std::to_string(i) + ".wav", m_greys[static_cast<size_t>(i)]);
  audiotest::WriteFile(m_dir / "rec/broken.wav", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'});
  audiotest::WriteFile(m_dir / "rec/notes.txt", {'h', 'i'});  // not a recording: left alone

  std::map<std::string, std::vector<uint8_t>> results[2];
  for (int k = 0; k < 2; ++k) {
    const std::string strOut = m_dir / ("out" + std::to_string(k));
    const CRun r = RunQuib(m_dir, {m_strDoc, "--input", "1=" + (m_dir / "rec"), "--output-dir", strOut, "--jobs",
                                   k == 0 ? "1" : "4"});
    EXPECT_EQ(r.nStatus, 1) << "one file failed\n" << r.strErr;
    EXPECT_NE(r.strErr.find("broken.wav failed"), std::string::npos) << r.strErr;
    EXPECT_NE(r.strErr.find("failed (exit status 2)\n  QUIB - Venquist: Wave File (step 1), " + (m_dir / "rec") +
                            "/broken.wav: The WAVE file"),
              std::string::npos)
        << "with its run's message\n" << r.strErr;
    EXPECT_EQ(r.strErr.find("x real time"), std::string::npos) << "no progress line off a terminal";
    EXPECT_NE(r.strOut.find("rec2.wav: 1 picture " + strOut + "/rec2.png"), std::string::npos) << r.strOut;
    EXPECT_NE(r.strOut.find("5 files, 4 decoded, 1 failed, 4 pictures in " + strOut), std::string::npos) << r.strOut;
    results[k] = Files(strOut);
    for (const auto& [strBase, nGrey] : m_sent) {
      EXPECT_EQ(PictureGrey(strOut + "/" + strBase + ".png"), nGrey) << strBase;
      EXPECT_TRUE(results[k].count(strBase + ".wav")) << "the Wave File Save's recording of " << strBase;
    }
  }
  EXPECT_EQ(results[0].size(), 8u);
  EXPECT_TRUE(results[0] == results[1]) << "--jobs 1 and --jobs 4 write the same files";
  EXPECT_FALSE(fs::exists(m_dir / "one-file-for-all.wav")) << "no run writes the document's own file";
}

TEST_F(BatchRun, APatternPicksItsFilesAndATerminalSeesProgress) {
  Record("a1.wav", m_greys[0]);
  Record("a2.wav", m_greys[1]);
  audiotest::WriteFile(m_dir / "rec/b1.wav", {'x'});
  const std::string strOut = m_dir / "out";
  const CRun r = RunQuib(m_dir, {m_strDoc, "--input=1=" + (m_dir / "rec/a*.wav"), "--output-dir=" + strOut}, true);
  EXPECT_EQ(r.nStatus, 0) << r.strErr << r.strOut;
  EXPECT_NE(r.strErr.find("2/2 files"), std::string::npos) << "progress on the terminal: " << r.strErr;
  EXPECT_NE(r.strErr.find("x real time"), std::string::npos) << r.strErr;
  EXPECT_NE(r.strOut.find("2 files, 2 decoded, 0 failed, 2 pictures"), std::string::npos) << r.strOut;
  EXPECT_EQ(PictureGrey(strOut + "/a1.png"), m_greys[0]);
  EXPECT_EQ(PictureGrey(strOut + "/a2.png"), m_greys[1]);
  EXPECT_FALSE(fs::exists(strOut + "/b1.png"));
}

TEST_F(BatchRun, CommandLinesThatCannotWorkAreRefused) {
  Record("a1.wav", m_greys[0]);
  const std::string strIn = "1=" + (m_dir / "rec"), strOut = m_dir / "out";
  struct CCase {
    std::vector<std::string> args;
    int nStatus;
    const char* pszError;
  };
  const CCase cases[] = {
      {{m_strDoc, "--input", strIn}, 64, "give --output-dir"},
      {{m_strDoc, "--input", "1=" + (m_dir / "rec/*.wav"), "--max-steps", "3"}, 64, "give --output-dir"},
      {{m_strDoc, "--jobs", "2"}, 64, "--jobs needs --output-dir"},
      {{m_strDoc, "--input", strIn, "--output-dir", strOut, "--jobs", "0"}, 64, "--jobs needs a number"},
      {{m_strDoc, "--input", strIn, "--output-dir", strOut, "--save-image", "4=x.png"}, 64, "cannot be used with"},
      {{m_strDoc, "--output-dir", strOut}, 64, "needs one --input"},
      {{m_strDoc, "--input", "1=" + (m_dir / "rec/z*.wav"), "--output-dir", strOut}, 1, "no file matches"},
      {{m_strDoc, "--input", strIn, "--output-dir", m_strDoc}, 1, "is not a folder"},
  };
  for (const CCase& c : cases) {
    const CRun r = RunQuib(m_dir, c.args);
    EXPECT_EQ(r.nStatus, c.nStatus) << c.args.back() << "\n" << r.strErr;
    EXPECT_NE(r.strErr.find(c.pszError), std::string::npos) << c.args.back() << "\n" << r.strErr;
  }
}

}  // namespace
