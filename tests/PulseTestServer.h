// A private PulseAudio server for the sound tests: a null sink ("quibnull")
// and a microphone made from its monitor ("quibmic"), so that what is played
// comes back as input. Its socket lives in a scratch folder that
// XDG_RUNTIME_DIR and PULSE_SERVER point to while it exists; only this
// server is ever stopped, by its own pid.
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class CPulseTestServer {
 public:
  CPulseTestServer() {
    char szTemplate[] = "/tmp/quib-pulse-XXXXXX";
    if (char* p = mkdtemp(szTemplate)) m_strDir = p;
    for (const char* psz : {"XDG_RUNTIME_DIR", "PULSE_SERVER"})
      if (const char* pszOld = getenv(psz)) m_old.emplace_back(psz, std::string(pszOld));
      else m_old.emplace_back(psz, std::nullopt);
  }
  ~CPulseTestServer() {
    Stop();
    for (const auto& [strName, value] : m_old) {
      if (value)
        setenv(strName.c_str(), value->c_str(), 1);
      else
        unsetenv(strName.c_str());
    }
    std::error_code ec;
    if (!m_strDir.empty()) std::filesystem::remove_all(m_strDir, ec);
  }
  CPulseTestServer(const CPulseTestServer&) = delete;
  CPulseTestServer& operator=(const CPulseTestServer&) = delete;

  static std::string Executable() {
    for (const char* psz : {"/usr/bin/pulseaudio", "/usr/local/bin/pulseaudio"})
      if (access(psz, X_OK) == 0) return psz;
    return {};
  }

  // Starts the server (again); FALSE with m_strError when it did not come up.
  bool Start() {
    const std::string strExe = Executable();
    if (strExe.empty() || m_strDir.empty()) {
      m_strError = "pulseaudio is not installed";
      return false;
    }
    setenv("XDG_RUNTIME_DIR", m_strDir.c_str(), 1);
    setenv("PULSE_SERVER", ("unix:" + Socket()).c_str(), 1);
    std::vector<std::string> args = {strExe,
                                     "-n",
                                     "--daemonize=yes",
                                     "--exit-idle-time=-1",
                                     "--load=module-native-protocol-unix",
                                     "--load=module-null-sink sink_name=quibnull",
                                     "--load=module-remap-source master=quibnull.monitor source_name=quibmic"};
    std::vector<char*> argv;
    for (auto& s : args) argv.push_back(s.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      const std::string strLog = m_strDir + "/pulse.log";
      if (freopen(strLog.c_str(), "w", stdout) && freopen(strLog.c_str(), "a", stderr)) execv(argv[0], argv.data());
      _exit(127);
    }
    int nStatus = 0;
    if (pid < 0 || waitpid(pid, &nStatus, 0) != pid || !WIFEXITED(nStatus) || WEXITSTATUS(nStatus) != 0) {
      m_strError = "pulseaudio did not start";
      return false;
    }
    for (int i = 0; i < 100 && !(Exists(Socket()) && Exists(PidFile())); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream f(PidFile());
    long n = 0;
    f >> n;
    m_nPid = static_cast<pid_t>(n);
    if (m_nPid <= 0 || !Exists(Socket())) {
      m_strError = "pulseaudio did not come up";
      m_nPid = 0;
      return false;
    }
    return true;
  }

  // Stops our server (SIGKILL, as a crash would, when bHard) and waits until it is gone.
  void Stop(bool bHard = false) {
    if (m_nPid <= 0) return;
    ::kill(m_nPid, bHard ? SIGKILL : SIGTERM);
    for (int i = 0; i < 100 && ::kill(m_nPid, 0) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (::kill(m_nPid, 0) == 0) ::kill(m_nPid, SIGKILL);
    m_nPid = 0;
    std::error_code ec;
    std::filesystem::remove(Socket(), ec);
    std::filesystem::remove(PidFile(), ec);
  }

  bool IsRunning() const { return m_nPid > 0; }
  pid_t Pid() const { return m_nPid; }
  std::string m_strError;

 private:
  std::string Socket() const { return m_strDir + "/pulse/native"; }
  std::string PidFile() const { return m_strDir + "/pulse/pid"; }
  static bool Exists(const std::string& str) {
    struct stat st {};
    return ::stat(str.c_str(), &st) == 0;
  }

  std::string m_strDir;
  pid_t m_nPid = 0;
  std::vector<std::pair<std::string, std::optional<std::string>>> m_old;
};
