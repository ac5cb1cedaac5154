// quib-run --output-dir: a folder or a pattern of recordings, each decoded by
// a run of its own through Wave File -> Wave File Save -> FAX -> Image Viewer;
// what each saves is named after it, a broken file fails alone, and the
// number of runs at once changes nothing in the results.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <map>
#include <string>
#include <vector>

#include "app/AvailableProcesses.h"
#include "app/QuibDoc.h"
#include "modules/audio/ActionWaveFile.h"
#include "modules/audio/ActionWavePlay.h"
#include "modules/audio/ActionWaveSave.h"
#include "framework/AppPalette.h"
#include "framework/HeadlessHost.h"
#include "modules/imaging/ActionFAX.h"
#include "modules/imaging/ActionImageView.h"
#include "pictures/DIB.h"
#include "pictures/PictureFile.h"
#include "tests/app/DocTestSupport.h"
#include "tests/cli/FaxChainDocument.h"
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

// quib-run running, its stderr on a terminal whose text is read as it
// comes, its stdout in a file; ended (killed, with its runs) if the test
// leaves it running.
class CRunning {
 public:
  CRunning(const CScratchDir& dir, std::vector<std::string> args) : m_strOut(dir / "stdout.txt") {
    args.insert(args.begin(), kQuibRun);
    std::vector<char*> argv;
    for (auto& s : args) argv.push_back(s.data());
    argv.push_back(nullptr);
    int fdSlave = -1;
    if (openpty(&m_fdTerm, &fdSlave, nullptr, nullptr, nullptr) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
      const int fdOut = open(m_strOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(fdOut, 1);
      dup2(fdSlave, 2);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(fdSlave);
  }
  ~CRunning() {
    if (m_pid > 0) {
      for (pid_t p : Runs()) kill(p, SIGKILL);  // its children: not reaped, so still its
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
    if (m_fdTerm >= 0) close(m_fdTerm);
  }
  pid_t Pid() const { return m_pid; }
  const std::string& Terminal() const { return m_strTerm; }

  // Reads the terminal until the text holds str (TRUE) or it ends or a
  // minute passes (FALSE).
  bool WaitFor(const std::string& str) {
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (m_strTerm.find(str) == std::string::npos) {
      if (std::chrono::steady_clock::now() > tEnd || !ReadSome(1000)) return false;
    }
    return true;
  }
  // The runs it started.
  std::vector<pid_t> Runs() const {
    std::vector<pid_t> pids;
    std::ifstream f("/proc/" + std::to_string(m_pid) + "/task/" + std::to_string(m_pid) + "/children");
    for (pid_t p; f >> p;) pids.push_back(p);
    return pids;
  }
  // Reads to the end and waits for it: its exit status (-1 if it did not end by itself).
  CRun Finish() {
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < tEnd && ReadSome(1000)) {
    }
    CRun r;
    int nWait = 0;
    // The terminal closes as it exits.
    while (std::chrono::steady_clock::now() < tEnd) {
      if (waitpid(m_pid, &nWait, WNOHANG) == m_pid) {
        m_pid = -1;
        if (WIFEXITED(nWait)) r.nStatus = WEXITSTATUS(nWait);
        break;
      }
      usleep(10000);
    }
    r.strOut = Slurp(m_strOut);
    r.strErr = m_strTerm;
    return r;
  }

 private:
  // FALSE once the terminal has no writer left.
  bool ReadSome(int nMs) {
    pollfd p{m_fdTerm, POLLIN, 0};
    if (poll(&p, 1, nMs) <= 0) return true;
    char buf[4096];
    const ssize_t n = read(m_fdTerm, buf, sizeof buf);
    if (n <= 0) return false;
    m_strTerm.append(buf, static_cast<size_t>(n));
    return true;
  }

  std::string m_strOut, m_strTerm;
  int m_fdTerm = -1;
  pid_t m_pid = -1;
};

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
    SaveDocument(m_strDoc, false);
  }

  // Wave File -> Wave File Save -> FAX -> Image Viewer; played: a sound
  // player after the source, which with simulated sound makes the run take
  // as long as its recording.
  void SaveDocument(const std::string& strPath, bool bPlayed) {
    auto* pSave = new CActionWaveSave;
    pSave->m_strPath = m_dir / "one-file-for-all.wav";
    std::vector<CAction*> between = {pSave};
    if (bPlayed) between.insert(between.begin(), new CActionWavePlay);
    SaveFaxChain(strPath, m_palette, m_dir / "nowhere.wav", kWidth, kLines, kLpm, between);
  }

  // Recording name -> the grey it sends (nLines at 240 a minute).
  void Record(const std::string& strName, int nGrey, int nLines = kLines) {
    audiotest::WriteFile(m_dir / ("rec/" + strName),
                         audiotest::MakeWave(11025, 16, 1, audiotest::Pcm16(FaxRecording(nGrey, kWidth, nLines, kLpm))));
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
  // Again into the same folder: new names beside the old files, none written over.
  const std::string strOut = m_dir / "out0";
  const CRun r = RunQuib(m_dir, {m_strDoc, "--input", "1=" + (m_dir / "rec"), "--output-dir", strOut});
  EXPECT_NE(r.strOut.find("rec2.wav: 1 picture " + strOut + "/rec2-2.png"), std::string::npos) << r.strOut;
  const auto again = Files(strOut);
  EXPECT_EQ(again.size(), 16u);
  for (const auto& [strName, bytes] : results[0]) EXPECT_TRUE(again.at(strName) == bytes) << strName;
  for (const auto& [strBase, nGrey] : m_sent) {
    EXPECT_EQ(PictureGrey(strOut + "/" + strBase + "-2.png"), nGrey) << strBase;
    EXPECT_TRUE(again.count(strBase + "-2.wav")) << strBase;
  }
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

// A batch is stopped by Ctrl-C (SIGINT), SIGTERM sent to it alone, as a
// service manager or `kill` sends it, or a terminal that went away (SIGHUP): the runs going on stop, none starts,
// and the output folder holds the files of the finished runs only.
TEST_F(BatchRun, ASignalStopsTheBatchAndKeepsOnlyWhatFinishedRunsSaved) {
  const std::string strDoc = m_dir / "played.quib";
  SaveDocument(strDoc, true);
  for (int i = 0; i < 6; ++i) Record("rec" + std::to_string(i) + ".wav", m_greys[0], 20);  // 5 s each
  const struct {
    int nSignal;
    const char* pszSaid;
  } cases[] = {{SIGINT, "interrupted"}, {SIGTERM, "terminated"}, {SIGHUP, "terminated"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nSignal);
    const std::string strOut = m_dir / ("out-" + std::to_string(c.nSignal));
    CRunning run(m_dir, {strDoc, "--simulated-sound", "--input", "1=" + (m_dir / "rec"), "--output-dir", strOut,
                         "--jobs", "2"});
    // Two runs done, the next two under way (each takes most of its recording's 5 s).
    ASSERT_TRUE(run.WaitFor("2/6 files, 2 running")) << run.Terminal();
    ASSERT_EQ(kill(run.Pid(), c.nSignal), 0);
    const CRun r = run.Finish();
    EXPECT_EQ(r.nStatus, 128 + c.nSignal) << r.strErr;
    EXPECT_NE(r.strErr.find(std::string("quib-run: ") + c.pszSaid + ": 2 of 6 files done, 2 stopped, 2 not started"),
              std::string::npos)
        << r.strErr;
    EXPECT_NE(r.strErr.find("rec2.wav was interrupted; nothing of its run is kept"), std::string::npos) << r.strErr;
    EXPECT_NE(r.strOut.find("rec1.wav: 1 picture " + strOut + "/rec1.png"), std::string::npos) << r.strOut;
    EXPECT_NE(r.strOut.find("6 files, 2 decoded, 0 failed, 2 interrupted, 2 not started, 2 pictures"),
              std::string::npos)
        << r.strOut;
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(strOut)) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"rec0.png", "rec0.wav", "rec1.png", "rec1.wav"}))
        << "nothing of the stopped runs, nothing half written";
  }
}

// A run killed from outside (the kernel's memory killer, a user) fails
// alone, and what it was writing is not kept.
TEST_F(BatchRun, ARunKilledFromOutsideFailsAloneAndLeavesNothing) {
  const std::string strDoc = m_dir / "played.quib";
  SaveDocument(strDoc, true);
  for (int i = 0; i < 2; ++i) Record("rec" + std::to_string(i) + ".wav", m_greys[0], 12);
  const std::string strOut = m_dir / "out";
  CRunning run(m_dir, {strDoc, "--simulated-sound", "--input", "1=" + (m_dir / "rec"), "--output-dir", strOut,
                       "--jobs", "2"});
  ASSERT_TRUE(run.WaitFor("0/2 files, 2 running")) << run.Terminal();
  const std::vector<pid_t> runs = run.Runs();
  ASSERT_EQ(runs.size(), 2u);
  ASSERT_EQ(kill(runs[0], SIGKILL), 0);
  const CRun r = run.Finish();
  EXPECT_EQ(r.nStatus, 1) << r.strErr;
  EXPECT_NE(r.strErr.find("failed (killed by signal Killed; nothing of its run is kept)"), std::string::npos)
      << r.strErr;
  EXPECT_NE(r.strOut.find("2 files, 1 decoded, 1 failed, 1 picture in"), std::string::npos) << r.strOut;
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(strOut)) names.insert(e.path().filename().string());
  const std::string strKept = names.count("rec0.png") ? "rec0" : "rec1";
  EXPECT_EQ(names, (std::set<std::string>{strKept + ".png", strKept + ".wav"}));
}

// Runs that do not stop (here: stopped by SIGSTOP) are ended at once by a
// second Ctrl-C, and what they had written goes with them.
TEST_F(BatchRun, ASecondCtrlCEndsTheRunsAtOnce) {
  const std::string strDoc = m_dir / "played.quib";
  SaveDocument(strDoc, true);
  for (int i = 0; i < 3; ++i) Record("rec" + std::to_string(i) + ".wav", m_greys[0], 40);
  const std::string strOut = m_dir / "out";
  CRunning run(m_dir, {strDoc, "--simulated-sound", "--input", "1=" + (m_dir / "rec"), "--output-dir", strOut,
                       "--jobs", "2"});
  ASSERT_TRUE(run.WaitFor("0/3 files, 2 running")) << run.Terminal();
  const std::vector<pid_t> runs = run.Runs();
  ASSERT_EQ(runs.size(), 2u);
  for (pid_t p : runs) ASSERT_EQ(kill(p, SIGSTOP), 0);
  ASSERT_EQ(kill(run.Pid(), SIGINT), 0);
  ASSERT_TRUE(run.WaitFor("stopping: 0/3 files, waiting for 2 runs (Ctrl-C again: at once)")) << run.Terminal();
  ASSERT_EQ(kill(run.Pid(), SIGINT), 0);
  const CRun r = run.Finish();
  EXPECT_EQ(r.nStatus, 130) << r.strErr;
  EXPECT_NE(r.strErr.find("quib-run: interrupted: 0 of 3 files done, 2 stopped at once, 1 not started"),
            std::string::npos)
      << r.strErr;
  EXPECT_NE(r.strOut.find("3 files, 0 decoded, 0 failed, 2 interrupted, 1 not started"), std::string::npos)
      << r.strOut;
  EXPECT_TRUE(fs::is_empty(strOut)) << "the runs' half-written recordings are gone";
}

// Names two runs could both take go by the order of the files, not by which
// run ends first: rec-2.wav (first in order) ends last here, yet keeps
// rec-2.png, while rec.wav's picture, rec.png being taken, goes to rec-3.png.
TEST_F(BatchRun, NamesFollowTheOrderOfTheFilesNotTheOrderTheRunsEnd) {
  const std::string strDoc = m_dir / "played.quib";
  SaveDocument(strDoc, true);
  Record("rec-2.wav", m_greys[0], 12);  // 3 s
  Record("rec.wav", m_greys[1], 6);     // 1.5 s
  const std::string strOut = m_dir / "out";
  fs::create_directory(strOut);
  std::ofstream(strOut + "/rec.png") << "an older file";
  const CRun r = RunQuib(m_dir, {strDoc, "--simulated-sound", "--input", "1=" + (m_dir / "rec"), "--output-dir", strOut,
                                 "--jobs", "2"});
  EXPECT_EQ(r.nStatus, 0) << r.strErr;
  EXPECT_EQ(Slurp(strOut + "/rec.png"), "an older file");
  EXPECT_EQ(PictureGrey(strOut + "/rec-2.png"), m_greys[0]);
  EXPECT_EQ(PictureGrey(strOut + "/rec-3.png"), m_greys[1]);
  EXPECT_NE(r.strOut.find("rec-2.wav: 1 picture " + strOut + "/rec-2.png\n" + (m_dir / "rec") + "/rec.wav: 1 picture " +
                          strOut + "/rec-3.png\n"),
            std::string::npos)
      << r.strOut;
}

// What a batch killed outright left (its runs' folders) goes with the next
// batch into that folder; a running batch's folder, or another's, stays.
TEST_F(BatchRun, FoldersOfKilledBatchesAreRemovedThoseOfLiveOnesKept) {
  Record("a1.wav", m_greys[0]);
  const std::string strOut = m_dir / "out";
  fs::create_directory(strOut);
  const pid_t pidGone = fork();
  if (pidGone == 0) _exit(0);
  ASSERT_GT(pidGone, 0);
  waitpid(pidGone, nullptr, 0);
  const std::string strGone = strOut + "/.quib-run-" + std::to_string(pidGone) + "-3";
  const std::string strLive = strOut + "/.quib-run-" + std::to_string(getpid()) + "-0";
  fs::create_directories(strGone + "/.a1.png.half");
  std::ofstream(strGone + "/a1.wav") << "half";
  fs::create_directory(strLive);
  fs::create_directory(strOut + "/.quib-run-notes");
  fs::create_directory(m_dir / "elsewhere");
  std::ofstream(m_dir / "elsewhere/keep.txt") << "keep";
  fs::create_directory_symlink(m_dir / "elsewhere", strOut + "/.quib-run-" + std::to_string(pidGone) + "-4");
  const CRun r = RunQuib(m_dir, {m_strDoc, "--input", "1=" + (m_dir / "rec"), "--output-dir", strOut});
  EXPECT_EQ(r.nStatus, 0) << r.strErr;
  EXPECT_EQ(r.strErr, "quib-run: removed 1 folder left in " + strOut + " by batches that were killed\n");
  EXPECT_FALSE(fs::exists(strGone));
  EXPECT_TRUE(fs::is_directory(strLive));
  EXPECT_TRUE(fs::is_directory(strOut + "/.quib-run-notes"));
  EXPECT_EQ(Slurp(m_dir / "elsewhere/keep.txt"), "keep");
  EXPECT_EQ(PictureGrey(strOut + "/a1.png"), m_greys[0]);
}

}  // namespace
