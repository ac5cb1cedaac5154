// What the live tests of quib-run share: a quib-run in the background, a
// document saved from modules, a process's CPU time, and a fixture with a
// private PulseAudio server and the name of its microphone.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/AvailableProcesses.h"
#include "app/QuibDoc.h"
#include "engine/ActionClasses.h"
#include "framework/HeadlessHost.h"
#include "tests/PulseTestServer.h"
#include "tests/app/DocTestSupport.h"

namespace livetest {

inline const std::string kQuibRun = std::string(QUIB_BINARY_DIR) + "/quib-run";

// One quib-run (or another program) started in the background.
struct CChild {
  std::string strProgram = kQuibRun;
  std::vector<std::pair<std::string, std::string>> env;  // set for the child only
  pid_t pid = -1;
  std::string strOut, strErr;
  int nStatus = -1;
  double dCpuSeconds = 0.0;  // user + system of the child

  void Start(const CScratchDir& dir, std::vector<std::string> args) { Start(dir.m_path, std::move(args)); }
  // Its output goes to stdout.txt and stderr.txt in dir.
  void Start(const std::filesystem::path& dir, std::vector<std::string> args) {
    strOut = (dir / "stdout.txt").string();
    strErr = (dir / "stderr.txt").string();
    args.insert(args.begin(), strProgram);
    std::vector<char*> argv;
    for (auto& s : args) argv.push_back(s.data());
    argv.push_back(nullptr);
    pid = fork();
    if (pid == 0) {
      int fdOut = open(strOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int fdErr = open(strErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(fdOut, 1);
      dup2(fdErr, 2);
      for (const auto& [strName, strValue] : env) setenv(strName.c_str(), strValue.c_str(), 1);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }
  // FALSE when it is still running after dSeconds (it is then killed).
  bool Wait(double dSeconds) {
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::duration<double>(dSeconds);
    rusage ru{};
    while (true) {
      const pid_t r = wait4(pid, &nStatus, WNOHANG, &ru);
      if (r == pid) break;
      if (std::chrono::steady_clock::now() > tEnd) {
        kill(pid, SIGKILL);
        wait4(pid, &nStatus, 0, &ru);
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    dCpuSeconds = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                  static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
    nStatus = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : 128 + WTERMSIG(nStatus);
    return true;
  }
  std::string Out() const { return Slurp(strOut); }
  std::string Err() const { return Slurp(strErr); }
  static std::string Slurp(const std::string& str) {
    std::vector<uint8_t> v = ReadBytes(str);
    return std::string(v.begin(), v.end());
  }
};

// A document of the given modules, then the End.
inline std::string SaveChain(const std::filesystem::path& dir, const std::string& strName,
                             std::vector<CAction*> modules) {
  RegisterAllActionClasses();
  CScopedHeadlessHost host;
  CQuibDoc doc;
  doc.OnNewDocument();
  for (size_t i = 0; i < modules.size(); ++i) doc.m_list.Insert(modules[i], doc.m_list.GetAt(static_cast<int32_t>(i)));
  const std::string strPath = (dir / strName).string();
  EXPECT_TRUE(doc.SaveToFile(strPath));
  return strPath;
}
inline std::string SaveChain(const CScratchDir& dir, const std::string& strName, std::vector<CAction*> modules) {
  return SaveChain(dir.m_path, strName, std::move(modules));
}

// CPU seconds a running process has used so far (user + system).
inline double ProcessCpuSeconds(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string str((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  const size_t n = str.rfind(')');
  if (n == std::string::npos) return -1.0;
  std::istringstream in(str.substr(n + 2));
  std::string field;
  long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && in >> field; ++i) {
    if (i == 14) utime = std::stoll(field);
    if (i == 15) stime = std::stoll(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Seconds of measurement: short in the suite, 60 for bench/live_cpu.sh.
inline int MeasureSeconds() {
  const char* psz = getenv("QUIB_LIVE_SECONDS");
  return psz && atoi(psz) > 0 ? atoi(psz) : 2;
}

// The share of a core the running child uses over nSeconds after a warm-up; then it is interrupted.
inline double MeasureShare(CChild& c, int nSeconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const double d0 = ProcessCpuSeconds(c.pid);
  const auto t0 = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(nSeconds));
  const double d1 = ProcessCpuSeconds(c.pid);
  const double dWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  kill(c.pid, SIGINT);
  return (d1 - d0) / dWall;
}

class LiveSound : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(access(kQuibRun.c_str(), X_OK), 0) << kQuibRun << " is not built";
    if (!m_server.Start()) GTEST_SKIP() << m_server.m_strError;
    // Without desktop sound (a build without Qt Multimedia) there is nothing to test.
    CChild c;
    c.Start(m_dir, {"--list-devices"});
    ASSERT_TRUE(c.Wait(20));
    if (c.nStatus != 0) GTEST_SKIP() << c.Err();
    m_strDevices = c.Out();
  }
  // The input made from the null sink's monitor, as the devices list it.
  std::string MicName() const {
    std::istringstream in(m_strDevices);
    std::string strLine, strFirst;
    bool bInputs = false;
    while (std::getline(in, strLine)) {
      if (strLine.rfind("Input devices:", 0) == 0) bInputs = true;
      else if (strLine.rfind("Output devices", 0) == 0) bInputs = false;
      else if (bInputs && strLine.size() > 2 && (strLine.find("quibmic") != std::string::npos ||
                                                  strLine.find("Remapped") != std::string::npos))
        return strLine.substr(2);
    }
    return {};
  }

  CPulseTestServer m_server;
  CScratchDir m_dir;
  std::string m_strDevices;
};


}  // namespace livetest
