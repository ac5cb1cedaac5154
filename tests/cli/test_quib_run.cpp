/*
 * Starts the built quib-run program as a child process and checks its exit status, its two output
 * streams and the files it leaves behind. A test typically builds a document with CQuibDoc under a
 * headless host, saves it to a scratch folder and passes the path to RunQuib, which forks, waits
 * and returns a CResult. Parent and child share nothing but files, so a document must be saved
 * before the run starts. The statuses told apart are 0 for a finished run, 1 for a file or step
 * that fails, 2 for a run refused at its start and 64 for a bad command line.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <regex>

#include "app/AvailableProcesses.h"
#include "app/QuibDoc.h"
#include "modules/audio/ActionWaveFile.h"
#include "modules/audio/ActionSigGen.h"
#include "modules/audio/ActionWavePlay.h"
#include "modules/audio/ActionWaveSave.h"
#include "sound/SoundFileReader.h"
#include "modules/imaging/ActionDIBFile.h"
#include "modules/dsp/ActionGain.h"
#include "engine/ActionEnd.h"
#include "engine/RunState.h"
#include "framework/HeadlessHost.h"
#include "QuibVersion.h"
#include "tests/app/DocTestSupport.h"

namespace {

const std::string kQuibRun = std::string(QUIB_BINARY_DIR) + "/quib-run";
const std::string kData = QUIB_TEST_DATA;

// What RunQuib brings back from one child. The status also stays -1 when fork fails, so a test
// expecting a real exit status fails in that case too.
struct CResult {
  int nStatus = -1;  // -1: killed by a signal (or by the watchdog)
  std::string strOut;
  std::string strErr;
  // Taken from wait4, so it belongs to this child and not to the test program; Linux counts it in
  // kilobytes.
  long nMaxRssKB = 0;  // peak resident memory of the run
};

std::string Slurp(const std::string& strPath) {
  std::vector<uint8_t> v = ReadBytes(strPath);
  return std::string(v.begin(), v.end());
}

// Runs quib-run in the folder strCwd (the scratch folder when empty).
// nSignalMs > 0: send nSignal after that many milliseconds.
// nFileSizeLimit > 0: no file may grow past that many bytes (a full disk).
// fnStarted: the signal's milliseconds count from when it first says TRUE.
// A run that has not ended after 30 s is killed (a hang fails, not blocks).
CResult RunQuib(const CScratchDir& dir, std::vector<std::string> args, const std::string& strCwd = "",
                int nSignalMs = 0, int64_t nFileSizeLimit = 0, int nSignal = SIGINT,
                const std::function<bool()>& fnStarted = nullptr) {
  // The child opens these after its chdir, so the scratch folder's path has to be absolute for
  // parent and child to mean the same files. The names are fixed: two runs at once in one scratch
  // folder would overwrite each other's output.
  const std::string strOut = dir / "stdout.txt", strErr = dir / "stderr.txt";
  args.insert(args.begin(), kQuibRun);
  // The pointers lead into the strings of args, so args must not change from here on; that is why
  // the program's own name is inserted first. execv needs the closing null pointer.
  std::vector<char*> argv;
  for (auto& s : args) argv.push_back(s.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  // The child leaves by _exit when something fails, so it neither runs the test program's exit
  // handlers nor flushes its copied stdio buffers a second time. 126 means the folder could not be
  // entered, 127 that the program could not be started.
  if (pid == 0) {
    if (chdir(strCwd.empty() ? dir.m_path.c_str() : strCwd.c_str()) != 0) _exit(126);
    int fdOut = open(strOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int fdErr = open(strErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fdOut, 1);
    dup2(fdErr, 2);
    // Set in the child, so the test program itself stays unlimited; the limit survives execv. A
    // write at the limit raises SIGXFSZ, whose default action kills, so a normal exit status after
    // it also shows that quib-run outlives that signal.
    if (nFileSizeLimit > 0) {
      struct rlimit rl;
      rl.rlim_cur = rl.rlim_max = static_cast<rlim_t>(nFileSizeLimit);
      setrlimit(RLIMIT_FSIZE, &rl);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  CResult r;
  if (pid < 0) return r;
  int nWait = 0;
  struct rusage ru {};
  // With no signal asked for, it counts as already sent and the branch below is never taken.
  bool bSignalled = nSignalMs <= 0;
  // -1 means still waiting for fnStarted; without a fnStarted the count runs from the fork.
  int nStartMs = fnStarted ? -1 : 0;
  // nMs adds up the sleeps and reads no clock, so the real time is somewhat longer than it says.
  // With nSignalMs 300 and no fnStarted, the signal goes out after 60 sleeps of 5 ms.
  for (int nMs = 0;; nMs += 5) {
    // WNOHANG returns 0 while the child still runs, which leaves the loop free to send signals.
    // Once the child has ended, this call reaps it and fills in nWait and ru.
    const pid_t w = wait4(pid, &nWait, WNOHANG, &ru);
    if (w == pid) break;
    // Asked on each turn until it first says true, and not again. If that happens at nMs 40 with
    // nSignalMs 3000, the signal is sent at 3040; if it never happens, no signal is sent and the
    // watchdog ends the run.
    if (nStartMs < 0 && fnStarted()) nStartMs = nMs;
    if (!bSignalled && nStartMs >= 0 && nMs - nStartMs >= nSignalMs) {
      kill(pid, nSignal);
      bSignalled = true;
    }
    // The loop goes on after the kill: the next wait4 has to collect the child, or it would stay
    // behind as a zombie and ru would stay empty.
    if (nMs >= 30000) kill(pid, SIGKILL);
    usleep(5000);
  }
  // A child ended by a signal has no exit status, so nStatus keeps its -1.
  if (WIFEXITED(nWait)) r.nStatus = WEXITSTATUS(nWait);
  r.nMaxRssKB = ru.ru_maxrss;
  r.strOut = Slurp(strOut);
  r.strErr = Slurp(strErr);
  std::remove(strOut.c_str());
  std::remove(strErr.c_str());
  return r;
}

// GoogleTest makes a new fixture object for each test, so each one works in a scratch folder of
// its own.
class QuibRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so a missing program is reported
    // once here and not as a series of odd exit statuses.
    ASSERT_EQ(access(kQuibRun.c_str(), X_OK), 0) << kQuibRun << " is not built";
    RegisterAllActionClasses();
  }
  // A document saved by the document model itself.
  std::string SaveChain(const std::string& strName, int nPassThrough) {
    // A new document already holds its End at index 0. The plain CAction steps go in before
    // whatever is first, so the End stays last; nPassThrough 0 leaves a list of only the End,
    // which quib-run refuses to run unless it is asked for 0 steps.
    CScopedHeadlessHost host;
    CQuibDoc doc;
    doc.OnNewDocument();
    for (int i = 0; i < nPassThrough; ++i) doc.m_list.Insert(new CAction, doc.m_list.GetAt(0));
    doc.m_rcMainFrame = {0, 0, 800, 600};
    const std::string strPath = m_dir / strName;
    EXPECT_TRUE(doc.SaveToFile(strPath));
    return strPath;
  }
  CScratchDir m_dir;
};

TEST_F(QuibRun, HelpPrintsTheUsage) {
  CResult r = RunQuib(m_dir, {"--help"});
  EXPECT_EQ(r.nStatus, 0);
  for (const char* psz :
       {"quib-run FILE.quib", "--max-steps N", "--max-seconds S", "--save-document OUT.quib", "--quiet", "--help"})
    EXPECT_NE(r.strOut.find(psz), std::string::npos) << psz;
}

TEST_F(QuibRun, VersionComesFromTheProject) {
  // Both programs print the version CMake gives the project.
  CResult r = RunQuib(m_dir, {"--version"});
  EXPECT_EQ(r.nStatus, 0);
  EXPECT_EQ(r.strOut, std::string("quib-run (QUIB - Venquist) ") + QUIB_VERSION + "\n");
  const std::string strQuib = std::string(QUIB_BINARY_DIR) + "/qt/quib";
  // The quib-run half of the test is already checked here; a build without the workbench skips
  // just the rest.
  if (access(strQuib.c_str(), X_OK) != 0) GTEST_SKIP() << "the workbench is not built";
  // With both display variables removed and the xcb platform forced, a program that opened its GUI
  // first would fail. Exit status 0 therefore shows that the option is answered before that.
  for (const char* psz : {"--version", "--help"}) {
    // Neither needs a display.
    std::string strCmd = "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb " + strQuib + " " + psz;
    FILE* p = popen(strCmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string strOut;
    char buf[256];
    while (size_t n = fread(buf, 1, sizeof buf, p)) strOut.append(buf, n);
    // pclose gives the raw wait status, which is 0 only for a normal exit with 0. The output is
    // read to its end first, so the child cannot be stuck on a full pipe.
    EXPECT_EQ(pclose(p), 0) << psz;
    if (std::string(psz) == "--version")
      EXPECT_EQ(strOut, std::string("QUIB - Venquist Version ") + QUIB_VERSION + "\n");
    else
      EXPECT_NE(strOut.find("Usage: quib [FILE.quib]"), std::string::npos) << strOut;
  }
}

// The document holds only the End, so running it would give status 2. Getting 64 shows that the
// command line is judged before the document is run. The cases cover no file, a missing, negative
// or malformed number, an unknown option, a value given to a flag, and two files.
TEST_F(QuibRun, BadCommandLinesAreRefused) {
  const std::string strDoc = SaveChain("a.quib", 0);
  const std::vector<std::vector<std::string>> cases = {
      {},
      {strDoc, "--max-steps"},
      {strDoc, "--max-steps", "-3"},
      {strDoc, "--max-steps", "12x"},
      {strDoc, "--max-seconds", "soon"},
      {strDoc, "--frobnicate"},
      {strDoc, "--quiet=yes"},
      {strDoc, strDoc},
  };
  for (const auto& args : cases) {
    CResult r = RunQuib(m_dir, args);
    EXPECT_EQ(r.nStatus, 64) << testing::PrintToString(args);
    EXPECT_NE(r.strErr.find("Usage: quib-run"), std::string::npos);
  }
}

TEST_F(QuibRun, RunsASavedDocumentForTheStepsAsked) {
  const std::string strDoc = SaveChain("chain.quib", 2);
  CResult r = RunQuib(m_dir, {strDoc, "--max-steps", "25"});
  EXPECT_EQ(r.nStatus, 0) << r.strErr;
  EXPECT_TRUE(std::regex_match(r.strOut, std::regex("25 steps, 0 records at the end, [0-9]+\\.[0-9]{3} s\n")))
      << r.strOut;
  EXPECT_EQ(r.strErr, "");

  // An option may also stand before the file and carry its value after an equals sign.
  CResult inline_ = RunQuib(m_dir, {"--max-steps=3", strDoc});
  EXPECT_EQ(inline_.nStatus, 0);
  EXPECT_EQ(inline_.strOut.rfind("3 steps,", 0), 0u) << inline_.strOut;
}

// The number of steps depends on the machine, so it only has to be above zero. The reported time
// must reach the 0.2 s asked for, while the upper bound of 5 s leaves room for a slow machine.
TEST_F(QuibRun, TimeLimitEndsARunThatWouldNotEnd) {
  const std::string strDoc = SaveChain("chain.quib", 1);
  CResult r = RunQuib(m_dir, {strDoc, "--max-seconds", "0.2"});
  EXPECT_EQ(r.nStatus, 0);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(r.strOut, m, std::regex("([0-9]+) steps, 0 records at the end, ([0-9.]+) s\n")))
      << r.strOut;
  EXPECT_GT(std::stoll(m[1]), 0);
  EXPECT_GE(std::stod(m[2]), 0.2);
  EXPECT_LT(std::stod(m[2]), 5.0);
}

TEST_F(QuibRun, CtrlCEndsTheRunLikeStop) {
  const std::string strDoc = SaveChain("chain.quib", 1);
  // RunQuib sends SIGINT by default, here after 300 ms. Left to its default action the signal
  // would kill the run and give -1; status 0 and the summary line show that quib-run catches it
  // and ends in order.
  CResult r = RunQuib(m_dir, {strDoc}, "", 300);
  EXPECT_EQ(r.nStatus, 0);
  EXPECT_TRUE(std::regex_match(r.strOut, std::regex("[0-9]+ steps, 0 records at the end, [0-9.]+ s\n"))) << r.strOut;
}

TEST_F(QuibRun, SaveDocumentWithoutRunningConvertsTheFile) {
  const std::string strOut = m_dir / "copy.quib";
  // With 0 steps the document is only loaded and saved again, so equal bytes show that the round
  // trip loses nothing.
  CResult r = RunQuib(m_dir, {kData + "/action_action_end.quib", "--max-steps", "0", "--save-document", strOut});
  EXPECT_EQ(r.nStatus, 0) << r.strErr;
  EXPECT_EQ(r.strOut.rfind("0 steps, 0 records at the end, ", 0), 0u) << r.strOut;
  EXPECT_EQ(ReadBytes(strOut), ReadBytes(kData + "/action_action_end.quib"));
}

TEST_F(QuibRun, SavesTheDocumentAfterARun) {
  const std::string strDoc = SaveChain("chain.quib", 1);
  const std::string strOut = m_dir / "after.quib";
  CResult r = RunQuib(m_dir, {strDoc, "--max-steps", "4", "--save-document", strOut, "--quiet"});
  EXPECT_EQ(r.nStatus, 0) << r.strErr;
  EXPECT_EQ(r.strOut, "");
  // Running four steps must leave no trace in what is saved: the copy equals the document that was
  // loaded.
  EXPECT_EQ(ReadBytes(strOut), ReadBytes(strDoc));
}

// A file that cannot be loaded gives 1, not the 2 of a refused start, and --quiet does not silence
// the message.
TEST_F(QuibRun, FilesThatCannotBeLoadedExitWithOne) {
  const std::string strBad = m_dir / "bad.quib";
  WriteBytes(strBad, {0x01, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x03, 0x00, 'C', 'A', 'x'});
  const std::string strMissing = m_dir / "missing.quib";
  struct {
    std::vector<std::string> args;
    std::string strErr;
  } cases[] = {
      {{strBad}, "QUIB - Venquist: " + strBad + ": Unexpected file format.\n"},
      {{strBad, "--quiet"}, "QUIB - Venquist: " + strBad + ": Unexpected file format.\n"},
      {{strMissing}, "QUIB - Venquist: " + strMissing + " was not found.\n"},
  };
  for (const auto& c : cases) {
    CResult r = RunQuib(m_dir, c.args);
    EXPECT_EQ(r.nStatus, 1) << c.args[0];
    EXPECT_EQ(r.strErr, c.strErr);
    EXPECT_EQ(r.strOut, "");
  }
}

TEST_F(QuibRun, AFailedSaveExitsWithOne) {
  // A list of only the End would be refused with 2 if it were run. With --max-steps 0 it gets past
  // that, so the failure seen is the one from saving.
  const std::string strDoc = SaveChain("chain.quib", 0);
  const std::string strOut = m_dir / "nowhere/out.quib";
  CResult r = RunQuib(m_dir, {strDoc, "--max-steps", "0", "--save-document", strOut});
  EXPECT_EQ(r.nStatus, 1);
  EXPECT_EQ(r.strErr, "QUIB - Venquist: The folder of " + strOut + " was not found.\n");
}

TEST_F(QuibRun, ARefusedRunExitsWithTwo) {
  // A gain control first in the chain has no input and refuses to start.
  for (bool bQuiet : {false, true}) {
    std::vector<std::string> args = {kData + "/gain_gain_end.quib"};
    if (bQuiet) args.push_back("--quiet");
    // The step number in the message counts from 1. Quiet or not, the refusal is printed on stderr
    // and no summary line appears on stdout.
    CResult r = RunQuib(m_dir, args);
    EXPECT_EQ(r.nStatus, 2);
    EXPECT_EQ(r.strErr, "QUIB - Venquist: Gain Control (step 1): This module requires an input.\n")
        << "the line names the module that refused";
    EXPECT_EQ(r.strOut, "");
  }
}

// A list of nothing, or of only the End, would run forever doing nothing:
// refused like a list without an input.
TEST_F(QuibRun, AnEmptyListIsRefusedWithTwo) {
  std::string strEmpty;
  {
    CScopedHeadlessHost host;
    CQuibDoc doc;
    doc.OnNewDocument();
    // Removes even the End that a new document starts with, which gives the list of nothing;
    // SaveChain with 0 gives the list of only the End.
    doc.m_list.RemoveAll();
    strEmpty = m_dir / "empty.quib";
    ASSERT_TRUE(doc.SaveToFile(strEmpty));
  }
  for (const std::string& strDoc : {strEmpty, SaveChain("end.quib", 0)}) {
    CResult r = RunQuib(m_dir, {strDoc, "--quiet"});
    EXPECT_EQ(r.nStatus, 2) << strDoc;
    EXPECT_EQ(r.strErr, "QUIB - Venquist: " + std::string(kMsgEmptyList) + "\n");
  }
}

// A mono 16-bit PCM WAVE file at 11025 samples per second.
void WriteWave(const std::string& strPath, int nSamples) {
  CBytes b;
  // The RIFF size counts what follows its own field: 4 bytes of "WAVE", 24 of the format chunk and
  // 8 of the data chunk's header make 36, plus 2 bytes a sample. For 11025 samples that is 22086,
  // in a file of 22094 bytes.
  b.Raw("RIFF").I32(36 + 2 * nSamples).Raw("WAVEfmt ").I32(16).U16(1).U16(1).I32(11025).I32(22050).U16(2).U16(16);
  b.Raw("data").I32(2 * nSamples);
  // A sawtooth that repeats every 50 samples, from -10000 up to 9600 in steps of 400. The cast
  // keeps the two's complement bits of the negative values.
  for (int i = 0; i < nSamples; ++i) b.U16(static_cast<uint16_t>((i % 50) * 400 - 10000));
  WriteBytes(strPath, b.v);
}

// The "data" chunk's size field of a WAVE file, or -1.
int64_t DataChunkSize(const std::vector<uint8_t>& v) {
  // Chunks start after the 12 bytes of "RIFF", size and "WAVE". The loop goes on only while a
  // whole 8-byte chunk header is left, so a cut-off file ends in -1 without a read past its end.
  for (size_t i = 12; i + 8 <= v.size();) {
    // The size is little-endian. The top byte is made unsigned before its shift, since a value of
    // 128 or more would not fit a signed int.
    uint32_t n = v[i + 4] | (v[i + 5] << 8) | (v[i + 6] << 16) | (uint32_t(v[i + 7]) << 24);
    if (std::string(v.begin() + long(i), v.begin() + long(i) + 4) == "data") return n;
    // Chunk data is padded to an even length, and the padding is not part of the size: a chunk of
    // 5 bytes is stepped over with 8 + 5 + 1 = 14.
    i += 8 + n + (n & 1);
  }
  return -1;
}

// A full disk while writing ends the run as a failure: exit 1 with the
// writer's message, even when quiet, and a complete file of what fitted.
TEST_F(QuibRun, AFullDiskWhileWritingExitsWithOne) {
  const std::string strOut = m_dir / "out.wav", strDoc = m_dir / "gen.quib";
  {
    CScopedHeadlessHost host;
    CQuibDoc doc;
    doc.OnNewDocument();
    auto* pSink = new CActionWaveSave;
    pSink->m_strPath = strOut;
    doc.m_list.Insert(new CActionSigGen, doc.m_list.GetAt(0));
    // GetAt(1) is the End by now, so the order becomes generator, writer, End, and the writer is
    // the step 2 named in the message.
    doc.m_list.Insert(pSink, doc.m_list.GetAt(1));
    ASSERT_TRUE(doc.SaveToFile(strDoc));
  }
  // The limit also covers stdout and stderr, which stay far below it.
  constexpr int64_t kLimit = 200 * 1024;
  for (bool bQuiet : {false, true}) {
    std::vector<std::string> args = {strDoc, "--max-steps", "1000"};
    if (bQuiet) args.push_back("--quiet");
    CResult r = RunQuib(m_dir, args, "", 0, kLimit);
    EXPECT_EQ(r.nStatus, 1) << r.strErr;
    EXPECT_EQ(r.strErr, "QUIB - Venquist: Wave File Save (step 2), " + strOut + ": Error writing to WAVE file\n");
    // A run that fails while going still prints its summary line, unlike one refused at its start;
    // only --quiet removes it.
    EXPECT_EQ(r.strOut.empty(), bQuiet) << r.strOut;
    const std::vector<uint8_t> v = ReadBytes(strOut);
    // The file is filled to the last byte of the limit, 204800, and its header is brought up to
    // date with what fitted: 204800 - 44 = 204756 bytes of data.
    ASSERT_EQ(v.size(), static_cast<size_t>(kLimit));
    EXPECT_EQ(DataChunkSize(v), kLimit - 44);
  }
}

// A named pipe as a module's file would block the start forever (and no
// limit could end it): it is refused with the module's message at once.
TEST_F(QuibRun, APipeAsAModulesFileIsRefused) {
  const std::string strPipe = m_dir / "pipe";
  ASSERT_EQ(mkfifo(strPipe.c_str(), 0600), 0);
  // One module that opens a file: fill puts it into a new document with the pipe as its path, and
  // pszMessage is the expected text with PIPE standing where the path goes.
  struct CCase {
    const char* pszName;
    std::function<void(CQuibDoc&)> fill;
    const char* pszMessage;
  };
  const CCase cases[] = {
      {"Wave File",
       [&](CQuibDoc& doc) {
         auto* p = new CActionWaveFile;
         p->m_strPath = strPipe;
         doc.m_list.Insert(p, doc.m_list.GetAt(0));
       },
       "Wave File (step 1), PIPE: The file cannot be opened: it is not a regular file."},
      {"Wave File Save",
       [&](CQuibDoc& doc) {
         auto* p = new CActionWaveSave;
         p->m_strPath = strPipe;
         doc.m_list.Insert(new CActionSigGen, doc.m_list.GetAt(0));
         doc.m_list.Insert(p, doc.m_list.GetAt(1));
       },
       "Wave File Save (step 2), PIPE: The output file could not be opened (it is not a regular file)."},
      {"Bitmap Image File",
       [&](CQuibDoc& doc) {
         auto* p = new CActionDIBFile;
         p->m_strPath = strPipe;
         doc.m_list.Insert(p, doc.m_list.GetAt(0));
       },
       "Bitmap Image File (step 1), PIPE: The image could not be loaded from the file (it is not a regular file)."},
  };
  for (const CCase& c : cases) {
    const std::string strDoc = m_dir / "pipe.quib";
    {
      CScopedHeadlessHost host;
      CQuibDoc doc;
      doc.OnNewDocument();
      c.fill(doc);
      ASSERT_TRUE(doc.SaveToFile(strDoc));
    }
    // A start that blocked on the pipe would never reach the time limit; RunQuib's watchdog would
    // kill it, and the status would be -1 in place of 2.
    CResult r = RunQuib(m_dir, {strDoc, "--max-seconds", "5"});
    EXPECT_EQ(r.nStatus, 2) << c.pszName;
    std::string strExpected = std::string("QUIB - Venquist: ") + c.pszMessage + "\n";
    // The path is known only at run time. The search is case-sensitive and finds the capital
    // placeholder, which occurs once in each message.
    strExpected.replace(strExpected.find("PIPE"), 4, strPipe);
    EXPECT_EQ(r.strErr, strExpected) << c.pszName;
    struct stat st {};
    // lstat looks at the name itself: the pipe must still be there, neither removed nor replaced
    // by an ordinary file, which matters most for the module that writes.
    ASSERT_EQ(lstat(strPipe.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << c.pszName;
  }
}

// The document loader reads as it parses: a large file that is no document
// is refused without being read.
TEST_F(QuibRun, ALargeFileThatIsNoDocumentIsRefusedWithoutReadingIt) {
  // Loading a small document gives the memory the program needs anyway, so the comparison below
  // counts only what the big file adds.
  CResult base = RunQuib(m_dir, {SaveChain("small.quib", 1), "--max-steps", "0"});
  ASSERT_EQ(base.nStatus, 0) << base.strErr;

  const std::string strWave = m_dir / "big.wav";
  constexpr int64_t kBig = 400LL << 20;
  {
    CBytes b;
    b.Raw("RIFF").I32(static_cast<int32_t>(kBig - 8)).Raw("WAVEfmt ");
    WriteBytes(strWave, b.v);
    // The file begins like a WAVE file and is then stretched to 400 MiB with a hole that reads as
    // zeros.
    ASSERT_EQ(truncate(strWave.c_str(), kBig), 0);  // sparse: cheap to make
  }
  CResult wave = RunQuib(m_dir, {strWave});
  EXPECT_EQ(wave.nStatus, 1);
  EXPECT_EQ(wave.strErr, "QUIB - Venquist: " + strWave + ": Unexpected file format.\n");
  // The allowance is 16 MiB, far below the 400 MiB that holding the whole file would take.
  EXPECT_LT(wave.nMaxRssKB - base.nMaxRssKB, 16 * 1024) << "peak " << wave.nMaxRssKB << " KB";
}

// Killed during a recording, the WAVE file keeps all but its last second: its
// sizes on disk follow what was written at least once a second.
TEST_F(QuibRun, AWaveKilledAfterThreeSecondsHoldsAtLeastTwo) {
  const std::string strOut = m_dir / "rec.wav", strDoc = m_dir / "rec.quib";
  {
    CScopedHeadlessHost host;
    CQuibDoc doc;
    doc.OnNewDocument();
    auto* pSink = new CActionWaveSave;
    pSink->m_strPath = strOut;
    // The sound player paces the chain at 11025 samples per second.
    doc.m_list.Insert(new CActionSigGen, doc.m_list.GetAt(0));
    // The player sits between generator and writer, so the writer gets samples no faster than they
    // are played, and three seconds of running mean about three seconds of sound.
    doc.m_list.Insert(new CActionWavePlay, doc.m_list.GetAt(1));
    doc.m_list.Insert(pSink, doc.m_list.GetAt(2));
    ASSERT_TRUE(doc.SaveToFile(strDoc));
  }
  // Three seconds from the moment the writer has made its file.
  auto writing = [&] {
    struct stat st {};
    return stat(strOut.c_str(), &st) == 0 && st.st_size >= 44;
  };
  // SIGKILL cannot be caught, so quib-run gets no chance to finish the file: what is checked below
  // is what it had already written.
  CResult r = RunQuib(m_dir, {strDoc}, "", 3000, 0, SIGKILL, writing);
  if (r.nStatus == 2) GTEST_SKIP() << "no sound output to pace the run: " << r.strErr;
  ASSERT_EQ(r.nStatus, -1) << "killed, not ended: " << r.strErr;
  const std::vector<uint8_t> v = ReadBytes(strOut);
  ASSERT_GE(v.size(), 44u);
  const int64_t nData = DataChunkSize(v);
  // Two seconds of 2-byte samples at 11025 per second: 44100 bytes.
  EXPECT_GE(nData, 2 * 2 * 11025);
  // Samples written after the last header update may lie beyond the stated size, but the header
  // must never promise more than the file holds.
  EXPECT_LE(44 + nData, static_cast<int64_t>(v.size()));
  const uint32_t nRiff = v[4] | (v[5] << 8) | (v[6] << 16) | (uint32_t(v[7]) << 24);
  EXPECT_EQ(nRiff, 36 + nData);
  CSoundFileReader reader;
  std::string strError;
  ASSERT_EQ(reader.Open(strOut, strError), CSoundFileReader::openOK) << strError;
  EXPECT_GE(reader.GetFrames(), 2 * 11025);
}

TEST_F(QuibRun, AWaveFileChainRunsToItsEndAndReportsThroughput) {
  const std::string strIn = m_dir / "in.wav", strOut = m_dir / "out.wav", strDoc = m_dir / "chain.quib";
  WriteWave(strIn, 11025);
  {
    CScopedHeadlessHost host;
    CQuibDoc doc;
    doc.OnNewDocument();
    auto* pSource = new CActionWaveFile;
    pSource->m_strPath = strIn;
    auto* pGain = new CActionGain;
    pGain->m_dGain = 0.5;
    auto* pSink = new CActionWaveSave;
    pSink->m_strPath = strOut;
    // The End is fetched once and each step is inserted before it, so the steps stand in the order
    // of the calls: source, gain, writer, End.
    CAction* pEnd = doc.m_list.GetAt(0);
    doc.m_list.Insert(pSource, pEnd);
    doc.m_list.Insert(pGain, pEnd);
    doc.m_list.Insert(pSink, pEnd);
    ASSERT_TRUE(doc.SaveToFile(strDoc));
  }
  // 21 full records hold 10752 samples and the 22nd carries the remaining 273, so a partly filled
  // last record must reach the end too. No step limit is given: the run ends when the file does.
  CResult r = RunQuib(m_dir, {strDoc});
  EXPECT_EQ(r.nStatus, 0) << r.strErr;
  // 11025 samples in records of 512: 22 records reach the end.
  std::smatch m;
  ASSERT_TRUE(std::regex_match(r.strOut, m,
                               std::regex("([0-9]+) steps, 22 records at the end, [0-9]+\\.[0-9]{3} s, 11025 samples, "
                                          "[0-9]+ samples/s, [0-9]+\\.[0-9]{2} x real time\n")))
      << r.strOut;
  EXPECT_GE(std::stoll(m[1]), 22);
  // The writer was stopped the normal way and closed its file.
  EXPECT_EQ(DataChunkSize(ReadBytes(strOut)), 2 * 11025);
}

TEST_F(QuibRun, TheDemoDocumentRunsToItsEndFromTheSourceFolder) {
  // Its WAVE file is named relative to the top of the source tree.
  CResult r = RunQuib(m_dir, {"tests/data/demo.quib"}, kData + "/../..");
  EXPECT_EQ(r.nStatus, 0) << r.strErr;
  // 22050 samples make 43 full records of 512 and one more with the last 34, hence 44.
  EXPECT_NE(r.strOut.find(", 44 records at the end, "), std::string::npos) << r.strOut;
  EXPECT_NE(r.strOut.find(", 22050 samples, "), std::string::npos) << r.strOut;
  EXPECT_EQ(r.strErr, "");
}

}  // namespace

// The sound player hands its blocks to the (simulated) output device and
// takes more only as they come back on the device's timer: the run keeps
// moving only if quib-run drives the host's timers.
TEST(QuibRunTimers, ASoundPlayerKeepsPlayingHeadless) {
  // A plain TEST has no fixture, so the checks that QuibRun makes in SetUp are repeated here.
  ASSERT_EQ(access(kQuibRun.c_str(), X_OK), 0) << kQuibRun << " is not built";
  RegisterAllActionClasses();
  CScratchDir dir;
  {
    CScopedHeadlessHost host;
    CQuibDoc doc;
    doc.OnNewDocument();
    doc.m_list.Insert(new CActionSigGen, doc.m_list.GetAt(0));
    doc.m_list.Insert(new CActionWavePlay, doc.m_list.GetAt(1));
    ASSERT_TRUE(doc.SaveToFile(dir / "play.quib"));
  }
  CResult r = RunQuib(dir, {dir / "play.quib", "--max-seconds", "1.5", "--simulated-sound"});
  EXPECT_EQ(r.nStatus, 0) << r.strErr;
  std::smatch m;
  // The blocks that fill the device at the start need no timer. A count above 20 is out of their
  // reach, so blocks must have come back while the run was going.
  ASSERT_TRUE(std::regex_search(r.strOut, m, std::regex("([0-9]+) records at the end"))) << r.strOut;
  // Ten blocks fill the device; 1.5 s of playing at 11025 per second returns
  // about 32 more.
  EXPECT_GT(std::stoll(m[1]), 20) << r.strOut;
}

namespace {

// One document decodes many recordings: --input and --output name the files
// of this run; the document keeps its own.
TEST_F(QuibRun, InputAndOutputReplaceTheStepsFilesForOneRun) {
  const std::string strDoc = m_dir / "batch.quib";
  {
    CScopedHeadlessHost host;
    CQuibDoc doc;
    doc.OnNewDocument();
    auto* pSrc = new CActionWaveFile;
    // No file of this name is ever made, so a run can succeed only if --input really takes its
    // place.
    pSrc->m_strPath = m_dir / "document-input.wav";
    auto* pSave = new CActionWaveSave;
    pSave->m_strPath = m_dir / "document-output.wav";
    doc.m_list.Insert(pSrc, doc.m_list.GetAt(0));
    doc.m_list.Insert(pSave, doc.m_list.GetAt(1));
    ASSERT_TRUE(doc.SaveToFile(strDoc));
  }
  const std::vector<uint8_t> docBytes = ReadBytes(strDoc);
  // Two different lengths, so an output left from the wrong input would show: 2000 bytes of data
  // against 6000.
  const int nSamples[2] = {1000, 3000};
  for (int k = 0; k < 2; ++k) {
    const std::string strIn = m_dir / ("rec" + std::to_string(k) + ".wav");
    const std::string strOut = m_dir / ("out" + std::to_string(k) + ".wav");
    WriteWave(strIn, nSamples[k]);
    // Both spellings are used: the value as an argument of its own, and after an equals sign. In
    // --output=2=PATH the first equals sign ends the option's name and the second ends the step
    // number.
    CResult r = RunQuib(m_dir, {strDoc, "--quiet", "--input", "1=" + strIn, "--output=2=" + strOut,
                                "--save-document", m_dir / "after.quib"});
    ASSERT_EQ(r.nStatus, 0) << r.strErr;
    EXPECT_EQ(DataChunkSize(ReadBytes(strOut)), 2 * nSamples[k]) << k;
    EXPECT_EQ(ReadBytes(strDoc), docBytes) << "the document file is untouched";
    // The replacements hold for the run alone: even a document saved after it names the files it
    // was loaded with.
    EXPECT_EQ(ReadBytes(m_dir / "after.quib"), docBytes) << "the document keeps its own files";
  }
  EXPECT_FALSE(std::filesystem::exists(m_dir / "document-output.wav"));

  struct CCase {
    std::vector<std::string> args;
    int nStatus;
    const char* pszErr;  // start of the error output
  };
  const std::string strRec = m_dir / "rec0.wav";
  // A well-formed option that does not fit the document or the disk gives 1; one that cannot be
  // read as STEP=PATH gives 64. The list has three steps, so 9 lies past its end and must be
  // refused like a step of the wrong kind.
  const CCase cases[] = {
      {{"--input", "2=" + strRec}, 1, "QUIB - Venquist: --input: step 2 is not a Wave File or Bitmap Image File."},
      {{"--input", "9=" + strRec}, 1, "QUIB - Venquist: --input: step 9 is not a Wave File or Bitmap Image File."},
      {{"--output", "1=" + strRec}, 1, "QUIB - Venquist: --output: step 1 is not a Wave File Save."},
      {{"--input", "1=" + (m_dir / "missing.flac")}, 1, "QUIB - Venquist: --input: the file "},
      {{"--output", "2=" + (m_dir / "no-folder/out.wav")}, 1, "QUIB - Venquist: --output: the folder "},
      {{"--input", "x=" + strRec}, 64, "quib-run: --input needs STEP=PATH with a step number from 1"},
      {{"--output", "2="}, 64, "quib-run: --output needs STEP=PATH"},
      // A picture that cannot be saved stops the run before it writes anything.
      {{"--input", "1=" + strRec, "--save-image", "2=" + (m_dir / "p.png")}, 1,
       "QUIB - Venquist: Step 2 is not an Image Viewer.\n"},
      {{"--input", "1=" + strRec, "--save-image", "9=" + (m_dir / "p.png")}, 1,
       "QUIB - Venquist: Step 9 is not an Image Viewer.\n"},
      {{"--input", "1=" + strRec, "--save-image", "2"}, 64, "quib-run: --save-image needs STEP=PATH"},
  };
  for (const CCase& c : cases) {
    std::vector<std::string> args = {strDoc, "--quiet"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    CResult r = RunQuib(m_dir, args);
    EXPECT_EQ(r.nStatus, c.nStatus) << c.args.back();
    // rfind with position 0 can match only at the start, so this tests that the error output
    // begins with the expected text; what follows, such as a path or the usage, is left open.
    EXPECT_EQ(r.strErr.rfind(c.pszErr, 0), 0u) << r.strErr;
    EXPECT_FALSE(std::filesystem::exists(m_dir / "p.png")) << c.args.back();
  }
  EXPECT_FALSE(std::filesystem::exists(m_dir / "document-output.wav")) << "no refused run wrote anything";
}

}  // namespace
