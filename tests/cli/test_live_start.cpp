// A live recording starts when its run does: a staircase of tone levels is
// played into the private server's sink, quib-run records its microphone
// into a WAVE file, and the file's first sound shows what was playing when
// the recording began.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

#include "modules/audio/ActionWaveIn.h"
#include "modules/audio/ActionWaveSave.h"
#include "tests/cli/LiveTestSupport.h"

using livetest::CChild;
using livetest::SaveChain;

namespace {

constexpr int kRate = 11025;
constexpr int kStepSamples = kRate / 10;  // 100 ms a level
constexpr int kSteps = 200;               // 20 s

// Step k's level, as a share of full scale.
double StepLevel(int k) { return 0.02 + 0.9 * k / kSteps; }

std::vector<int16_t> Staircase() {
  std::vector<int16_t> v;
  for (int k = 0; k < kSteps; ++k)
    for (int i = 0; i < kStepSamples; ++i) {
      const double t = static_cast<double>(k * kStepSamples + i) / kRate;
      v.push_back(static_cast<int16_t>(std::lround(32000.0 * StepLevel(k) * std::sin(2 * M_PI * 1000.0 * t))));
    }
  return v;
}

// The 16-bit mono samples of a WAVE file the writer made (44-byte header).
std::vector<int16_t> WaveSamples(const std::string& strPath) {
  const std::vector<uint8_t> b = ReadBytes(strPath);
  std::vector<int16_t> v;
  for (size_t i = 44; i + 1 < b.size(); i += 2) v.push_back(static_cast<int16_t>(b[i] | (b[i + 1] << 8)));
  return v;
}

std::vector<int16_t> RawSamples(const std::string& strPath) {
  const std::vector<uint8_t> b = ReadBytes(strPath);
  std::vector<int16_t> v;
  for (size_t i = 0; i + 1 < b.size(); i += 2) v.push_back(static_cast<int16_t>(b[i] | (b[i + 1] << 8)));
  return v;
}

// The first sound in v: its index (-1 if none) and the seconds into the
// staircase it was (the level of the 40 ms after it names the step).
std::pair<long, double> FirstSound(const std::vector<int16_t>& v) {
  size_t i = 0;
  while (i < v.size() && std::abs(v[i]) < 300) ++i;
  const size_t n = kRate / 25;
  if (i + 20 + n > v.size()) return {-1, -1.0};
  double s = 0.0;
  for (size_t j = i + 20; j < i + 20 + n; ++j) s += static_cast<double>(v[j]) * v[j];
  const double dLevel = std::sqrt(2.0 * s / static_cast<double>(n)) / 32000.0;
  return {static_cast<long>(i), (dLevel - 0.02) * kSteps / 0.9 / 10.0};
}

}  // namespace

class LiveStart : public livetest::LiveSound {
 protected:
  void SetUp() override {
    livetest::LiveSound::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (access("/usr/bin/pacat", X_OK) != 0 || access("/usr/bin/parec", X_OK) != 0) GTEST_SKIP() << "no pacat/parec";
    const std::vector<int16_t> v = Staircase();
    FILE* f = fopen((m_dir / "stairs.raw").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(v.data(), 2, v.size(), f);
    fclose(f);
    auto* pIn = new CActionWaveIn;
    pIn->m_strDeviceName = MicName();
    ASSERT_FALSE(pIn->m_strDeviceName.empty()) << m_strDevices;
    auto* pSave = new CActionWaveSave;
    pSave->m_strPath = m_dir / "rec.wav";
    m_strDoc = SaveChain(m_dir, "rec.quib", {pIn, pSave});
  }
  // Runs a shell command in the scratch folder.
  int Shell(const std::string& str) { return system(("cd " + m_dir.m_path.string() + " && " + str).c_str()); }
  double Now() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_t0).count(); }

  const std::string kRaw = " --raw --format=s16le --rate=11025 --channels=1 ";
  std::string m_strDoc;
  std::chrono::steady_clock::time_point m_t0 = std::chrono::steady_clock::now();
};

// The desktop's sink runs all the time (a listener at low latency keeps it
// so, as a sound card does): the recording begins with what played when its
// run began. The listener, there from the start, dates every step played.
// (A null sink nobody listens to at low latency renders its streams in
// blocks of up to two seconds, and a stream joining its monitor gets nothing
// of the block under way: about 1.9 s of a 6 s run, for parec as for us.)
TEST_F(LiveStart, ARecordingBeginsWithWhatPlayedWhenItsRunBegan) {
  ASSERT_EQ(Shell("(parec -d quibnull.monitor --latency-msec=10" + kRaw + "> ref.raw & echo $! > ref.pid)"), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_EQ(Shell("(pacat -d quibnull --latency-msec=50" + kRaw + "stairs.raw & echo $! > play.pid)"), 0);
  std::this_thread::sleep_for(std::chrono::seconds(4));
  CChild c;
  const double dRunAt = Now();
  c.Start(m_dir, {m_strDoc, "--max-seconds", "6"});
  ASSERT_TRUE(c.Wait(40));
  // The listener's last samples came as it was stopped: that dates the rest.
  const double dStopAt = Now();
  Shell("kill $(cat ref.pid) $(cat play.pid) 2>/dev/null");
  EXPECT_EQ(c.nStatus, 0) << c.Err();
  const std::vector<int16_t> ref = RawSamples(m_dir / "ref.raw");
  const auto [nRef, dRefStep] = FirstSound(ref);
  ASSERT_GE(nRef, 0) << "the staircase was not played";
  const std::vector<int16_t> v = WaveSamples(m_dir / "rec.wav");
  const auto [nFirst, dStep] = FirstSound(v);
  ASSERT_GE(nFirst, 0) << "nothing was recorded: " << c.Err();
  const double dPlayedAt = dStopAt - static_cast<double>(static_cast<long>(ref.size()) - nRef) / kRate + (dStep - dRefStep);
  std::printf("run at %.2f s, its recording from what played at %.2f s (%.2f s later), %.2f s recorded\n", dRunAt,
              dPlayedAt, dPlayedAt - dRunAt, static_cast<double>(v.size()) / kRate);
  // Measured 0.00-0.03 s; the bound allows for a slow start on a busy machine.
  EXPECT_LT(dPlayedAt - dRunAt, 1.0) << c.Err();
  EXPECT_GT(dPlayedAt - dRunAt, -0.5) << c.Err();
}
