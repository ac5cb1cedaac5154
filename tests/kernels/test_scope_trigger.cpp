#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kernels/ScopeTrigger.h"

namespace {

// A square wave of 1 kHz at 11025 samples per second, amplitude a.
double Square(int64_t i, double a = 0.75) { return std::fmod(i * 1000.0 / 11025.0, 1.0) < 0.5 ? a : -a; }

// Feeds n samples of f in records of 512, handing each sweep to check.
template <typename F, typename Check>
int FeedAll(CScopeTrigger& t, int64_t n, F f, Check check) {
  int nSweeps = 0;
  std::vector<double> rec(512);
  for (int64_t i0 = 0; i0 < n; i0 += 512) {
    for (int i = 0; i < 512; ++i) rec[static_cast<size_t>(i)] = f(i0 + i);
    const double* p = rec.data();
    int64_t left = 512;
    while (left > 0) {
      const int64_t k = t.Feed(p, left);
      p += k;
      left -= k;
      if (t.SweepDone()) {
        CSweep s;
        t.TakeSweep(s);
        check(s);
        ++nSweeps;
      }
    }
  }
  return nSweeps;
}

struct CTrigCase {
  const char* pszName;
  double dSeconds;  // shown on the screen
  double dPreFraction;
  int32_t nSlope;
  double dLevel;
};

class TriggerOnSquareWave : public ::testing::TestWithParam<CTrigCase> {};

TEST_P(TriggerOnSquareWave, EverySweepHasTheEdgeAtTheTriggerInstant) {
  const CTrigCase& c = GetParam();
  const double dSpan = c.dSeconds * 11025.0;
  CScopeTrigger t;
  t.Setup(c.dPreFraction * dSpan, (1 - c.dPreFraction) * dSpan, kTrigNormal, c.dLevel, c.nSlope);
  int nShort = 0;
  const int n = FeedAll(t, 22 * 512, [](int64_t i) { return Square(i); }, [&](const CSweep& s) {
    ASSERT_TRUE(s.bTriggered);
    // The two samples either side of the instant straddle the level the right way.
    const int64_t j = static_cast<int64_t>(std::ceil(s.dTrigger));
    ASSERT_GE(j, 1);
    ASSERT_LT(j, static_cast<int64_t>(s.samples.size()));
    const double a = s.samples[static_cast<size_t>(j - 1)], b = s.samples[static_cast<size_t>(j)];
    if (c.nSlope == kSlopeRising) {
      EXPECT_LT(a, c.dLevel);
      EXPECT_GE(b, c.dLevel);
    } else {
      EXPECT_GT(a, c.dLevel);
      EXPECT_LE(b, c.dLevel);
    }
    // Where the line between them meets the level.
    EXPECT_NEAR(a + (b - a) * (s.dTrigger - (j - 1)), c.dLevel, 1e-9);
    // The whole screen is there: the part before (but for a first sweep
    // that comes before the stream is that long) and the part after, up to
    // one sample beyond the right edge.
    nShort += s.dTrigger < c.dPreFraction * dSpan - 1.0;
    EXPECT_GE(static_cast<double>(s.samples.size()) - 1.0, s.dTrigger + (1 - c.dPreFraction) * dSpan);
  });
  EXPECT_LE(nShort, 1);
  // One sweep per edge at most, and at least one per sweep and holdoff.
  const double dPeriods = 22 * 512 * 1000.0 / 11025.0;
  EXPECT_LE(n, dPeriods + 1);
  EXPECT_GE(n, dPeriods / (std::ceil(c.dSeconds * 1000.0) + 1) - 2) << n;
}

INSTANTIATE_TEST_SUITE_P(
    Scope, TriggerOnSquareWave,
    ::testing::Values(CTrigCase{"Rising1msHalf", 0.010, 0.5, kSlopeRising, 0.0},
                      CTrigCase{"Falling1msHalf", 0.010, 0.5, kSlopeFalling, 0.0},
                      CTrigCase{"Rising100usNone", 0.001, 0.0, kSlopeRising, 0.3},
                      CTrigCase{"Falling100usAll", 0.001, 1.0, kSlopeFalling, -0.3},
                      CTrigCase{"Rising10usQuarter", 0.0001, 0.25, kSlopeRising, 0.5},
                      CTrigCase{"Falling20msTenth", 0.2, 0.1, kSlopeFalling, 0.0}),
    [](const ::testing::TestParamInfo<CTrigCase>& i) { return std::string(i.param.pszName); });

TEST(ScopeTrigger, AutoRunsFreeWithoutTriggersNormalWaits) {
  for (int32_t nMode : {kTrigAuto, kTrigNormal}) {
    CScopeTrigger t;
    t.Setup(55, 55, nMode, 0.5, kSlopeRising);  // level above the signal
    int nFree = 0;
    const int n = FeedAll(t, 11025, [](int64_t i) { return 0.3 * Square(i); }, [&](const CSweep& s) {
      EXPECT_FALSE(s.bTriggered);
      nFree += !s.bTriggered;
    });
    if (nMode == kTrigNormal) {
      EXPECT_EQ(n, 0);
    } else {
      // Free-running sweeps of 112 samples, each after a wait of 1103: in
      // 22 records of 512 the first ends at 1158, the ninth at 10430.
      EXPECT_EQ(n, 9);
      EXPECT_EQ(nFree, 9);
    }
  }
}

TEST(ScopeTrigger, SingleHoldsUntilArmed) {
  CScopeTrigger t;
  t.Setup(55, 55, kTrigSingle, 0.0, kSlopeRising);
  auto sq = [](int64_t i) { return Square(i); };
  EXPECT_EQ(FeedAll(t, 2048, sq, [](const CSweep& s) { EXPECT_TRUE(s.bTriggered); }), 1);
  EXPECT_TRUE(t.IsHeld());
  EXPECT_EQ(FeedAll(t, 4096, sq, [](const CSweep&) {}), 0);
  // Settings may change while held; the sweep stays held while the mode is single.
  t.Setup(100, 10, kTrigSingle, 0.2, kSlopeFalling);
  EXPECT_TRUE(t.IsHeld());
  t.Arm();
  EXPECT_TRUE(t.IsArmed());
  EXPECT_EQ(FeedAll(t, 512, sq, [](const CSweep&) {}), 1);
  EXPECT_TRUE(t.IsHeld());
  t.Setup(100, 10, kTrigNormal, 0.2, kSlopeFalling);
  EXPECT_TRUE(t.IsArmed());
}

TEST(ScopeTrigger, SweepsLongerThanRecordsGatherAcrossThem) {
  // 1 s per division with a tenth before the trigger: 110250 sample periods,
  // on a 2 Hz sine whose first rising pass through 0 comes at sample 877.
  CScopeTrigger t;
  const double dSpan = 10 * 11025.0;
  t.Setup(0.1 * dSpan, 0.9 * dSpan, kTrigNormal, 0.0, kSlopeRising);
  std::vector<CSweep> sweeps;
  FeedAll(t, 19 * 11025, [](int64_t i) { return 0.5 * std::sin(2 * M_PI * 2.0 * i / 11025.0 - 1.0); },
          [&](const CSweep& s) { sweeps.push_back(s); });
  ASSERT_EQ(sweeps.size(), 2u);
  // The first sweep's screen begins before the stream: its left part is empty.
  EXPECT_NEAR(sweeps[0].dTrigger, 877.4, 0.1);
  EXPECT_NEAR(sweeps[1].dTrigger, 0.1 * dSpan, 1.0);
  for (const CSweep& s : sweeps) EXPECT_GE(static_cast<double>(s.samples.size()), s.dTrigger + 0.9 * dSpan + 1);
  EXPECT_TRUE(t.IsArmed());
}

TEST(ScopeTrigger, NewSettingsDropTheCaptureAndKeepTheHistory) {
  // The square wave with each sample's index in its last digits.
  auto Coded = [](int64_t i) { return Square(i) + static_cast<double>(i) * 1e-7; };
  auto Index = [](double x) { return std::llround((x - (x > 0 ? 0.75 : -0.75)) * 1e7); };
  CScopeTrigger t;
  t.Setup(400, 1000, kTrigNormal, 0.0, kSlopeRising);
  std::vector<double> v(600);
  for (int i = 0; i < 600; ++i) v[static_cast<size_t>(i)] = Coded(i);
  EXPECT_EQ(t.Feed(v.data(), 600), 600);
  EXPECT_TRUE(t.IsCapturing());
  t.Setup(400, 20, kTrigNormal, 0.0, kSlopeRising);
  EXPECT_TRUE(t.IsArmed());
  for (int i = 0; i < 600; ++i) v[static_cast<size_t>(i)] = Coded(600 + i);
  const int64_t k = t.Feed(v.data(), 600);
  ASSERT_TRUE(t.SweepDone());
  CSweep s;
  t.TakeSweep(s);
  // Its pre-trigger part reaches back into the samples before the change,
  // those of the dropped capture among them, each where it was.
  EXPECT_NEAR(s.dTrigger, 400.0, 1.0);
  EXPECT_LT(k, 600);
  const int64_t i0 = Index(s.samples[0]);
  EXPECT_LT(i0, 600);
  for (size_t j = 0; j < s.samples.size(); ++j) ASSERT_EQ(s.samples[j], Coded(i0 + static_cast<int64_t>(j))) << j;
  // A new run forgets them.
  t.Reset();
  EXPECT_EQ(t.GetSampleCount(), 0);
}

TEST(ScopeTrigger, NoTriggerOnNaNAndLevelsOutsideTheSignal) {
  CScopeTrigger t;
  t.Setup(5, 5, kTrigNormal, 0.0, kSlopeRising);
  std::vector<double> v(2000, std::nan(""));
  EXPECT_EQ(t.Feed(v.data(), 2000), 2000);
  EXPECT_FALSE(t.SweepDone());
  EXPECT_TRUE(t.IsArmed());
  t.Setup(5, 5, kTrigNormal, 2.0, kSlopeRising);
  EXPECT_EQ(FeedAll(t, 4096, [](int64_t i) { return Square(i); }, [](const CSweep&) {}), 0);
}

}  // namespace

namespace {

// Every sweep of a stream fed in records of the given lengths (cycled);
// single mode is armed again after each sweep.
std::vector<CSweep> SweepsOf(const std::vector<double>& x, const std::vector<int64_t>& lengths, double dPre,
                             double dPost, int32_t nMode) {
  CScopeTrigger t;
  t.Setup(dPre, dPost, nMode, 0.1, kSlopeRising);
  std::vector<CSweep> out;
  size_t iLen = 0;
  for (int64_t i0 = 0; i0 < static_cast<int64_t>(x.size());) {
    const int64_t n = std::min<int64_t>(lengths[iLen++ % lengths.size()], static_cast<int64_t>(x.size()) - i0);
    const double* p = x.data() + i0;
    for (int64_t left = n; left > 0;) {
      const int64_t k = t.Feed(p, left);
      p += k;
      left -= k;
      if (t.SweepDone()) {
        out.emplace_back();
        t.TakeSweep(out.back());
        t.Arm();
      }
    }
    i0 += n;
  }
  return out;
}

// Records of any length give the sweeps that one sample at a time gives:
// the pre-trigger part from the history ring, across its wrap, included.
TEST(ScopeTrigger, RecordLengthsDoNotChangeTheSweeps) {
  std::mt19937 rng(28);
  std::normal_distribution<double> noise(0.0, 0.05);
  std::vector<double> x(60000);
  for (size_t i = 0; i < x.size(); ++i) {
    x[i] = 0.6 * std::sin(static_cast<double>(i) * 0.0137 * (1.0 + static_cast<double>(i / 9000))) + noise(rng);
    if (i % 7919 == 0) x[i] = std::nan("");
  }
  // Pre and post spans in sample periods: shorter and longer than records.
  const double kSpans[][2] = {{0.0, 40.0}, {10.5, 30.2}, {300.0, 200.0}, {1500.0, 2500.0}, {5000.7, 100.0}};
  const std::vector<int64_t> kLengths[] = {{512}, {1}, {3, 1000, 17, 4096, 2}, {7000}};
  for (int32_t nMode : {kTrigAuto, kTrigNormal, kTrigSingle})
    for (const auto& span : kSpans) {
      const std::vector<CSweep> want = SweepsOf(x, {1}, span[0], span[1], nMode);
      ASSERT_FALSE(want.empty());
      for (const auto& lengths : kLengths) {
        const std::vector<CSweep> got = SweepsOf(x, lengths, span[0], span[1], nMode);
        ASSERT_EQ(got.size(), want.size()) << "mode " << nMode << " pre " << span[0];
        for (size_t k = 0; k < got.size(); ++k) {
          ASSERT_EQ(got[k].dTrigger, want[k].dTrigger) << "sweep " << k;
          ASSERT_EQ(got[k].bTriggered, want[k].bTriggered) << "sweep " << k;
          ASSERT_EQ(got[k].samples.size(), want[k].samples.size()) << "sweep " << k;
          for (size_t j = 0; j < got[k].samples.size(); ++j)
            ASSERT_TRUE(std::memcmp(&got[k].samples[j], &want[k].samples[j], sizeof(double)) == 0)
                << "sweep " << k << " sample " << j;
        }
      }
    }
}

}  // namespace

namespace {

// The first crossing, found several pairs at a time, is the first pair of
// neighbours that meets the slope's definition: levels on sample values,
// flat runs on the level, not-a-number samples, every length up to 70.
TEST(ScopeTrigger, FindCrossingIsTheFirstPairThatCrosses) {
  uint32_t nSeed = 3;
  auto Random = [&] {
    nSeed = nSeed * 1664525u + 1013904223u;
    return (nSeed >> 8) / 16777216.0;
  };
  for (int nCase = 0; nCase < 3000; ++nCase) {
    const int64_t n = static_cast<int64_t>(Random() * 71);
    std::vector<double> v(static_cast<size_t>(n) + 1);
    for (double& d : v) {
      const double r = Random();
      d = r < 0.05 ? NAN : r < 0.25 ? 0.25 : std::floor(Random() * 8.0) / 8.0 - 0.5;
    }
    const double dLevel = nCase % 3 == 0 ? 0.25 : std::floor(Random() * 8.0) / 8.0 - 0.5;
    const int32_t nSlope = nCase % 2 ? kSlopeFalling : kSlopeRising;
    // v[0] stands before the samples.
    int64_t nWant = n;
    for (int64_t j = 0; j < n && nWant == n; ++j) {
      const double a = v[static_cast<size_t>(j)], b = v[static_cast<size_t>(j) + 1];
      if (nSlope == kSlopeFalling ? (a > dLevel && b <= dLevel) : (a < dLevel && b >= dLevel)) nWant = j;
    }
    ASSERT_EQ(FindCrossing(v.data() + 1, n, v[0], dLevel, nSlope), nWant) << "case " << nCase;
  }
}

}  // namespace

namespace {

// Where sweeps start, to the sample: values that name their own index
// (i / 10^6, all below the level) with spikes to 1 that cross it.
TEST(ScopeTrigger, SweepsStartWhereTheirTriggerOrWaitFalls) {
  auto Starts = [](int32_t nMode, const std::vector<int64_t>& spikes, int64_t n) {
    CScopeTrigger t;
    t.Setup(0, 9, nMode, 0.5, kSlopeRising);
    // First index and trigger instant (to 1/100 of a sample) of each sweep.
    std::vector<std::pair<int64_t, int64_t>> v;
    FeedAll(t, n, [&](int64_t i) { return (std::count(spikes.begin(), spikes.end(), i) ? 1.0 : 0.0) + i * 1e-6; },
            [&](const CSweep& s) {
              const int64_t i0 = std::llround(std::fmod(s.samples[0], 1.0) * 1e6);
              v.push_back({i0, std::llround((static_cast<double>(i0) + s.dTrigger) * 100.0)});
            });
    return v;
  };
  // A spike at 5 triggers at 4.5 (the line from 4 to 5 meets the level
  // half way) and the sweep takes samples 4 .. 14; the next trigger may
  // fall on sample 15 at the earliest: a spike on 14 is too early, one on
  // 15 is not.
  using V = std::vector<std::pair<int64_t, int64_t>>;
  EXPECT_EQ(Starts(kTrigNormal, {5, 14, 30}, 512), (V{{4, 450}, {29, 2950}}));
  EXPECT_EQ(Starts(kTrigNormal, {5, 15}, 512), (V{{4, 450}, {14, 1450}}));
  // Auto mode without triggers: the wait of 1103 samples runs out on
  // sample 1102, and after a sweep (to 1112) on 1112 + 1103.
  const V free = Starts(kTrigAuto, {}, 2560);
  ASSERT_EQ(free.size(), 2u);
  EXPECT_EQ(free[0], (std::pair<int64_t, int64_t>{1102, 110200}));
  EXPECT_EQ(free[1], (std::pair<int64_t, int64_t>{2215, 221500}));
}

}  // namespace
