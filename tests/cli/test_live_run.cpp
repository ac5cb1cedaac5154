// quib-run as a receiving station: it waits instead of spinning when there
// is nothing to do, lists and opens the desktop's sound devices (here those
// of a private PulseAudio server), and ends the run with a message, its
// files complete, when the server goes away.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <thread>

#include "app/AvailableProcesses.h"
#include "app/QuibDoc.h"
#include "engine/ActionClasses.h"
#include "framework/HeadlessHost.h"
#include "modules/audio/ActionWaveIn.h"
#include "modules/audio/ActionWaveSave.h"
#include "tests/PulseTestServer.h"
#include "tests/app/DocTestSupport.h"

namespace {

const std::string kQuibRun = std::string(QUIB_BINARY_DIR) + "/quib-run";

// One quib-run started in the background.
struct CChild {
  pid_t pid = -1;
  std::string strOut, strErr;
  int nStatus = -1;
  double dCpuSeconds = 0.0;  // user + system of the child

  void Start(const CScratchDir& dir, std::vector<std::string> args) {
    strOut = dir / "stdout.txt";
    strErr = dir / "stderr.txt";
    args.insert(args.begin(), kQuibRun);
    std::vector<char*> argv;
    for (auto& s : args) argv.push_back(s.data());
    argv.push_back(nullptr);
    pid = fork();
    if (pid == 0) {
      int fdOut = open(strOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int fdErr = open(strErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(fdOut, 1);
      dup2(fdErr, 2);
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
std::string SaveChain(const CScratchDir& dir, const std::string& strName, std::vector<CAction*> modules) {
  RegisterAllActionClasses();
  CScopedHeadlessHost host;
  CQuibDoc doc;
  doc.OnNewDocument();
  for (size_t i = 0; i < modules.size(); ++i) doc.m_list.Insert(modules[i], doc.m_list.GetAt(static_cast<int32_t>(i)));
  const std::string strPath = dir / strName;
  EXPECT_TRUE(doc.SaveToFile(strPath));
  return strPath;
}

// CPU seconds a running process has used so far (user + system).
double ProcessCpuSeconds(pid_t pid) {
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
int MeasureSeconds() {
  const char* psz = getenv("QUIB_LIVE_SECONDS");
  return psz && atoi(psz) > 0 ? atoi(psz) : 2;
}

// The share of a core the running child uses over nSeconds after a warm-up; then it is interrupted.
double MeasureShare(CChild& c, int nSeconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const double d0 = ProcessCpuSeconds(c.pid);
  const auto t0 = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(nSeconds));
  const double d1 = ProcessCpuSeconds(c.pid);
  const double dWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  kill(c.pid, SIGINT);
  return (d1 - d0) / dWall;
}

uint32_t Le32(const std::vector<uint8_t>& v, size_t i) {
  return v[i] | (v[i + 1] << 8) | (v[i + 2] << 16) | (uint32_t(v[i + 3]) << 24);
}

}  // namespace

// A run with nothing to do sleeps between its steps: one that spun would use
// a whole core for the second.
TEST(LiveRun, AnIdleChainCostsNextToNothing) {
  ASSERT_EQ(access(kQuibRun.c_str(), X_OK), 0) << kQuibRun << " is not built";
  CScratchDir dir;
  const std::string strDoc = SaveChain(dir, "idle.quib", {new CAction});
  CChild c;
  c.Start(dir, {strDoc});
  const int nSeconds = MeasureSeconds();
  const double dShare = MeasureShare(c, nSeconds);
  ASSERT_TRUE(c.Wait(10));
  std::printf("quib-run idle chain: %.2f %% of a core over %d s\n", 100.0 * dShare, nSeconds);
  EXPECT_EQ(c.nStatus, 0) << c.Err();
  EXPECT_LT(dShare, 0.1) << "busy waiting is back";
}

TEST(LiveRun, AnIdleChainDoesNotSpin) {
  ASSERT_EQ(access(kQuibRun.c_str(), X_OK), 0) << kQuibRun << " is not built";
  CScratchDir dir;
  const std::string strDoc = SaveChain(dir, "idle.quib", {new CAction});
  CChild c;
  c.Start(dir, {strDoc, "--max-seconds", "1"});
  ASSERT_TRUE(c.Wait(10));
  EXPECT_EQ(c.nStatus, 0) << c.Err();
  EXPECT_LT(c.dCpuSeconds, 0.3) << "busy waiting is back";
  std::smatch m;
  const std::string strOut = c.Out();
  ASSERT_TRUE(std::regex_search(strOut, m, std::regex("^([0-9]+) steps"))) << strOut;
  EXPECT_LT(std::stoll(m[1]), 2000) << "a step at most every few milliseconds";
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

TEST_F(LiveSound, ListDevicesNamesTheServersDevices) {
  EXPECT_NE(m_strDevices.find("Input devices:\n"), std::string::npos) << m_strDevices;
  EXPECT_NE(m_strDevices.find("Output devices"), std::string::npos) << m_strDevices;
  EXPECT_FALSE(MicName().empty()) << m_strDevices;
  EXPECT_NE(m_strDevices.find("Null Output"), std::string::npos) << m_strDevices;
}

// Recording from the server, which then dies: the run ends by itself with
// the message, exit 1, and the WAVE file holds what was recorded, sizes set.
TEST_F(LiveSound, AServerThatGoesAwayEndsTheRecordingWithItsFileComplete) {
  const std::string strMic = MicName();
  ASSERT_FALSE(strMic.empty()) << m_strDevices;
  auto* pIn = new CActionWaveIn;
  pIn->m_strDeviceName = strMic;
  auto* pSave = new CActionWaveSave;
  pSave->m_strPath = m_dir / "rec.wav";
  const std::string strDoc = SaveChain(m_dir, "rec.quib", {pIn, pSave});
  CChild c;
  c.Start(m_dir, {strDoc, "--max-seconds", "30"});
  std::this_thread::sleep_for(std::chrono::milliseconds(3000));
  m_server.Stop(true);
  ASSERT_TRUE(c.Wait(10)) << "the run did not end when the server went";
  EXPECT_EQ(c.nStatus, 1) << c.Err();
  EXPECT_NE(c.Err().find("The sound input device " + strMic + " is no longer available; the run has ended."),
            std::string::npos)
      << c.Err();
  const std::vector<uint8_t> v = ReadBytes(m_dir / "rec.wav");
  ASSERT_GE(v.size(), 44u);
  EXPECT_EQ(Le32(v, 4), v.size() - 8) << "RIFF size";
  EXPECT_EQ(Le32(v, 40), v.size() - 44) << "data size";
  // Seconds were recorded (in buffers of 4096 samples), the last one cut short.
  EXPECT_GE(v.size() - 44, 3u * 4096 * 2) << "16-bit samples";
  EXPECT_EQ(c.Err().find("not found"), std::string::npos) << "the stored device is the one opened";
}

// A run with the live input costs little: it waits for the device's buffers.
TEST_F(LiveSound, ALiveInputDoesNotSpin) {
  const std::string strMic = MicName();
  ASSERT_FALSE(strMic.empty()) << m_strDevices;
  auto* pIn = new CActionWaveIn;
  pIn->m_strDeviceName = strMic;
  const std::string strDoc = SaveChain(m_dir, "listen.quib", {pIn});
  CChild c;
  c.Start(m_dir, {strDoc, "--max-seconds", "2"});
  ASSERT_TRUE(c.Wait(20));
  EXPECT_EQ(c.nStatus, 0) << c.Err();
  // Start-up (Qt, the server connection) included; a spinning run takes 2 s.
  EXPECT_LT(c.dCpuSeconds, 0.6) << c.Out();
  EXPECT_NE(c.Out().find(" records at the end"), std::string::npos) << c.Out();
}

// The receiving chain of a live SSTV picture at 11025 samples per second.
TEST_F(LiveSound, AReceivingChainCostsLittle) {
  const std::string strMic = MicName();
  ASSERT_FALSE(strMic.empty()) << m_strDevices;
  auto* pIn = new CActionWaveIn;
  pIn->m_strDeviceName = strMic;
  RegisterAllActionClasses();
  std::vector<CAction*> chain = {pIn};
  for (const char* psz : {"CActionFMDet", "CActionSSTV", "CActionImageView"}) {
    const CActionClass* pClass = FindActionClass(psz);
    CAction* p = pClass ? pClass->pfnCreate() : nullptr;
    ASSERT_NE(p, nullptr) << psz;
    chain.push_back(p);
  }
  const std::string strDoc = SaveChain(m_dir, "sstv.quib", chain);
  CChild c;
  c.Start(m_dir, {strDoc});
  const int nSeconds = MeasureSeconds();
  const double dShare = MeasureShare(c, nSeconds);
  ASSERT_TRUE(c.Wait(10));
  std::printf("quib-run live chain: %.2f %% of a core over %d s\n", 100.0 * dShare, nSeconds);
  EXPECT_EQ(c.nStatus, 0) << c.Err();
  EXPECT_LT(dShare, 0.15) << "busy waiting is back";
  EXPECT_NE(c.Out().find(" records at the end"), std::string::npos) << c.Out();
}

// For logs of a long run, every message line starts with the date and time.
TEST(LiveRun, TimeStampsStartEveryMessageLine) {
  ASSERT_EQ(access(kQuibRun.c_str(), X_OK), 0) << kQuibRun << " is not built";
  CScratchDir dir;
  auto* pSave = new CActionWaveSave;  // no file chosen: the run is refused with a message
  const std::string strDoc = SaveChain(dir, "nofile.quib", {pSave});
  for (bool bStamps : {false, true}) {
    CChild c;
    std::vector<std::string> args = {strDoc, "--max-seconds", "1"};
    if (bStamps) args.push_back("--timestamps");
    c.Start(dir, args);
    ASSERT_TRUE(c.Wait(10));
    const std::string strErr = c.Err();
    ASSERT_FALSE(strErr.empty());
    const std::regex stamped("^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} QUIB - Venquist: .+\n$");
    EXPECT_EQ(std::regex_match(strErr, stamped), bStamps) << strErr;
  }
}

namespace {
// The first sample index whose magnitude passes nLevel in a raw s16le file, or -1.
long FirstLoud(const std::string& strPath, int nLevel) {
  const std::vector<uint8_t> v = ReadBytes(strPath);
  for (size_t i = 0; i + 1 < v.size(); i += 2) {
    const int16_t s = static_cast<int16_t>(v[i] | (v[i + 1] << 8));
    if (s > nLevel || s < -nLevel) return static_cast<long>(i / 2);
  }
  return -1;
}
}  // namespace

// Input to output through Wave Input Device -> Wave Sound Player: a click
// played into the sink the input listens to, found again in the sink the
// player plays to. What remains is the queue depth of the two modules: a
// block of 4096 samples recorded and one more waiting before it is cut
// (0.37-0.74 s), up to ten records of 512 at the player (0.46 s) and the
// stream's buffer, at most about 1.3 s; measured 0.54-0.56 s. The bound
// leaves room for a busy machine.
TEST_F(LiveSound, AClickThroughInputAndPlayerComesOut) {
  if (access("/usr/bin/parec", X_OK) != 0 || access("/usr/bin/pacat", X_OK) != 0) GTEST_SKIP() << "no parec/pacat";
  ASSERT_EQ(system("pactl load-module module-null-sink sink_name=quibout >/dev/null && pactl set-default-sink quibout"),
            0);
  const std::string strMic = MicName();
  ASSERT_FALSE(strMic.empty()) << m_strDevices;
  auto* pIn = new CActionWaveIn;
  pIn->m_strDeviceName = strMic;
  RegisterAllActionClasses();
  const CActionClass* pPlay = FindActionClass("CActionWavePlay");
  ASSERT_NE(pPlay, nullptr);
  const std::string strDoc = SaveChain(m_dir, "loop.quib", {pIn, pPlay->pfnCreate()});
  // A click: 40 ms of full-scale square wave after silence.
  {
    std::vector<uint8_t> click(2 * 11025 / 2, 0);
    for (int i = 0; i < 441; ++i) {
      const int16_t s = (i / 10) % 2 ? 30000 : -30000;
      click.push_back(static_cast<uint8_t>(s & 0xFF));
      click.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
    }
    click.resize(click.size() + 11025, 0);
    FILE* f = fopen((m_dir / "click.raw").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(click.data(), 1, click.size(), f);
    fclose(f);
  }
  // The listeners come first, as on a desktop whose sink is always running:
  // a null sink nobody listens to at low latency takes its streams' bytes
  // in blocks of a second or more, and that start-up would stay in the chain.
  const std::string strDir = "cd " + m_dir.m_path.string() + " && ";
  const std::string strRec = " --raw --format=s16le --rate=11025 --channels=1 --latency-msec=10 ";
  ASSERT_EQ(system((strDir + "(parec -d quibnull.monitor" + strRec + "> ref.raw & echo $! > ref.pid; parec -d quibout.monitor" +
                    strRec + "> out.raw & echo $! > out.pid)")
                       .c_str()),
            0);
  CChild c;
  c.Start(m_dir, {strDoc, "--max-seconds", "12"});
  std::this_thread::sleep_for(std::chrono::milliseconds(4000));  // the streams are up
  const int nPlayed = system((strDir + "pacat -d quibnull" + strRec + "click.raw; sleep 2").c_str());
  system((strDir + "kill $(cat ref.pid) $(cat out.pid)").c_str());
  ASSERT_EQ(nPlayed, 0);
  kill(c.pid, SIGINT);
  ASSERT_TRUE(c.Wait(10));
  const long nRef = FirstLoud(m_dir / "ref.raw", 8000);
  const long nOut = FirstLoud(m_dir / "out.raw", 8000);
  ASSERT_GE(nRef, 0) << "the click was not played";
  ASSERT_GE(nOut, 0) << "the click did not come through";
  const double dLatency = static_cast<double>(nOut - nRef) / 11025.0;
  std::printf("input to output latency: %.0f ms\n", dLatency * 1000.0);
  EXPECT_LT(dLatency, 1.6) << c.Err();
  EXPECT_GT(dLatency, 0.0);
}
