// quib-run as a station through a private PulseAudio server: the measured
// rate reads the server's rate, a paused or starved process keeps its run,
// and a station started before its sound server waits for it.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>

#include "app/QuibDoc.h"
#include "modules/audio/ActionWaveIn.h"
#include "tests/cli/LiveTestSupport.h"

using livetest::CChild;
using livetest::LiveSound;
using livetest::SaveChain;

namespace {

// Wave Input Device's estimate as the document stored after the run.
double StoredRate(const std::string& strDoc) {
  CScopedHeadlessHost host;
  host->m_bQuiet = true;
  RegisterAllActionClasses();
  CQuibDoc doc;
  if (!doc.LoadFromFile(strDoc)) return -1.0;
  for (CAction* p : doc.m_list)
    if (auto* pIn = dynamic_cast<CActionWaveIn*>(p)) return pIn->m_dSampleRate;
  return -1.0;
}

int Seconds(const char* pszVar, int nDefault) {
  const char* psz = getenv(pszVar);
  return psz && atoi(psz) > 0 ? atoi(psz) : nDefault;
}

}  // namespace

// The null sink keeps the system's clock: exactly 11025 samples a second. The
// estimate moves by a thousandth of each buffer's measurement, so a bias of
// the measurements shows within seconds (0.5 % moves it 0.03 % in 20 s).
TEST_F(LiveSound, TheMeasuredRateIsTheServersRate) {
  const std::string strMic = MicName();
  ASSERT_FALSE(strMic.empty()) << m_strDevices;
  auto* pIn = new CActionWaveIn;
  pIn->m_strDeviceName = strMic;
  const std::string strDoc = SaveChain(m_dir, "rate.quib", {pIn});
  const std::string strOut = m_dir / "after.quib";
  const int nSeconds = Seconds("QUIB_RATE_SECONDS", 20);
  CChild c;
  c.Start(m_dir, {strDoc, "--max-seconds", std::to_string(nSeconds), "--save-document", strOut});
  ASSERT_TRUE(c.Wait(nSeconds + 20));
  ASSERT_EQ(c.nStatus, 0) << c.Err();
  const double dRate = StoredRate(strOut);
  std::printf("measured rate after %d s: %.4f Hz (%+.4f %%)\n", nSeconds, dRate, 100.0 * (dRate / 11025.0 - 1.0));
  EXPECT_NE(dRate, 11025.0) << "no buffer was measured";
  EXPECT_NEAR(dRate, 11025.0, 11025.0 * 1e-4) << c.Err();
}


namespace {

struct SPause {
  const char* pszName;
  int nStopMs;    // each stop
  int nRunMs;     // running between stops
  int nStops;
};

void PrintTo(const SPause& p, std::ostream* os) { *os << p.pszName; }

std::string PauseName(const ::testing::TestParamInfo<SPause>& info) { return info.param.pszName; }

class LivePause : public LiveSound, public ::testing::WithParamInterface<SPause> {};

}  // namespace

// Recording while the process is stopped and continued (a closed laptop lid,
// a debugger) or starved (a busy or swapping machine): the run keeps going to
// its end and loses none of the recording, which the server held meanwhile.
TEST_P(LivePause, APausedProcessKeepsItsRunAndItsSamples) {
  const SPause& pause = GetParam();
  const std::string strMic = MicName();
  ASSERT_FALSE(strMic.empty()) << m_strDevices;
  auto* pIn = new CActionWaveIn;
  pIn->m_strDeviceName = strMic;
  RegisterAllActionClasses();
  const CActionClass* pSave = FindActionClass("CActionWaveSave");
  ASSERT_NE(pSave, nullptr);
  CAction* pSaver = pSave->pfnCreate();
  const std::string strWav = m_dir / "rec.wav";
  const std::string strDoc = SaveChain(m_dir, "rec.quib", {pIn, pSaver});
  const int nPauseMs = pause.nStops * (pause.nStopMs + pause.nRunMs);
  const double dSeconds = 5.0 + nPauseMs / 1000.0 + 3.0;
  CChild c;
  c.Start(m_dir, {strDoc, "--output", "2=" + strWav, "--max-seconds", std::to_string(dSeconds)});
  std::this_thread::sleep_for(std::chrono::seconds(4));
  for (int i = 0; i < pause.nStops; ++i) {
    kill(c.pid, SIGSTOP);
    std::this_thread::sleep_for(std::chrono::milliseconds(pause.nStopMs));
    kill(c.pid, SIGCONT);
    std::this_thread::sleep_for(std::chrono::milliseconds(pause.nRunMs));
  }
  ASSERT_TRUE(c.Wait(dSeconds + 20));
  EXPECT_EQ(c.nStatus, 0) << c.Err();
  EXPECT_EQ(c.Err().find("no longer available"), std::string::npos) << c.Err();
  // All but the start-up and the last buffers: nothing of the pauses is lost.
  // The start-up (the first bytes take up to a few seconds on a busy
  // machine) is allowed for; a lost pause would cost its whole length, so
  // losing more than half the time stopped is the fault.
  const std::vector<uint8_t> v = ReadBytes(strWav);
  const double dRecorded = (static_cast<double>(v.size()) - 44.0) / 2.0 / 11025.0;
  const double dStopped = pause.nStops * pause.nStopMs / 1000.0;
  std::printf("%s: %.2f s recorded in a run of %.2f s\n", pause.pszName, dRecorded, dSeconds);
  EXPECT_GT(dRecorded, dSeconds - 2.5 - dStopped / 2.0) << c.Err();
}

INSTANTIATE_TEST_SUITE_P(Pauses, LivePause,
                         ::testing::Values(SPause{"Stopped3s", 3000, 0, 1}, SPause{"Stopped10s", 10000, 0, 1},
                                           SPause{"Thrashing", 2700, 100, 3}),
                         PauseName);

// A station started while its sound server is down (the unit's first start
// at boot, a restart while the server restarts): the run says the device is
// not there yet and exits 75, which the unit starts again later; once the
// server is up, the next start records. A run refused for a real fault
// (no device chosen) stays 2.
TEST_F(LiveSound, AStationStartedBeforeItsServerSaysSoAndStartsLater) {
  const std::string strMic = MicName();
  ASSERT_FALSE(strMic.empty()) << m_strDevices;
  auto* pIn = new CActionWaveIn;
  pIn->m_strDeviceName = strMic;
  const std::string strDoc = SaveChain(m_dir, "station.quib", {pIn});
  const std::string strUnchosen = SaveChain(m_dir, "unchosen.quib", {new CActionWaveIn});
  // No client may start a server of its own while ours is down.
  const std::string strConf = m_dir / "client.conf";
  { std::ofstream(strConf) << "autospawn = no\n"; }
  setenv("PULSE_CLIENTCONFIG", strConf.c_str(), 1);
  m_server.Stop();
  for (int i = 0; i < 2; ++i) {
    CChild c;
    c.Start(m_dir, {strDoc, "--timestamps", "--max-seconds", "5"});
    ASSERT_TRUE(c.Wait(30));
    EXPECT_EQ(c.nStatus, 75) << c.Err();
    EXPECT_TRUE(std::regex_search(c.Err(), std::regex("^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8} QUIB - Venquist: The sound "
                                                      "input device " + strMic + " is not there \\(yet\\)",
                                                      std::regex::multiline)))
        << c.Err();
  }
  CChild unchosen;
  unchosen.Start(m_dir, {strUnchosen, "--max-seconds", "5"});
  ASSERT_TRUE(unchosen.Wait(30));
  EXPECT_EQ(unchosen.nStatus, 2) << unchosen.Err();
  ASSERT_TRUE(m_server.Start()) << m_server.m_strError;
  CChild c;
  c.Start(m_dir, {strDoc, "--max-seconds", "8"});
  ASSERT_TRUE(c.Wait(30));
  unsetenv("PULSE_CLIENTCONFIG");
  EXPECT_EQ(c.nStatus, 0) << c.Err();
  EXPECT_NE(c.Err().find("Wave Input Device: recording from " + strMic), std::string::npos) << c.Err();
}

// Under --timestamps every line of the log carries its time, Qt's own lines
// too ("Stream error: ..." when the server goes).
TEST_F(LiveSound, QtsOwnLinesCarryTheTimeStamps) {
  const std::string strMic = MicName();
  ASSERT_FALSE(strMic.empty()) << m_strDevices;
  auto* pIn = new CActionWaveIn;
  pIn->m_strDeviceName = strMic;
  const std::string strDoc = SaveChain(m_dir, "station.quib", {pIn});
  CChild c;
  c.Start(m_dir, {strDoc, "--timestamps", "--max-seconds", "30"});
  for (int i = 0; i < 200 && c.Err().find("recording from") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  m_server.Stop(true);
  ASSERT_TRUE(c.Wait(20));
  EXPECT_EQ(c.nStatus, 1) << c.Err();
  std::istringstream in(c.Err());
  std::string strLine;
  int nLines = 0;
  while (std::getline(in, strLine)) {
    ++nLines;
    EXPECT_TRUE(std::regex_search(strLine, std::regex("^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8} QUIB - Venquist: ")))
        << strLine;
  }
  EXPECT_GE(nLines, 2) << c.Err();
}
