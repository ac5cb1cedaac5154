// The capture clock gives a sound input's buffers the times their samples
// were taken, whatever beat the server hands them over on; Wave Input
// Device's rate estimate fed those times reads the card's true rate.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "framework/CaptureClock.h"

namespace {

constexpr int64_t kFreq = 1000000000;  // ticks per second
constexpr uint32_t kBytesPerSec = 22050;
constexpr int64_t kBufferBytes = 8192;

struct SDelivery {
  double dBeatMs;     // the server's and Qt's hand-over beat
  double dJitterMs;   // how late each hand-over is beyond the beat
  double dClockPpm;   // the card's clock off nominal
  double dPauseAt;    // a pause of the process (seconds into the run), or < 0
  double dPauseSeconds;
  double dStartLateMs = 0.0;  // the first seconds' bytes wait longer
};

// Wave Input Device's estimate after nSeconds of buffers timed by the
// capture clock (bDevice) or by their arrival, starting from 11025.
double Estimate(const SDelivery& d, double dSeconds, bool bDevice, uint32_t nSeed) {
  std::mt19937 rng(nSeed);
  std::uniform_real_distribution<double> late(0.0, d.dJitterMs * 1e-3);
  const double dTrueBytesPerSec = kBytesPerSec * (1.0 + d.dClockPpm * 1e-6);
  CCaptureClock clock;
  clock.Restart();
  double dEstimate = 11025.0, dLast = -1.0;
  int64_t nRead = 0, nNextBuffer = kBufferBytes;
  for (double tBeat = d.dBeatMs * 1e-3; tBeat < dSeconds; tBeat += d.dBeatMs * 1e-3) {
    double t = tBeat + late(rng) + (tBeat < 2.0 ? d.dStartLateMs * 1e-3 : 0.0);
    // A stopped process reads nothing until it runs again, then all that waited.
    if (d.dPauseAt >= 0 && t >= d.dPauseAt && t < d.dPauseAt + d.dPauseSeconds) continue;
    const int64_t nCaptured = static_cast<int64_t>(tBeat * dTrueBytesPerSec) & ~int64_t{1};
    if (nCaptured <= nRead) continue;
    nRead = nCaptured;
    const int64_t nTicks = static_cast<int64_t>(std::llround(t * kFreq)) + 12345;
    clock.ArrivedAt(nTicks, kFreq, nRead, kBytesPerSec);
    for (; nNextBuffer <= nRead; nNextBuffer += kBufferBytes) {
      const int64_t nTime = bDevice ? clock.TimeOf(nNextBuffer, kBytesPerSec) : nTicks;
      const double tBuffer = static_cast<double>(nTime) / kFreq;
      if (dLast >= 0.0) {
        const double m = 4096.0 / (tBuffer - dLast);
        if (0.5 * dEstimate < m && m < 2.0 * dEstimate) dEstimate = dEstimate + (m - dEstimate) * 0.001;
      }
      dLast = tBuffer;
    }
  }
  return dEstimate;
}

TEST(CaptureClock, NoPositionHasATimeBeforeBytesArrive) {
  CCaptureClock clock;
  clock.Restart();
  EXPECT_EQ(clock.TimeOf(8192, kBytesPerSec), 0);
  clock.ArrivedAt(5 * kFreq, kFreq, 22050, kBytesPerSec);
  EXPECT_EQ(clock.TimeOf(22050, kBytesPerSec), 5 * kFreq);
  EXPECT_EQ(clock.TimeOf(0, kBytesPerSec), 4 * kFreq);
  // A later, later-delivered arrival leaves the least late one in force.
  clock.ArrivedAt(6 * kFreq + kFreq / 10, kFreq, 44100, kBytesPerSec);
  EXPECT_EQ(clock.TimeOf(44100, kBytesPerSec), 6 * kFreq);
  clock.Restart();
  EXPECT_EQ(clock.TimeOf(0, kBytesPerSec), 0);
}

// Buffers handed over on Qt's beat: timed by their arrival the estimate
// climbs by tenths of a percent within a minute; timed by the capture clock
// it stays within 0.01 % of the card's rate, through a pause of the process.
TEST(CaptureClock, TheRateEstimateReadsTheCardsRateWhateverTheBeat) {
  const SDelivery cases[] = {
      {56.0, 2.0, 0.0, -1.0, 0.0},    // Qt's beat with a 60 ms stream buffer
      {371.0, 5.0, 0.0, -1.0, 0.0},   // one hand-over per buffer
      {20.0, 15.0, 0.0, -1.0, 0.0},   // a busy machine
      {56.0, 2.0, 0.0, 20.0, 10.0},   // stopped for 10 s
      {1000.0, 1.0, 0.0, -1.0, 0.0},  // a null sink nobody listens to closely
      {371.0, 1.0, 0.0, -1.0, 0.0, 72.0},  // a stream whose start waited (as measured)
  };
  for (const SDelivery& d : cases) {
    const double dDevice = Estimate(d, 60.0, true, 3);
    EXPECT_NEAR(dDevice, 11025.0, 11025.0 * 1e-4) << "beat " << d.dBeatMs << " ms, jitter " << d.dJitterMs;
  }
  EXPECT_GT(Estimate(cases[0], 60.0, false, 3), 11025.0 * 1.0005) << "the fault the clock mends";
  // A card 300 ppm fast: after a thousand buffers the estimate is on its way there, not past it.
  SDelivery fast{56.0, 2.0, 300.0, -1.0, 0.0};
  const double dAfter = Estimate(fast, 1000 * 4096 / 11025.0, true, 5);
  EXPECT_GT(dAfter, 11025.0 * (1.0 + 300e-6 * 0.55));
  EXPECT_LT(dAfter, 11025.0 * (1.0 + 300e-6 * 0.7));
}

}  // namespace
