// The station as users run it: quib-run with Wave Input Device -> a receiver
// with auto save, listening to a private PulseAudio server while
// transmissions are played into it, pauses and noise between them. One
// picture per transmission, in its mode, as good as the same recording
// decoded from its file. One test per recording, each with its own server,
// so that they run side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <regex>

#include "kernels/sstv/SSTVEncoder.h"
#include "kernels/sstv/SSTVModes.h"
#include "modules/audio/ActionWaveFile.h"
#include "modules/audio/ActionWaveIn.h"
#include "modules/audio/ActionWaveSave.h"
#include "modules/imaging/ActionFAXReceiver.h"
#include "modules/imaging/ActionSSTVReceiver.h"
#include "pictures/PngFile.h"
#include "tests/ChannelModel.h"
#include "tests/FaxTestEncoder.h"
#include "tests/SstvRecordings.h"
#include "tests/modules/audio/AudioTestSupport.h"
#include "tests/cli/LiveTestSupport.h"
#include "tests/kernels/sstv/SstvSignals.h"

using livetest::CChild;
using livetest::LiveSound;
using livetest::SaveChain;

namespace fs = std::filesystem;

namespace {

std::vector<std::string> PngsIn(const std::string& strDir) {
  std::vector<std::string> v;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(strDir, ec))
    if (e.path().extension() == ".png") v.push_back(e.path().string());
  std::sort(v.begin(), v.end());
  return v;
}

// Raw 16-bit mono samples at nRate, played into the null sink the microphone listens to.
bool PlayRaw(const std::string& strPath, int nRate) {
  const std::string str = "pacat -d quibnull --raw --format=s16le --channels=1 --rate=" + std::to_string(nRate) +
                          " '" + strPath + "'";
  return std::system(str.c_str()) == 0;
}
bool PlayWave(const std::string& strPath) { return std::system(("paplay -d quibnull '" + strPath + "'").c_str()) == 0; }

std::vector<int16_t> Pcm(const std::vector<double>& x) {
  std::vector<int16_t> v(x.size());
  for (size_t i = 0; i < x.size(); ++i) v[i] = static_cast<int16_t>(std::lround(std::clamp(x[i], -1.0, 1.0) * 32000.0));
  return v;
}
void WriteRaw(const std::string& strPath, const std::vector<double>& x) {
  const std::vector<int16_t> v = Pcm(x);
  FILE* f = fopen(strPath.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(v.data(), 2, v.size(), f);
  fclose(f);
}
void WriteWave(const std::string& strPath, const std::vector<double>& x) {
  audiotest::WriteFile(strPath, audiotest::MakeWave(11025, 16, 1, audiotest::Pcm16(Pcm(x))));
}

// Noise across the whole band at 11025, as a receiver gives between transmissions.
std::vector<double> Noise(double dSeconds, uint32_t nSeed) {
  std::mt19937 rng(nSeed);
  std::normal_distribution<double> g(0.0, 0.05);
  std::vector<double> x(static_cast<size_t>(dSeconds * 11025.0));
  for (double& d : x) d = g(rng);
  return x;
}

// Waits until the run has begun to record (its log says so), at most nSeconds.
bool WaitUntilRecording(const CChild& c, int nSeconds) {
  for (int i = 0; i < nSeconds * 10; ++i) {
    if (c.Err().find("Wave Input Device: recording from ") != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// A live run of Wave Input Device -> pReceiver saving into strFolder.
struct CStation {
  CChild child;
  bool Start(const fs::path& dir, const std::string& strMic, CAction* pReceiver) {
    return Start(dir, strMic, std::vector<CAction*>{pReceiver});
  }
  bool Start(const fs::path& dir, const std::string& strMic, std::vector<CAction*> chain) {
    auto* pIn = new CActionWaveIn;
    pIn->m_strDeviceName = strMic;
    chain.insert(chain.begin(), pIn);
    const std::string strDoc = SaveChain(dir, "station.quib", chain);
    child.Start(dir, {strDoc, "--timestamps"});
    return WaitUntilRecording(child, 20);
  }
  // SIGTERM, as the station's unit is stopped.
  bool End() {
    kill(child.pid, SIGTERM);
    return child.Wait(30);
  }
};

struct SRecording {
  const char* pszFile;
  int nVis;
  int nTimes;  // played this often, a pause and noise between
};
void PrintTo(const SRecording& r, std::ostream* os) { *os << r.pszFile; }
std::string RecordingName(const ::testing::TestParamInfo<SRecording>& info) {
  std::string s = fs::path(info.param.pszFile).stem().string();
  std::erase_if(s, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
  return s;
}

class LiveSstv : public LiveSound, public ::testing::WithParamInterface<SRecording> {};

CActionSSTVReceiver* SavingSstvReceiver(const std::string& strFolder) {
  auto* p = new CActionSSTVReceiver;
  p->m_bAutoSave = 1;
  p->m_strSaveFolder = strFolder;
  return p;
}
CActionFAXReceiver* SavingFaxReceiver(const std::string& strFolder) {
  auto* p = new CActionFAXReceiver;
  p->m_bAutoSave = 1;
  p->m_strSaveFolder = strFolder;
  return p;
}

// The pictures pReceiver saves from a WAVE file, through quib-run as a user
// decodes a recording; pReceiver saves into dir/strName.
std::vector<std::string> DecodeFile(const fs::path& dir, const std::string& strWave, CAction* pReceiver,
                                    const std::string& strName = "file") {
  auto* pSource = new CActionWaveFile;
  pSource->m_strPath = strWave;
  const std::string strDoc = SaveChain(dir, strName + ".quib", {pSource, pReceiver});
  CChild c;
  c.Start(dir / strName, {strDoc, "--quiet"});
  EXPECT_TRUE(c.Wait(60));
  EXPECT_EQ(c.nStatus, 0) << c.Err();
  return PngsIn((dir / strName).string());
}

}  // namespace

TEST_P(LiveSstv, OnePicturePerTransmissionAsGoodAsFromTheFile) {
  const SRecording& rec = GetParam();
  const std::string strDir = SstvRecordingsDir();
  if (strDir.empty()) GTEST_SKIP() << "no recordings in ../shared/recordings/sstv";
  if (access("/usr/bin/paplay", X_OK) != 0 || access("/usr/bin/pacat", X_OK) != 0) GTEST_SKIP() << "no paplay/pacat";
  const std::string strWave = strDir + "/" + rec.pszFile;
  const sstv::SMode* pMode = sstv::FindMode(rec.nVis);
  ASSERT_NE(pMode, nullptr);
  const fs::path scratch = m_dir.m_path;
  const std::string strScratch = scratch.string();

  // The recording decoded from its file: the picture to match.
  const std::string strFromFile = strScratch + "/file", strLive = strScratch + "/live";
  fs::create_directories(strFromFile);
  fs::create_directories(strLive);
  const std::vector<std::string> ref = DecodeFile(scratch, strWave, SavingSstvReceiver(strFromFile));
  ASSERT_EQ(ref.size(), 1u) << "decoded from the file";
  CPngPicture want;
  ASSERT_TRUE(ReadPngFile(ref[0], want));

  const std::string strNoise = strScratch + "/noise.raw";
  WriteRaw(strNoise, Noise(3.0, 7));
  const std::string strMic = MicName();
  ASSERT_FALSE(strMic.empty()) << m_strDevices;
  CStation station;
  ASSERT_TRUE(station.Start(m_dir.m_path, strMic, SavingSstvReceiver(strLive))) << station.child.Err();
  for (int i = 0; i < rec.nTimes; ++i) {
    ASSERT_TRUE(PlayRaw(strNoise, 11025));
    ASSERT_TRUE(PlayWave(strWave));
  }
  ASSERT_TRUE(PlayRaw(strNoise, 11025));
  std::this_thread::sleep_for(std::chrono::seconds(2));  // what the server still holds reaches the receiver
  ASSERT_TRUE(station.End());
  EXPECT_EQ(station.child.nStatus, 0) << station.child.Err();

  const std::vector<std::string> got = PngsIn(strLive);
  ASSERT_EQ(got.size(), static_cast<size_t>(rec.nTimes)) << station.child.Err();
  for (const std::string& str : got) {
    EXPECT_NE(fs::path(str).filename().string().find(pMode->FileTag()), std::string::npos) << str;
    CPngPicture pic;
    ASSERT_TRUE(ReadPngFile(str, pic)) << str;
    ASSERT_EQ(pic.nWidth, want.nWidth);
    ASSERT_EQ(pic.nHeight, want.nHeight);
    const double dPsnr = channel::Psnr(pic.pixels, want.pixels);
    std::printf("%s live against file: %.1f dB PSNR\n", rec.pszFile, dPsnr);
    EXPECT_GE(dPsnr, 30.0) << str;
  }
}

INSTANTIATE_TEST_SUITE_P(Recordings, LiveSstv,
                         ::testing::Values(SRecording{"robot36.wav", 8, 2}, SRecording{"martin1.wav", 44, 1},
                                           SRecording{"scottie1.wav", 60, 1}, SRecording{"pd90.wav", 99, 1},
                                           SRecording{"wraase-sc2-120.wav", 63, 1}),
                         RecordingName);

namespace {

struct SEnd {
  const char* pszName;
  bool bServerLost;  // else the station is stopped (SIGTERM)
};
void PrintTo(const SEnd& e, std::ostream* os) { *os << e.pszName; }

class LiveEnd : public LiveSound, public ::testing::WithParamInterface<SEnd> {};

}  // namespace

// The run ends in the middle of a picture: the station is stopped, or its
// sound server goes. The picture is saved with the lines it has, and the log
// says how many.
TEST_P(LiveEnd, APictureInProgressIsSaved) {
  if (access("/usr/bin/pacat", X_OK) != 0) GTEST_SKIP() << "no pacat";
  const fs::path scratch = m_dir.m_path;
  const std::string strLive = (scratch / "live").string();
  fs::create_directories(strLive);
  const sstv::SMode& m = *sstv::FindMode(8);
  std::vector<double> x(5512, 0.0);
  const std::vector<double> tx = sstv::Encode(m, sstvtest::TestPicture(m.nWidth, m.nHeight), 11025.0);
  x.insert(x.end(), tx.begin(), tx.begin() + static_cast<long>(tx.size() / 2));
  const std::string strRaw = (scratch / "half.raw").string();
  WriteRaw(strRaw, x);
  const std::string strMic = MicName();
  ASSERT_FALSE(strMic.empty()) << m_strDevices;
  CStation station;
  ASSERT_TRUE(station.Start(scratch, strMic, SavingSstvReceiver(strLive))) << station.child.Err();
  ASSERT_TRUE(PlayRaw(strRaw, 11025));
  std::this_thread::sleep_for(std::chrono::seconds(1));
  if (GetParam().bServerLost) {
    m_server.Stop(true);
    ASSERT_TRUE(station.child.Wait(30));
    EXPECT_EQ(station.child.nStatus, 1) << station.child.Err();
  } else {
    ASSERT_TRUE(station.End());
    EXPECT_EQ(station.child.nStatus, 0) << station.child.Err();
  }
  const std::vector<std::string> got = PngsIn(strLive);
  ASSERT_EQ(got.size(), 1u) << station.child.Err();
  std::smatch s;
  const std::string strErr = station.child.Err();
  ASSERT_TRUE(std::regex_search(strErr, s, std::regex("SSTV Receiver: saved (.+) \\(Robot 36, ([0-9]+) of 240 lines\\)")))
      << strErr;
  EXPECT_EQ(s[1].str(), got[0]);
  EXPECT_GT(std::stoi(s[2]), 60);
  EXPECT_LT(std::stoi(s[2]), 200);
}

INSTANTIATE_TEST_SUITE_P(Ends, LiveEnd, ::testing::Values(SEnd{"Stopped", false}, SEnd{"ServerLost", true}),
                         [](const auto& info) { return std::string(info.param.pszName); });

namespace {

// Noise, the transmission, noise, played into the station's server; the
// station is stopped once the last of it has reached the receiver.
void PlayToStation(const fs::path& dir, const std::string& strMic, std::vector<CAction*> chain,
                   const std::string& strWave, CChild& done) {
  const std::string strNoise = (dir / "noise.raw").string();
  WriteRaw(strNoise, Noise(3.0, 11));
  CStation station;
  ASSERT_TRUE(station.Start(dir, strMic, chain)) << station.child.Err();
  ASSERT_TRUE(PlayRaw(strNoise, 11025));
  ASSERT_TRUE(PlayWave(strWave));
  ASSERT_TRUE(PlayRaw(strNoise, 11025));
  std::this_thread::sleep_for(std::chrono::seconds(2));
  ASSERT_TRUE(station.End());
  done = station.child;
}

class LiveSstvSent : public LiveSound, public ::testing::WithParamInterface<int> {};

}  // namespace

// Our own transmitter's picture, so the original is known, with noise across
// the whole band: received live it is as close to what was sent as the same
// audio decoded from its file (within 1 dB PSNR).
TEST_P(LiveSstvSent, ThePictureSentIsAsGoodLiveAsFromTheFile) {
  if (access("/usr/bin/paplay", X_OK) != 0 || access("/usr/bin/pacat", X_OK) != 0) GTEST_SKIP() << "no paplay/pacat";
  const sstv::SMode& m = *sstv::FindMode(GetParam());
  const fs::path scratch = m_dir.m_path;
  const sstv::SPicture sent = sstvtest::TestPicture(m.nWidth, m.nHeight);
  std::vector<double> x(11025, 0.0);
  const std::vector<double> tx = sstv::Encode(m, sent, 11025.0);
  x.insert(x.end(), tx.begin(), tx.end());
  x.resize(x.size() + 11025, 0.0);
  const std::string strWave = (scratch / "sent.wav").string();
  WriteWave(strWave, channel::AddWideNoise(x, 11025.0, 12.0, 3));
  fs::create_directories(scratch / "file");
  fs::create_directories(scratch / "live");

  const std::vector<std::string> file = DecodeFile(scratch, strWave, SavingSstvReceiver((scratch / "file").string()));
  ASSERT_EQ(file.size(), 1u) << "decoded from the file";
  const std::string strMic = MicName();
  ASSERT_FALSE(strMic.empty()) << m_strDevices;
  CChild station;
  ASSERT_NO_FATAL_FAILURE(
      PlayToStation(scratch, strMic, {SavingSstvReceiver((scratch / "live").string())}, strWave, station));
  EXPECT_EQ(station.nStatus, 0) << station.Err();
  const std::vector<std::string> live = PngsIn((scratch / "live").string());
  ASSERT_EQ(live.size(), 1u) << station.Err();
  EXPECT_NE(fs::path(live[0]).filename().string().find(m.FileTag()), std::string::npos) << live[0];

  double dPsnr[2] = {0.0, 0.0};
  for (int i = 0; i < 2; ++i) {
    CPngPicture pic;
    ASSERT_TRUE(ReadPngFile(i == 0 ? file[0] : live[0], pic));
    ASSERT_EQ(pic.nWidth, m.nWidth);
    ASSERT_EQ(pic.nHeight, m.nHeight);
    ASSERT_EQ(pic.nChannels, 3);
    dPsnr[i] = channel::Psnr(pic.pixels, sent.rgb);
  }
  std::printf("%s against the picture sent: %.2f dB from the file, %.2f dB live\n", m.pszName, dPsnr[0], dPsnr[1]);
  EXPECT_GE(dPsnr[0], 20.0) << "the file's decode is the yardstick";
  EXPECT_GE(dPsnr[1], dPsnr[0] - 1.0) << station.Err();
}

INSTANTIATE_TEST_SUITE_P(Modes, LiveSstvSent, ::testing::Values(8, 60),
                         [](const auto& info) { return info.param == 8 ? std::string("Robot36") : "Scottie1"; });

namespace {

class LiveFax : public LiveSound {};

// The chart saved in strPath against the chart sent: its size, its lines
// aligned (a wrong line clock or phase leans a chart or cuts it across, and
// the edge at column 0, on the lines that have one, moves), and its PSNR.
void CheckChart(const std::string& strPath, const faxtest::CChart& chart, const char* pszName, double& dPsnr) {
  CPngPicture pic;
  ASSERT_TRUE(ReadPngFile(strPath, pic)) << strPath;
  ASSERT_EQ(pic.nWidth, chart.nWidth);
  ASSERT_EQ(pic.nHeight, chart.nHeight);
  ASSERT_EQ(pic.nChannels, 1);
  dPsnr = channel::Psnr(pic.pixels, chart.pixels);
  double dWorst = 0.0;
  for (int y = 0; y < chart.nHeight; ++y) {
    if (chart.At(0, y) != 255) continue;
    const double d = faxtest::LeftEdge(pic.pixels.data() + static_cast<size_t>(y) * chart.nWidth, chart.nWidth);
    EXPECT_LE(std::fabs(d), 2.0) << pszName << ", line " << y;
    dWorst = std::max(dWorst, std::fabs(d));
  }
  std::printf("FAX %s: %.2f dB PSNR against the chart sent, left edge off by %.2f px at most\n", pszName, dPsnr,
              dWorst);
}

// The chart the FAX tests send: a weather chart at the receiver's defaults
// (120 lines a minute, IOC 576) with noise across the whole band.
std::vector<double> ChartTransmission(const faxtest::CChart& chart) {
  faxtest::CTransmission tx;
  tx.nLinesPerMinute = 120;
  tx.dStartToneHz = 300.0;
  tx.nPhasingLines = 10;
  return channel::AddWideNoise(faxtest::Transmit(tx, chart).samples, 11025.0, 20.0, 5);
}

}  // namespace

// A weather chart from our encoder, with noise across the whole band, at the
// receiver's defaults (120 lines a minute, IOC 576), played to a station
// that also records what its device gives: the chart is saved once, its
// lines aligned, as close to the chart sent as the same audio decoded from
// the station's recording, and nearly as close as the transmission's file.
TEST_F(LiveFax, AChartPlayedIsSavedOnceAsFromTheFile) {
  if (access("/usr/bin/paplay", X_OK) != 0 || access("/usr/bin/pacat", X_OK) != 0) GTEST_SKIP() << "no paplay/pacat";
  const fs::path scratch = m_dir.m_path;
  const faxtest::CChart chart = faxtest::LineChart(1810, 48);
  const std::string strWave = (scratch / "chart.wav").string(), strHeard = (scratch / "heard.wav").string();
  WriteWave(strWave, ChartTransmission(chart));
  for (const char* psz : {"file", "live", "heard"}) fs::create_directories(scratch / psz);

  const std::string strMic = MicName();
  ASSERT_FALSE(strMic.empty()) << m_strDevices;
  auto* pRecord = new CActionWaveSave;
  pRecord->m_strPath = strHeard;
  CChild station;
  ASSERT_NO_FATAL_FAILURE(
      PlayToStation(scratch, strMic, {pRecord, SavingFaxReceiver((scratch / "live").string())}, strWave, station));
  EXPECT_EQ(station.nStatus, 0) << station.Err();
  const std::vector<std::string> live = PngsIn((scratch / "live").string());
  ASSERT_EQ(live.size(), 1u) << station.Err();
  EXPECT_NE(station.Err().find("FAX Receiver: saved " + live[0] + " (48 lines)"), std::string::npos) << station.Err();
  const std::vector<std::string> file = DecodeFile(scratch, strWave, SavingFaxReceiver((scratch / "file").string()));
  ASSERT_EQ(file.size(), 1u) << "the transmission decoded from its file";
  const std::vector<std::string> heard =
      DecodeFile(scratch, strHeard, SavingFaxReceiver((scratch / "heard").string()), "heard");
  ASSERT_EQ(heard.size(), 1u) << "the station's recording decoded from its file";

  // PSNR against the chart sent: live, from the transmission's file, from the station's recording.
  double dPsnr[3] = {0.0, 0.0, 0.0};
  ASSERT_NO_FATAL_FAILURE(CheckChart(live[0], chart, "live", dPsnr[0]));
  ASSERT_NO_FATAL_FAILURE(CheckChart(file[0], chart, "file", dPsnr[1]));
  ASSERT_NO_FATAL_FAILURE(CheckChart(heard[0], chart, "heard", dPsnr[2]));
  EXPECT_GE(dPsnr[1], 20.0) << "the file's decode is the yardstick";
  // Live is what the device gave, decoded: nothing lost or read apart.
  EXPECT_GE(dPsnr[0], dPsnr[2] - 0.5) << station.Err();
  // The server's resampling (11025 -> 44100 -> 11025) costs from 0 to about
  // 1.4 dB by the phase it meets; a buffer lost or a chart read apart costs
  // far more.
  EXPECT_GE(dPsnr[0], dPsnr[1] - 3.0) << station.Err();
}

namespace {

// The server has a recording stream: a program listens.
bool SomeoneRecords() {
  return std::system("pactl list short source-outputs 2>/dev/null | grep -q protocol-native") == 0;
}

// The workbench as the README starts a station: quib --run with a shipped
// live example (the default input, every picture kept in ~/Pictures/Quib),
// here with a home of its own; SIGTERM ends it.
struct CWorkbenchStation {
  CChild quib;
  fs::path home;
  static std::string Program() { return std::string(QUIB_BINARY_DIR) + "/qt/quib"; }
  static std::string Example(const char* psz) { return std::string(QUIB_BINARY_DIR) + "/examples/" + psz; }
  static bool CanRun(const char* pszExample) {
    if (access(Program().c_str(), X_OK) != 0 || access(Example(pszExample).c_str(), R_OK) != 0) return false;
    for (const char* psz : {"/usr/bin/paplay", "/usr/bin/pacat", "/usr/bin/pactl"})
      if (access(psz, X_OK) != 0) return false;
    return true;
  }
  void Start(const fs::path& scratch, const char* pszExample) {
    home = scratch / "home";
    fs::create_directories(home);
    fs::copy_file(Example(pszExample), scratch / pszExample);
    ASSERT_EQ(std::system("pactl set-default-source quibmic"), 0);
    quib.strProgram = Program();
    quib.env = {{"HOME", home.string()}, {"QT_QPA_PLATFORM", "offscreen"}};
    quib.Start(scratch, {"--run", (scratch / pszExample).string()});
    bool bListening = false;
    for (int i = 0; i < 300 && !bListening; ++i) {
      bListening = SomeoneRecords();
      if (!bListening) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!bListening) {
      kill(quib.pid, SIGKILL);
      quib.Wait(10);
      FAIL() << "the workbench does not record: " << quib.Err();
    }
  }
  // The pictures kept.
  std::vector<std::string> End() {
    kill(quib.pid, SIGTERM);
    EXPECT_TRUE(quib.Wait(30)) << "SIGTERM did not end the workbench";
    EXPECT_EQ(quib.nStatus, 0) << quib.Err();
    return PngsIn((home / "Pictures" / "Quib").string());
  }
};

class LiveSstvWorkbench : public LiveSound {};
class LiveFaxWorkbench : public LiveSound {};

}  // namespace

// The SSTV example, a recording played twice with noise between: two
// pictures in its mode, as from the file.
TEST_F(LiveSstvWorkbench, TheLiveExampleSavesOnePicturePerTransmission) {
  if (!CWorkbenchStation::CanRun("sstv-live.quib")) GTEST_SKIP() << "no workbench, example or paplay/pacat/pactl";
  const std::string strDir = SstvRecordingsDir();
  if (strDir.empty()) GTEST_SKIP() << "no recordings in ../shared/recordings/sstv";
  const fs::path scratch = m_dir.m_path;
  const std::string strWave = strDir + "/robot36.wav";
  fs::create_directories(scratch / "file");
  const std::vector<std::string> ref = DecodeFile(scratch, strWave, SavingSstvReceiver((scratch / "file").string()));
  ASSERT_EQ(ref.size(), 1u) << "decoded from the file";
  CPngPicture want;
  ASSERT_TRUE(ReadPngFile(ref[0], want));

  CWorkbenchStation station;
  ASSERT_NO_FATAL_FAILURE(station.Start(scratch, "sstv-live.quib"));
  const std::string strNoise = (scratch / "noise.raw").string();
  WriteRaw(strNoise, Noise(3.0, 13));
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(PlayRaw(strNoise, 11025));
    ASSERT_TRUE(PlayWave(strWave));
  }
  ASSERT_TRUE(PlayRaw(strNoise, 11025));
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const std::vector<std::string> got = station.End();
  ASSERT_EQ(got.size(), 2u) << station.quib.Err();
  for (const std::string& str : got) {
    EXPECT_NE(fs::path(str).filename().string().find(sstv::FindMode(8)->FileTag()), std::string::npos) << str;
    CPngPicture pic;
    ASSERT_TRUE(ReadPngFile(str, pic)) << str;
    ASSERT_EQ(pic.nWidth, want.nWidth);
    ASSERT_EQ(pic.nHeight, want.nHeight);
    const double dPsnr = channel::Psnr(pic.pixels, want.pixels);
    std::printf("workbench live against file: %.1f dB PSNR\n", dPsnr);
    EXPECT_GE(dPsnr, 30.0) << str;
  }
}

// The FAX example and our chart: one chart kept, aligned, nearly as close to
// the chart sent as the transmission's file decoded.
TEST_F(LiveFaxWorkbench, TheLiveExampleSavesTheChart) {
  if (!CWorkbenchStation::CanRun("fax-live.quib")) GTEST_SKIP() << "no workbench, example or paplay/pacat/pactl";
  const fs::path scratch = m_dir.m_path;
  const faxtest::CChart chart = faxtest::LineChart(1810, 48);
  const std::string strWave = (scratch / "chart.wav").string();
  WriteWave(strWave, ChartTransmission(chart));
  fs::create_directories(scratch / "file");
  const std::vector<std::string> file = DecodeFile(scratch, strWave, SavingFaxReceiver((scratch / "file").string()));
  ASSERT_EQ(file.size(), 1u) << "decoded from the file";

  CWorkbenchStation station;
  ASSERT_NO_FATAL_FAILURE(station.Start(scratch, "fax-live.quib"));
  const std::string strNoise = (scratch / "noise.raw").string();
  WriteRaw(strNoise, Noise(3.0, 17));
  ASSERT_TRUE(PlayRaw(strNoise, 11025));
  ASSERT_TRUE(PlayWave(strWave));
  ASSERT_TRUE(PlayRaw(strNoise, 11025));
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const std::vector<std::string> got = station.End();
  ASSERT_EQ(got.size(), 1u) << station.quib.Err();
  EXPECT_NE(fs::path(got[0]).filename().string().find("FAX"), std::string::npos) << got[0];
  double dLive = 0.0, dFile = 0.0;
  ASSERT_NO_FATAL_FAILURE(CheckChart(got[0], chart, "workbench", dLive));
  ASSERT_NO_FATAL_FAILURE(CheckChart(file[0], chart, "file", dFile));
  EXPECT_GE(dLive, dFile - 3.0) << station.quib.Err();
}
