#include "cli/BatchRun.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

#include "framework/SafeFile.h"
#include "sound/SoundFileReader.h"
#include "cli/BatchFiles.h"

extern char** environ;

namespace {

// Ctrl-C, SIGTERM and a lost terminal (SIGHUP): the first stops the batch,
// the second its runs at once. A byte down the pipe wakes the wait for the runs' output.
volatile sig_atomic_t g_nSignals = 0, g_nFirstSignal = 0;
int g_fdWake = -1;

std::string Counted(size_t n, const char* pszThing) {
  return std::to_string(n) + " " + pszThing + (n == 1 ? "" : "s");
}

void OnBatchSignal(int n) {
  const int nErrno = errno;
  if (g_nSignals == 0) g_nFirstSignal = n;
  g_nSignals = g_nSignals + 1;
  const char c = 0;
  if (g_fdWake >= 0 && write(g_fdWake, &c, 1) < 0) {
  }
  errno = nErrno;
}

struct CFileResult {
  bool bDone = false;
  bool bFailed = false;
  bool bInterrupted = false;  // stopped by Ctrl-C or SIGTERM: nothing kept
  std::string strStatus;  // why it failed
  std::string strErr;     // what its run printed on stderr
  std::vector<std::string> pictures;
  double dSeconds = 0.0;  // of sound
  std::string strStage;   // an ended run's files, until they are moved
  int nExit = -1;
};

// A run writes into a folder of its own inside the output folder; its files
// move to their names there only when it has ended by itself, so that an
// interrupted or killed run leaves nothing half written behind.
struct CChild {
  pid_t pid = -1;
  size_t nFile = 0;
  int fdOut = -1, fdErr = -1;
  std::string strOut, strErr;
  std::string strStage;
  bool bInterrupted = false;
};

int CoreCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
}

std::string SelfPath(const char* pszArgv0) {
  char sz[4096];
  const ssize_t n = readlink("/proc/self/exe", sz, sizeof sz - 1);
  if (n > 0) return std::string(sz, static_cast<size_t>(n));
  return pszArgv0;
}

double SoundSeconds(const std::string& strPath) {
  CSoundFileReader r;
  std::string strError;
  if (r.Open(strPath, strError) != CSoundFileReader::openOK || r.GetRate() <= 0) return 0.0;
  return static_cast<double>(r.GetFrames()) / r.GetRate();
}

// The command line without the batch's own options, with the batch input's
// place kept for each file: argument nInput is replaced by STEP=FILE.
struct CChildCommand {
  std::vector<std::string> args;
  size_t nInput = 0;
  std::string strStep;
};

bool MakeChildCommand(const CRunOptions& opt, int argc, char** argv, const std::string& strSelf,
                      CChildCommand& cmd, std::string& strSpec, std::string& strError) {
  cmd.args = {strSelf};
  int nBatchInputs = 0;
  bool bOptionsEnd = false;
  for (int i = 1; i < argc; ++i) {
    std::string strArg = argv[i];
    if (bOptionsEnd || strArg.size() < 2 || strArg[0] != '-') {
      cmd.args.push_back(strArg);
      continue;
    }
    if (strArg == "--") {
      bOptionsEnd = true;
      cmd.args.push_back(strArg);
      continue;
    }
    std::string strName = strArg, strValue;
    const size_t nEq = strArg.find('=');
    const bool bInline = nEq != std::string::npos;
    if (bInline) {
      strName = strArg.substr(0, nEq);
      strValue = strArg.substr(nEq + 1);
    } else if (RunOptionTakesValue(strName) && i + 1 < argc) {
      strValue = argv[++i];
    }
    if (strName == "--output-dir" || strName == "--jobs") continue;
    if (strName == "--save-image" || strName == "--save-document" || strName == "--output" ||
        strName == "--output-base") {
      strError = strName + " cannot be used with --output-dir: each file's results are named after it there";
      return false;
    }
    if (strName == "--input") {
      const size_t nStepEq = strValue.find('=');
      const std::string strPath = nStepEq == std::string::npos ? "" : strValue.substr(nStepEq + 1);
      struct stat st {};
      const bool bBatch = (::stat(strPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ||
                          (::stat(strPath.c_str(), &st) != 0 && IsBatchPattern(strPath));
      if (bBatch) {
        ++nBatchInputs;
        strSpec = strPath;
        cmd.strStep = strValue.substr(0, nStepEq);
        cmd.args.push_back("--input");
        cmd.nInput = cmd.args.size();
        cmd.args.push_back("");
        continue;
      }
    }
    cmd.args.push_back(strName);
    if (RunOptionTakesValue(strName)) cmd.args.push_back(strValue);
  }
  if (nBatchInputs == 0) {
    // A single recording is a batch of one.
    int nInputs = 0;
    for (const CStepFile& f : opt.m_stepFiles)
      if (!f.bOutput) ++nInputs;
    if (nInputs == 1) {
      for (size_t i = 1; i + 1 < cmd.args.size(); ++i)
        if (cmd.args[i] == "--input") {
          const std::string strValue = cmd.args[i + 1];
          const size_t nStepEq = strValue.find('=');
          cmd.strStep = strValue.substr(0, nStepEq);
          strSpec = strValue.substr(nStepEq + 1);
          cmd.nInput = i + 1;
        }
      return true;
    }
    strError = "--output-dir needs one --input STEP=PATH whose PATH is a folder or a pattern";
    return false;
  }
  if (nBatchInputs > 1) {
    strError = "--output-dir takes one --input folder or pattern, not " + std::to_string(nBatchInputs);
    return false;
  }
  return true;
}

constexpr const char* kStagePrefix = ".quib-run-";

// The folders kStagePrefix PID-N that batches killed outright (SIGKILL)
// left in the output folder: those whose batch process is no longer there
// are removed, never a running batch's. Returns how many.
size_t RemoveDeadBatchFolders(const std::string& strOut) {
  std::vector<std::string> dead;
  std::error_code ec;
  const std::string strPrefix = kStagePrefix;
  for (const auto& e : std::filesystem::directory_iterator(strOut, ec)) {
    const std::string strName = e.path().filename().string();
    if (strName.compare(0, strPrefix.size(), strPrefix) != 0) continue;
    const std::string strRest = strName.substr(strPrefix.size());
    const size_t nDash = strRest.find('-');
    if (nDash == 0 || nDash == std::string::npos || nDash > 9 || nDash + 1 == strRest.size() ||
        strRest.find_first_not_of("0123456789-") != std::string::npos || strRest.find('-', nDash + 1) != std::string::npos)
      continue;
    const pid_t pid = static_cast<pid_t>(std::stol(strRest.substr(0, nDash)));
    // A link is not ours to follow; a process there (even another user's, EPERM) may be writing it.
    if (!e.is_directory(ec) || e.is_symlink(ec) || pid <= 0 || kill(pid, 0) == 0 || errno != ESRCH) continue;
    dead.push_back(e.path().string());
  }
  size_t nRemoved = 0;
  for (const std::string& str : dead) nRemoved += std::filesystem::remove_all(str, ec) > 0;
  return nRemoved;
}

bool StartChild(const CChildCommand& cmd, const CBatchFile& file, const std::string& strOut, CChild& child,
                std::string& strError) {
  child.strStage = strOut + "/" + kStagePrefix + std::to_string(getpid()) + "-" + std::to_string(child.nFile);
  std::error_code ec;
  std::filesystem::remove_all(child.strStage, ec);  // left by a batch that was killed
  if (::mkdir(child.strStage.c_str(), 0700) != 0) {
    strError = "the folder " + child.strStage + " cannot be made: " + std::strerror(errno);
    return false;
  }
  std::vector<std::string> args = cmd.args;
  args[cmd.nInput] = cmd.strStep + "=" + file.strPath;
  args.push_back("--output-base");
  args.push_back(child.strStage + "/" + file.strBase);
  std::vector<char*> argv;
  for (std::string& s : args) argv.push_back(s.data());
  argv.push_back(nullptr);

  int pOut[2], pErr[2];
  if (pipe2(pOut, O_CLOEXEC) != 0) {
    strError = std::strerror(errno);
    std::filesystem::remove_all(child.strStage, ec);
    return false;
  }
  if (pipe2(pErr, O_CLOEXEC) != 0) {
    strError = std::strerror(errno);
    close(pOut[0]);
    close(pOut[1]);
    std::filesystem::remove_all(child.strStage, ec);
    return false;
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, pOut[1], 1);
  posix_spawn_file_actions_adddup2(&fa, pErr[1], 2);
  pid_t pid = -1;
  const int nSpawn = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(pOut[1]);
  close(pErr[1]);
  if (nSpawn != 0) {
    strError = std::strerror(nSpawn);
    close(pOut[0]);
    close(pErr[0]);
    std::filesystem::remove_all(child.strStage, ec);
    return false;
  }
  child.pid = pid;
  child.fdOut = pOut[0];
  child.fdErr = pErr[0];
  return true;
}

// Reads what is there; FALSE at the end of the pipe (then closed).
bool Drain(int& fd, std::string& str) {
  char buf[4096];
  const ssize_t n = read(fd, buf, sizeof buf);
  if (n > 0) {
    // A run that prints without end keeps only its first part.
    if (str.size() < (1u << 20)) str.append(buf, static_cast<size_t>(n));
    return true;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  close(fd);
  fd = -1;
  return false;
}

// A file a run saved, by the name it will take in the output folder: BASE.png,
// BASE-2.png ... are the run's first, second ... picture (so too for .wav).
struct CStaged {
  std::string strPath, strStem, strExt;
  long nNumber = 1;
  bool operator<(const CStaged& o) const {
    return std::tie(strStem, strExt, nNumber, strPath) < std::tie(o.strStem, o.strExt, o.nNumber, o.strPath);
  }
};

CStaged Staged(const std::string& strPath, const std::string& strName, const std::string& strBase) {
  CStaged f;
  f.strPath = strPath;
  const size_t nDot = strName.rfind('.');
  const std::string strStem = nDot == std::string::npos || nDot == 0 ? strName : strName.substr(0, nDot);
  f.strExt = strName.substr(strStem.size());
  f.strStem = strStem;
  if (strStem.size() > strBase.size() + 1 && strStem.compare(0, strBase.size() + 1, strBase + "-") == 0) {
    const std::string strNumber = strStem.substr(strBase.size() + 1);
    if (strNumber[0] != '0' && strNumber.size() < 9 &&
        strNumber.find_first_not_of("0123456789") == std::string::npos) {
      f.strStem = strBase;
      f.nNumber = std::stol(strNumber);
    }
  }
  return f;
}

// Moves what a run saved into the output folder, each file under the first
// free name of its kind there (never over a file that is there), in the order
// the run saved them. FALSE with strError when one cannot be moved.
bool MoveResults(const std::string& strStage, const std::string& strOut, const std::string& strBase,
                 std::vector<std::string>& pictures, std::string& strError) {
  std::vector<CStaged> files;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(strStage, ec)) {
    const std::string strName = e.path().filename().string();
    // Hidden ones are unfinished writes.
    if (strName.empty() || strName[0] == '.' || !e.is_regular_file(ec)) continue;
    files.push_back(Staged(e.path().string(), strName, strBase));
  }
  std::sort(files.begin(), files.end());
  std::string strStem, strExt;
  long k = 1;
  for (const CStaged& f : files) {
    if (f.strStem != strStem || f.strExt != strExt) {
      strStem = f.strStem;
      strExt = f.strExt;
      k = 1;
    }
    std::string strTaken;
    int nErr = EEXIST;
    for (; nErr == EEXIST && k <= 100000; ++k) {
      const std::string strName = strStem + (k > 1 ? "-" + std::to_string(k) : "") + strExt;
      nErr = MoveFileUnderNewName(f.strPath, strOut, [&](int) { return strName; }, 1, strTaken);
    }
    if (nErr != 0) {
      strError = f.strPath.substr(strStage.size() + 1) + " could not be put into " + strOut + ": " +
                 std::strerror(nErr);
      return false;
    }
    if (strExt == ".png") pictures.push_back(strTaken);
  }
  return true;
}

// Waits for a run that has ended. One that was stopped or killed may have
// left a file half written: its folder goes now. Another's files wait in
// theirs until KeepResults.
void Reap(CChild& c, CFileResult& r, const CBatchFile& file) {
  int nWait = 0;
  while (waitpid(c.pid, &nWait, 0) < 0 && errno == EINTR) {
  }
  r.bDone = true;
  r.strErr = c.strErr;
  if (c.bInterrupted || !WIFEXITED(nWait)) {
    r.bInterrupted = c.bInterrupted;
    r.bFailed = !c.bInterrupted;
    if (WIFSIGNALED(nWait))
      r.strStatus = std::string("killed by signal ") + strsignal(WTERMSIG(nWait)) + "; nothing of its run is kept";
    std::error_code ec;
    std::filesystem::remove_all(c.strStage, ec);
    return;
  }
  r.strStage = c.strStage;
  r.nExit = WEXITSTATUS(nWait);
  if (r.nExit == 0) r.dSeconds = SoundSeconds(file.strPath);
}

// Moves a reaped run's files to their names. Called in the order of the
// files, never in the order the runs end, so that the names two runs could
// both take (rec-2.png for rec.wav's second picture and for rec-2.wav's
// first) go the same way at any number of runs at once.
void KeepResults(CFileResult& r, const CBatchFile& file, const std::string& strOut) {
  if (r.strStage.empty()) return;
  std::string strMoveError;
  const bool bMoved = MoveResults(r.strStage, strOut, file.strBase, r.pictures, strMoveError);
  std::error_code ec;
  std::filesystem::remove_all(r.strStage, ec);
  r.strStage.clear();
  if (r.nExit == 0 && bMoved) return;
  r.bFailed = true;
  r.strStatus = bMoved ? "exit status " + std::to_string(r.nExit) : strMoveError;
}

void ShowProgress(size_t nDone, size_t nTotal, size_t nRunning, double dSound, double dWall, bool bStopping) {
  if (bStopping)
    std::fprintf(stderr, "\r\033[Kquib-run: stopping: %zu/%zu files, waiting for %zu run%s (Ctrl-C again: at once)",
                 nDone, nTotal, nRunning, nRunning == 1 ? "" : "s");
  else
    std::fprintf(stderr, "\r\033[Kquib-run: %zu/%zu files, %zu running, %.1f x real time", nDone, nTotal, nRunning,
                 dWall > 0.0 ? dSound / dWall : 0.0);
  std::fflush(stderr);
}

std::string Indented(const std::string& str) {
  std::string strOut;
  size_t i = 0;
  while (i < str.size()) {
    size_t j = str.find('\n', i);
    if (j == std::string::npos) j = str.size();
    if (j > i) strOut += "  " + str.substr(i, j - i) + "\n";
    i = j + 1;
  }
  return strOut;
}

bool MakeOutputFolder(const std::string& strOut, std::string& strError) {
  struct stat st {};
  if (::stat(strOut.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    strError = strOut + " is not a folder";
    return false;
  }
  if (::mkdir(strOut.c_str(), 0777) == 0) return true;
  strError = "the folder " + strOut + " cannot be made: " + std::strerror(errno);
  return false;
}

}  // namespace

bool CheckSingleInputs(const CRunOptions& opt, std::string& strError) {
  for (const CStepFile& f : opt.m_stepFiles) {
    struct stat st {};
    const bool bExists = ::stat(f.strPath.c_str(), &st) == 0;
    if (f.bOutput || !((bExists && S_ISDIR(st.st_mode)) || (!bExists && IsBatchPattern(f.strPath)))) continue;
    strError = "--input " + f.strPath + " names several files: give --output-dir OUT to decode each of them";
    return false;
  }
  return true;
}

int RunBatch(const CRunOptions& opt, int argc, char** argv) {
  CChildCommand cmd;
  std::string strSpec, strError;
  if (!MakeChildCommand(opt, argc, argv, SelfPath(argv[0]), cmd, strSpec, strError)) {
    std::fprintf(stderr, "quib-run: %s\n", strError.c_str());
    return kExitUsage;
  }
  std::vector<CBatchFile> files;
  if (!ListBatchFiles(strSpec, files, strError) || !MakeOutputFolder(opt.strOutputDir, strError)) {
    std::fprintf(stderr, "quib-run: --input %s=%s: %s.\n", cmd.strStep.c_str(), strSpec.c_str(), strError.c_str());
    return kExitFileError;
  }
  std::string strOut = opt.strOutputDir;
  while (strOut.size() > 1 && strOut.back() == '/') strOut.pop_back();
  if (const size_t nDead = RemoveDeadBatchFolders(strOut); nDead > 0 && !opt.bQuiet)
    std::fprintf(stderr, "quib-run: removed %s left in %s by batches that were killed\n", Counted(nDead, "folder").c_str(),
                 strOut.c_str());

  int fdWake[2];
  if (pipe2(fdWake, O_CLOEXEC | O_NONBLOCK) != 0) {
    std::fprintf(stderr, "quib-run: %s\n", std::strerror(errno));
    return kExitFileError;
  }
  g_fdWake = fdWake[1];
  struct sigaction sa {};
  sa.sa_handler = &OnBatchSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);

  const size_t nJobs = static_cast<size_t>(opt.nJobs > 0 ? opt.nJobs : CoreCount());
  const bool bProgress = isatty(2) && !opt.bQuiet;
  using clock = std::chrono::steady_clock;
  const auto tStart = clock::now();
  auto elapsed = [&] { return std::chrono::duration<double>(clock::now() - tStart).count(); };

  std::vector<CFileResult> results(files.size());
  std::vector<CChild> running;
  size_t nNext = 0, nDone = 0, nStopped = 0, nKept = 0;
  double dSound = 0.0;
  bool bStopping = false, bKilled = false;
  for (;;) {
    const int nSignals = g_nSignals;
    if (nSignals >= 1 && !bStopping) {
      // A terminal's Ctrl-C reaches the runs too; a signal sent to us alone
      // does not. Either way each run stops as its own Ctrl-C would stop it.
      bStopping = true;
      for (CChild& c : running) {
        c.bInterrupted = true;
        kill(c.pid, SIGTERM);
      }
    }
    if (nSignals >= 2 && !bKilled) {
      bKilled = true;
      for (const CChild& c : running) kill(c.pid, SIGKILL);
    }
    while (!bStopping && running.size() < nJobs && nNext < files.size()) {
      CChild c;
      c.nFile = nNext++;
      if (!StartChild(cmd, files[c.nFile], strOut, c, strError)) {
        CFileResult& r = results[c.nFile];
        r.bDone = r.bFailed = true;
        r.strStatus = "quib-run could not be started: " + strError;
        ++nDone;
        continue;
      }
      running.push_back(std::move(c));
    }
    if (running.empty() && (bStopping || nNext >= files.size())) break;
    if (bProgress) ShowProgress(nDone - nStopped, files.size(), running.size(), dSound, elapsed(), bStopping);
    std::vector<pollfd> fds;
    for (const CChild& c : running) {
      fds.push_back({c.fdOut, POLLIN, 0});
      fds.push_back({c.fdErr, POLLIN, 0});
    }
    fds.push_back({fdWake[0], POLLIN, 0});
    if (poll(fds.data(), fds.size(), 500) < 0 && errno != EINTR) break;
    char buf[64];
    while (read(fdWake[0], buf, sizeof buf) > 0) {
    }
    for (size_t k = 0; k < running.size(); ++k) {
      CChild& c = running[k];
      if (c.fdOut >= 0 && (fds[2 * k].revents & (POLLIN | POLLHUP | POLLERR))) Drain(c.fdOut, c.strOut);
      if (c.fdErr >= 0 && (fds[2 * k + 1].revents & (POLLIN | POLLHUP | POLLERR))) Drain(c.fdErr, c.strErr);
    }
    for (size_t k = running.size(); k-- > 0;) {
      CChild& c = running[k];
      if (c.fdOut >= 0 || c.fdErr >= 0) continue;
      Reap(c, results[c.nFile], files[c.nFile]);
      dSound += results[c.nFile].dSeconds;
      ++nDone;
      nStopped += results[c.nFile].bInterrupted;
      running.erase(running.begin() + static_cast<ptrdiff_t>(k));
    }
    for (; nKept < files.size() && results[nKept].bDone; ++nKept) KeepResults(results[nKept], files[nKept], strOut);
  }
  // Stopped: what ended after a file that never started.
  for (; nKept < files.size(); ++nKept) KeepResults(results[nKept], files[nKept], strOut);
  g_fdWake = -1;
  close(fdWake[0]);
  close(fdWake[1]);
  const double dWall = elapsed();
  if (bProgress) {
    ShowProgress(nDone - nStopped, files.size(), 0, dSound, dWall, false);
    std::fprintf(stderr, "\n");
  }

  size_t nFailed = 0, nPictures = 0, nNotRun = 0, nInterrupted = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    const CFileResult& r = results[i];
    if (!r.bDone) {
      ++nNotRun;
      continue;
    }
    if (r.bInterrupted) {
      ++nInterrupted;
      std::fprintf(stderr, "quib-run: %s was interrupted; nothing of its run is kept\n", files[i].strPath.c_str());
      continue;
    }
    nPictures += r.pictures.size();
    if (r.bFailed) {
      ++nFailed;
      std::fprintf(stderr, "quib-run: %s failed (%s)\n%s", files[i].strPath.c_str(), r.strStatus.c_str(),
                   Indented(r.strErr).c_str());
    } else if (!opt.bQuiet) {
      std::printf("%s: %zu picture%s", files[i].strPath.c_str(), r.pictures.size(), r.pictures.size() == 1 ? "" : "s");
      for (const std::string& str : r.pictures) std::printf(" %s", str.c_str());
      std::printf("\n");
    }
  }
  const size_t nDecoded = files.size() - nFailed - nNotRun - nInterrupted;
  if (!opt.bQuiet) {
    std::printf("%s, %zu decoded, %zu failed", Counted(files.size(), "file").c_str(), nDecoded, nFailed);
    if (bStopping) std::printf(", %zu interrupted, %zu not started", nInterrupted, nNotRun);
    std::printf(", %s in %s, %.3f s, %.1f x real time, %zu at once\n", Counted(nPictures, "picture").c_str(), strOut.c_str(), dWall,
                dWall > 0.0 ? dSound / dWall : 0.0, nJobs);
  }
  std::fflush(stdout);
  if (bStopping) {
    // Said even when quiet: it is why the batch is incomplete.
    std::fprintf(stderr, "quib-run: %s: %zu of %zu files done, %zu stopped%s, %zu not started\n",
                 g_nFirstSignal == SIGINT ? "interrupted" : "terminated", nDone - nInterrupted, files.size(),
                 nInterrupted, bKilled ? " at once" : "", nNotRun);
    return 128 + g_nFirstSignal;
  }
  return nFailed ? kExitFileError : kExitOK;
}
