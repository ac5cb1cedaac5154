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
#include "modules/imaging/ActionFAXReceiver.h"
#include "modules/imaging/ActionSSTVReceiver.h"
#include "pictures/PngFile.h"
#include "tests/ChannelModel.h"
#include "tests/FaxTestEncoder.h"
#include "tests/SstvRecordings.h"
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

void WriteRaw(const std::string& strPath, const std::vector<double>& x) {
  std::vector<int16_t> v(x.size());
  for (size_t i = 0; i < x.size(); ++i) v[i] = static_cast<int16_t>(std::lround(std::clamp(x[i], -1.0, 1.0) * 32000.0));
  FILE* f = fopen(strPath.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(v.data(), 2, v.size(), f);
  fclose(f);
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
    auto* pIn = new CActionWaveIn;
    pIn->m_strDeviceName = strMic;
    const std::string strDoc = SaveChain(dir, "station.quib", {pIn, pReceiver});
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
  {
    auto* pSource = new CActionWaveFile;
    pSource->m_strPath = strWave;
    const std::string strDoc = SaveChain(scratch, "file.quib", {pSource, SavingSstvReceiver(strFromFile)});
    CChild c;
    c.Start(scratch / "file", {strDoc, "--quiet"});
    ASSERT_TRUE(c.Wait(60));
    ASSERT_EQ(c.nStatus, 0) << c.Err();
  }
  const std::vector<std::string> ref = PngsIn(strFromFile);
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
