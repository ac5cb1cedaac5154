// A live recording starts when its run does and ends when it is stopped: a
// known signal is played into the private server's sink, quib-run records
// its microphone into a WAVE file, and the file's first and last sound show
// what was playing when the recording began and when it was stopped.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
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

// A rising tone: 300 Hz at the start, 100 Hz more each second.
constexpr double kChirpHz = 300.0, kChirpRise = 100.0;

std::vector<int16_t> Chirp(double dSeconds) {
  std::vector<int16_t> v;
  for (int i = 0; i < static_cast<int>(dSeconds * kRate); ++i) {
    const double t = static_cast<double>(i) / kRate;
    v.push_back(static_cast<int16_t>(std::lround(20000.0 * std::sin(2 * M_PI * (kChirpHz + 0.5 * kChirpRise * t) * t))));
  }
  return v;
}

// Seconds into the chirp of v's last sample, from the frequency of its last
// 50 ms (rising zero crossings, placed between samples); -1 without one.
double ChirpTimeOfEnd(const std::vector<int16_t>& v) {
  const size_t n = kRate / 20;
  if (v.size() < n) return -1.0;
  std::vector<double> crossings;
  for (size_t i = v.size() - n; i + 1 < v.size(); ++i)
    if (v[i] < 0 && v[i + 1] >= 0) crossings.push_back(static_cast<double>(i) + v[i] / static_cast<double>(v[i] - v[i + 1]));
  if (crossings.size() < 5) return -1.0;
  const double dHz = static_cast<double>(crossings.size() - 1) * kRate / (crossings.back() - crossings.front());
  const double dMiddle = (crossings.back() + crossings.front()) / 2.0;
  return (dHz - kChirpHz) / kChirpRise + (static_cast<double>(v.size()) - dMiddle) / kRate;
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

// Stopped (here by a signal, as Ctrl+C, a time limit or the Stop button stop
// a run), the recording keeps what the device recorded up to the stop: its
// last buffers, the last one partly filled, reach the writer. The listener,
// there from the start, dates the chirp; its frequency at the recording's
// end dates the end.
TEST_F(LiveStart, ARecordingEndsWithWhatPlayedWhenItsRunWasStopped) {
  const std::vector<int16_t> chirp = Chirp(20.0);
  FILE* f = fopen((m_dir / "chirp.raw").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(chirp.data(), 2, chirp.size(), f);
  fclose(f);
  ASSERT_EQ(Shell("(parec -d quibnull.monitor --latency-msec=10" + kRaw + "> ref.raw & echo $! > ref.pid)"), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_EQ(Shell("(pacat -d quibnull --latency-msec=50" + kRaw + "chirp.raw & echo $! > play.pid)"), 0);
  // The sink settles to the listener's latency while the chirp plays.
  std::this_thread::sleep_for(std::chrono::seconds(4));
  CChild c;
  c.Start(m_dir, {m_strDoc, "--max-seconds", "30"});
  std::this_thread::sleep_for(std::chrono::seconds(5));
  const double dStopAt = Now();
  kill(c.pid, SIGINT);
  ASSERT_TRUE(c.Wait(40));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const double dRefEnd = Now();
  Shell("kill $(cat ref.pid) $(cat play.pid) 2>/dev/null");
  EXPECT_EQ(c.nStatus, 0) << c.Err();
  // The chirp began where the listener first heard sound.
  const std::vector<int16_t> ref = RawSamples(m_dir / "ref.raw");
  long nRef = 0;
  while (nRef < static_cast<long>(ref.size()) && std::abs(ref[static_cast<size_t>(nRef)]) < 300) ++nRef;
  ASSERT_LT(nRef, static_cast<long>(ref.size())) << "the chirp was not played";
  const double dChirpAt = dRefEnd - static_cast<double>(static_cast<long>(ref.size()) - nRef) / kRate;
  const std::vector<int16_t> v = WaveSamples(m_dir / "rec.wav");
  const double dEnd = ChirpTimeOfEnd(v);
  ASSERT_GE(dEnd, 0.0) << "the recording does not end in the chirp: " << c.Err();
  const double dLate = dChirpAt + dEnd - dStopAt;
  std::printf("stopped at %.2f s; the recording (%.2f s) ends with what played %.3f s after\n", dStopAt,
              static_cast<double>(v.size()) / kRate, dLate);
  // Measured 0.02-0.03 s; the records held and the last buffer lost at a stop
  // ended it 0.76 s early. The signal may be seen a device buffer late on a
  // busy machine (the cut itself is pinned with the simulated device).
  EXPECT_GT(dLate, -0.15) << c.Err();
  EXPECT_LT(dLate, 0.8) << c.Err();
}
