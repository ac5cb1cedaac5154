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

#include <algorithm>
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
#include "modules/audio/ActionWaveFile.h"
#include "modules/audio/ActionWaveIn.h"
#include "modules/audio/ActionWavePlay.h"
#include "modules/audio/ActionWaveSave.h"
#include "tests/PulseTestServer.h"
#include "tests/app/DocTestSupport.h"
#include "tests/cli/LiveTestSupport.h"
#include "tests/modules/audio/AudioTestSupport.h"

using livetest::CChild;
using livetest::kQuibRun;
using livetest::MeasureSeconds;
using livetest::MeasureShare;
using livetest::SaveChain;

namespace {

// Steps per second of the run, from quib-run's summary (-1 without one).
// A run that waits makes a few hundred at most, however busy the machine; one
// that spins makes tens of thousands even with a small share of a core.
double StepsPerSecond(const std::string& strOut) {
  std::smatch m;
  if (!std::regex_search(strOut, m, std::regex("([0-9]+) steps, [0-9]+ records at the end, ([0-9.]+) s"))) return -1.0;
  return std::stod(m[1]) / std::max(std::stod(m[2]), 0.1);
}
constexpr double kMaxStepsPerSecond = 2000.0;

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
  EXPECT_LT(StepsPerSecond(c.Out()), kMaxStepsPerSecond) << "busy waiting is back: " << c.Out();
  EXPECT_LT(dShare, 0.3) << "busy waiting is back";
}

TEST(LiveRun, AnIdleChainDoesNotSpin) {
  ASSERT_EQ(access(kQuibRun.c_str(), X_OK), 0) << kQuibRun << " is not built";
  CScratchDir dir;
  const std::string strDoc = SaveChain(dir, "idle.quib", {new CAction});
  CChild c;
  c.Start(dir, {strDoc, "--max-seconds", "1"});
  ASSERT_TRUE(c.Wait(10));
  EXPECT_EQ(c.nStatus, 0) << c.Err();
  EXPECT_LT(c.dCpuSeconds, 0.6) << "busy waiting is back";
  const double dSteps = StepsPerSecond(c.Out());
  EXPECT_GE(dSteps, 0.0) << c.Out();
  EXPECT_LT(dSteps, kMaxStepsPerSecond) << "a step at most every few milliseconds";
}

using LiveSound = livetest::LiveSound;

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
  // The server goes once a few buffers are on disk (a stream's first bytes
  // take from a fraction of a second to a few seconds to come).
  for (int i = 0; i < 150 && ReadBytes(m_dir / "rec.wav").size() < 44u + 3u * 4096 * 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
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
  EXPECT_LT(StepsPerSecond(c.Out()), kMaxStepsPerSecond) << "busy waiting is back: " << c.Out();
  EXPECT_GE(StepsPerSecond(c.Out()), 0.0) << c.Out();
  // Start-up (Qt, the server connection) included, which a busy machine
  // makes slower; a spinning run takes the 2 s whole.
  EXPECT_LT(c.dCpuSeconds, 1.5) << c.Out();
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
  // The figure is bench/live_cpu.sh's (about 1 %); here only a spinning
  // run fails: by its steps, and by a share no busy machine gives a waiting one.
  EXPECT_LT(StepsPerSecond(c.Out()), kMaxStepsPerSecond) << "busy waiting is back: " << c.Out();
  EXPECT_LT(dShare, 0.5) << "busy waiting is back";
  EXPECT_NE(c.Out().find(" records at the end"), std::string::npos) << c.Out();
}

// The station: Wave Input Device -> SSTV Receiver with auto save, listening.
TEST_F(LiveSound, AStationCostsLittle) {
  const std::string strMic = MicName();
  ASSERT_FALSE(strMic.empty()) << m_strDevices;
  auto* pIn = new CActionWaveIn;
  pIn->m_strDeviceName = strMic;
  RegisterAllActionClasses();
  const CActionClass* pClass = FindActionClass("CActionSSTVReceiver");
  ASSERT_NE(pClass, nullptr);
  const std::string strDoc = SaveChain(m_dir, "station.quib", {pIn, pClass->pfnCreate()});
  CChild c;
  c.Start(m_dir, {strDoc});
  const int nSeconds = MeasureSeconds();
  const double dShare = MeasureShare(c, nSeconds);
  ASSERT_TRUE(c.Wait(10));
  std::printf("quib-run live station: %.2f %% of a core over %d s\n", 100.0 * dShare, nSeconds);
  EXPECT_EQ(c.nStatus, 0) << c.Err();
  EXPECT_LT(dShare, 0.15) << "busy waiting is back";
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

// A recording played on the server's sink and recorded again: the last
// records, which wait for room on the device when the file ends, are played
// and passed on too, so the saved copy is whole and a tone at the very end is
// heard.
TEST_F(LiveSound, APlayedRecordingIsPlayedAndPassedOnToItsEnd) {
  if (access("/usr/bin/parec", X_OK) != 0) GTEST_SKIP() << "no parec";
  // 2 s of silence, then 0.3 s of full-scale square wave to the end.
  std::vector<int16_t> pcm(2 * 11025 + 3307, 0);
  for (size_t i = 2 * 11025; i < pcm.size(); ++i) pcm[i] = (i / 10) % 2 ? 30000 : -30000;
  audiotest::WriteFile(m_dir / "in.wav", audiotest::MakeWave(11025, 16, 1, audiotest::Pcm16(pcm)));
  auto* pSource = new CActionWaveFile;
  pSource->m_strPath = m_dir / "in.wav";
  auto* pSave = new CActionWaveSave;
  pSave->m_strPath = m_dir / "out.wav";
  const std::string strDoc = SaveChain(m_dir, "play.quib", {pSource, new CActionWavePlay, pSave});
  const std::string strDir = "cd " + m_dir.m_path.string() + " && ";
  ASSERT_EQ(system((strDir + "(parec -d quibnull.monitor --raw --format=s16le --rate=11025 --channels=1 "
                             "--latency-msec=10 > heard.raw & echo $! > heard.pid)")
                       .c_str()),
            0);
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));  // the stream is up
  CChild c;
  c.Start(m_dir, {strDoc});
  const bool bEnded = c.Wait(60);
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  system((strDir + "kill $(cat heard.pid)").c_str());
  ASSERT_TRUE(bEnded) << c.Err();
  EXPECT_EQ(c.nStatus, 0) << c.Err();
  const std::vector<uint8_t> v = ReadBytes(m_dir / "out.wav");
  ASSERT_GE(v.size(), 44u);
  EXPECT_EQ(Le32(v, 40), 2 * pcm.size()) << "every sample passed on to the Wave File Save";
  const std::vector<uint8_t> heard = ReadBytes(m_dir / "heard.raw");
  size_t nLoud = 0;
  for (size_t i = 0; i + 1 < heard.size(); i += 2) nLoud += std::abs(static_cast<int16_t>(heard[i] | (heard[i + 1] << 8))) > 8000;
  EXPECT_GT(nLoud, 3307u * 3 / 4) << "the tone at the end was not played whole";
}

