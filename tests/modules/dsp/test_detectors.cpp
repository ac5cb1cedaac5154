/*
 * Checks two sample-by-sample detectors, first on plain vectors and then inside the modules that
 * wrap them. The kernel tests compare against hand-worked sequences, sines with a tolerance, and
 * for FM a slow reference that must agree bit for bit. Both detectors keep state between calls, so
 * a helper that builds a new detector gives the baseline, and chunked calls on one detector must
 * reproduce it. The module tests queue a record, call Process and take the output record, and last
 * run whole action lists to see a record of the wrong type end the run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/ActionEnd.h"
#include "engine/ActionList.h"
#include "engine/RunState.h"
#include "framework/HeadlessHost.h"
#include "modules/dsp/ActionAMDet.h"
#include "modules/dsp/ActionFMDet.h"

namespace {

// Builds a new detector for each call, so the result depends on the input alone and can serve as
// the baseline for chunked runs.
std::vector<double> RunAM(const std::vector<double>& in) {
  CAMDetector d;
  std::vector<double> out(in.size());
  d.Run(in.data(), out.data(), static_cast<int32_t>(in.size()));
  return out;
}

std::vector<double> RunFM(const std::vector<double>& in, double dRate = 11025.0) {
  CFMDetector d;
  std::vector<double> out(in.size());
  d.Run(dRate, in.data(), out.data(), static_cast<int32_t>(in.size()));
  return out;
}

// With dPhase 0 the first sample is exactly 0; the FM tests pass a phase so that the tone starts
// off zero.
std::vector<double> Sine(double dHz, double dRate, int n, double dPhase = 0.0) {
  std::vector<double> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = std::sin(6.28318530718 * dHz * i / dRate + dPhase);
  return v;
}

// A peak is taken only when the magnitude falls, and a constant never falls, so the held value
// stays at its initial 0. The -0.7 case shows the same for a negative level.
TEST(AMDetector, ConstantInputFindsNoPeak) {
  for (double c : {0.0, 0.3, -0.7, 1.0}) {
    auto out = RunAM(std::vector<double>(50, c));
    for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], 0.0) << "c = " << c << " i = " << i;
  }
}

TEST(AMDetector, PeaksOfTwoBumpsAreHeldFromTheNextSample) {
  // |x| rises to 0.5, falls, rises to 0.8, falls; signs do not matter.
  std::vector<double> in = {0.1, -0.3, 0.5, -0.2, 0.1, 0.4, -0.8, 0.6, 0.0};
  // The magnitudes are 0.1, 0.3, 0.5, 0.2 and so on. The fall to 0.2 at index 3 reveals the peak
  // at index 2, so 0.5 appears at index 3. The fall from 0.8 to 0.6 does the same at index 7. The
  // rise from 0.1 to 0.8 in between leaves the output at 0.5.
  std::vector<double> want = {0, 0, 0, 0.5, 0.5, 0.5, 0.5, 0.8, 0.8};
  EXPECT_EQ(RunAM(in), want);
}

TEST(AMDetector, SineGivesTheLargestMagnitudeOfEachHalfCycle) {
  // One cycle takes 11.025 samples, so 1102 samples hold just under 100 cycles.
  auto in = Sine(1000.0, 11025.0, 1102);
  auto out = RunAM(in);
  int nSteps = 0;
  for (size_t i = 1; i < out.size(); ++i) {
    // Two neighbouring peaks of exactly equal value make no visible step and are not counted,
    // which is why the lower bound below leaves some room.
    if (out[i] == out[i - 1]) continue;
    ++nSteps;
    // Changes one sample after a local maximum of |x|, to that maximum.
    EXPECT_EQ(out[i], std::fabs(in[i - 1])) << "i = " << i;
    // Samples lie 32.7 degrees apart, so one falls within 16.3 degrees of each crest, where the
    // magnitude is at least cos(16.3), about 0.96.
    EXPECT_GT(out[i], 0.95) << "i = " << i;
  }
  // 100 cycles, two half cycles each (one step may repeat a value exactly).
  EXPECT_GE(nSteps, 195);
  EXPECT_LE(nSteps, 201);
}

TEST(FMDetector, AlternatingSignsGiveTheExactSequence) {
  std::vector<double> in;
  for (int i = 0; i < 10; ++i) in.push_back(i % 2 ? -1.0 : 1.0);
  auto out = RunFM(in);
  EXPECT_EQ(out[0], 0.0);
  // Index 1 falls from 1 to -1, so t = 1 + 1/2 = 1.5 and 11025 / 1.5 = 7350. Index 2 rises at t =
  // 2.5, giving 4410 Hz. From index 3 on, crossings of the same direction are 2 samples apart, as
  // 3.5 - 1.5, which gives 5512.5 Hz, exactly the limit.
  EXPECT_EQ(out[1], 5.5125);  // 7350 Hz, clamped to fs / 2
  EXPECT_EQ(out[2], 4.41);    // first rising crossing, timed against 0
  for (size_t i = 3; i < out.size(); ++i) EXPECT_EQ(out[i], 5.5125) << "i = " << i;
}

TEST(FMDetector, SilenceKeepsTheLastFrequency) {
  // A new detector that meets no crossing reports its initial 0.
  EXPECT_EQ(RunFM(std::vector<double>(20, 0.0)), std::vector<double>(20, 0.0));
  // After a tone, zeros hold the estimate: a zero after a positive sample is
  // one falling crossing, then nothing more.
  CFMDetector d;
  auto tone = Sine(1000.0, 11025.0, 200, 0.1);
  std::vector<double> out(200);
  d.Run(11025.0, tone.data(), out.data(), 200);
  std::vector<double> zeros(30, 0.0), out2(30);
  d.Run(11025.0, zeros.data(), out2.data(), 30);
  // Index 0 serves as the reference and is not compared with the tone: the tone ends about 18.07
  // cycles in, on a positive sample, so the first zero is itself a falling crossing and may move
  // the estimate.
  for (size_t i = 1; i < out2.size(); ++i) EXPECT_EQ(out2[i], out2[0]) << "i = " << i;
}

TEST(FMDetector, ZeroAfterPositiveIsAFallingCrossingButPositiveAfterZeroIsNotRising) {
  // n=0: 0.5 (no crossing); n=1: 0 after 0.5 -> falling at t = 1 + 0.5/0.5 = 2.
  // n=2: 0.5 after 0: not rising. n=3: -0.5 after 0.5 -> falling, t = 3.5.
  auto out = RunFM({0.5, 0.0, 0.5, -0.5});
  EXPECT_EQ(out[0], 0.0);
  // The first falling crossing is timed against 0, so 11025 / 2 = 5512.5 Hz, which just meets the
  // limit.
  EXPECT_EQ(out[1], 11025.0 / 2.0 * 0.001);
  EXPECT_EQ(out[2], out[1]);
  // The interval is 3.5 - 2 = 1.5 samples, or 7350 Hz, so the conditional picks the limit of
  // 5.5125.
  EXPECT_EQ(out[3], 11025.0 / 1.5 * 0.001 > 5.5125 ? 5.5125 : 11025.0 / 1.5 * 0.001);
}

TEST(FMDetector, SineIsMeasuredFromTheSecondCrossingOfADirection) {
  for (double dRate : {11025.0, 8000.0}) {
    // The interpolation error grows with the frequency: 1 % at 2300 Hz and
    // 11025 samples per second, 3 % at 8000.
    for (double dHz : {1000.0, 1500.0, 2300.0}) {
      auto in = Sine(dHz, dRate, 400, 0.3);
      auto out = RunFM(in, dRate);
      // Find the second crossing of either direction; from there on, close.
      int nRise = 0, nFall = 0;
      // Zero doubles as "not found yet"; the search starts at index 1, so it can't be a real
      // result.
      size_t iFrom = 0;
      for (size_t i = 1; i < in.size() && !iFrom; ++i) {
        // Both conditions mirror the detector's own: a zero completes a crossing, but leaving zero
        // does not start one.
        if (in[i] >= 0 && in[i - 1] < 0) ++nRise;
        if (in[i] <= 0 && in[i - 1] > 0) ++nFall;
        if (nRise == 2 || nFall == 2) iFrom = i;
      }
      ASSERT_GT(iFrom, 0u);
      EXPECT_GT(std::fabs(out[iFrom / 2] - dHz * 0.001), 0.01) << "early estimates are timed against 0";
      // The allowed relative error is 0.15 * dHz / dRate. At 2300 Hz that is about 3.1 % for 11025
      // samples per second and 4.3 % for 8000.
      for (size_t i = iFrom; i < out.size(); ++i)
        ASSERT_NEAR(out[i], dHz * 0.001, dHz * 0.001 * 0.15 * dHz / dRate)
            << "rate " << dRate << " Hz " << dHz << " i " << i;
    }
  }
}

// The FM detector written out as the plain per-sample rule, one sample at a
// time, to hold the kernel against.
struct CReferenceFM {
  // Counts samples from the start of the run, not of the record, so an interval between crossings
  // may span several records. dRise and dFall are times on this same scale.
  int64_t n = 0;
  double dFreq = 0, p = 0, dRise = 0, dFall = 0;
  double Step(double x, double fs) {
    // p is strictly negative here and x is not, so x - p is positive and the division below can't
    // be by zero. The falling branch mirrors this.
    if (x >= 0 && p < 0) {
      // Linear interpolation between the two samples, counted from n rather than n - 1. The
      // constant offset of one sample cancels in the difference of two crossings and shows only in
      // the first, which is timed against 0.
      double t = static_cast<double>(n) + (-p) / (x - p);
      dFreq = fs / (t - dRise);
      dRise = t;
    } else if (x <= 0 && p > 0) {
      double t = static_cast<double>(n) + (-p) / (x - p);
      dFreq = fs / (t - dFall);
      dFall = t;
    }
    // Applied on every sample, not only at crossings: an estimate of 5000 Hz held from a record at
    // 11025 drops to 4000 with the first sample at 8000.
    if (dFreq > fs * 0.5) dFreq = fs * 0.5;
    p = x;
    ++n;
    return dFreq * 0.001;
  }
};

TEST(FMDetector, MatchesThePlainRuleBitForBit) {
  // Noise with runs of exact zeros and repeated values, cut into records of
  // varying size whose rate changes (a held estimate above the new limit is
  // limited at once).
  uint32_t seed = 1;
  // The seed is fixed, so each run tests the same noise. The shift drops the low bits, which
  // repeat quickly in a generator of this kind; the uint32_t arithmetic wraps by definition.
  auto Rand = [&] { return (seed = seed * 1103515245u + 12345u) >> 8; };
  std::vector<double> in(5000);
  for (auto& x : in) {
    uint32_t r = Rand();
    // About one sample in seven is an exact zero and some of the rest are -0.25. The others lie
    // between -1 and 1 in steps of 0.0001.
    x = r % 7 == 0 ? 0.0 : r % 11 == 0 ? -0.25 : (static_cast<double>(r % 20001) - 10000.0) / 10000.0;
  }
  CFMDetector d;
  CReferenceFM want;
  size_t i = 0;
  for (int nRecord = 0; i < in.size(); ++nRecord) {
    // Record 0 has length 0, so an empty call is covered too; the next are 37, 74 and 111 samples
    // long, and the last is cut to what remains.
    size_t nLen = std::min<size_t>(in.size() - i, static_cast<size_t>(nRecord * 37 % 600));
    double fs = nRecord % 3 == 2 ? 8000.0 : 11025.0;
    std::vector<double> out(nLen);
    d.Run(fs, in.data() + i, out.data(), static_cast<int32_t>(nLen));
    // Exact equality holds only while both sides round alike. A rearranged formula in the kernel,
    // though equal on paper, can fail here.
    for (size_t k = 0; k < nLen; ++k) ASSERT_EQ(out[k], want.Step(in[i + k], fs)) << "sample " << i + k;
    i += nLen;
  }
}

TEST(Detectors, StateRunsOnAcrossCallsOfAnySize) {
  auto in = Sine(1234.5, 11025.0, 997, 0.7);
  // The factor lies between 0.1 and 0.9, so it reshapes the peaks but keeps every sign.
  for (auto& x : in) x *= 0.5 + 0.4 * std::sin(x * 3.0);
  auto wantAM = RunAM(in);
  auto wantFM = RunFM(in);
  // Chunks of 1 force everything a detector remembers through its state; 512 leaves a short last
  // chunk of 485.
  for (int nChunk : {1, 2, 3, 7, 512}) {
    CAMDetector am;
    CFMDetector fm;
    std::vector<double> gotAM(in.size()), gotFM(in.size());
    for (size_t i = 0; i < in.size(); i += static_cast<size_t>(nChunk)) {
      int32_t n = static_cast<int32_t>(std::min(in.size() - i, static_cast<size_t>(nChunk)));
      am.Run(in.data() + i, gotAM.data() + i, n);
      fm.Run(11025.0, in.data() + i, gotFM.data() + i, n);
    }
    EXPECT_EQ(gotAM, wantAM) << "chunk " << nChunk;
    EXPECT_EQ(gotFM, wantFM) << "chunk " << nChunk;
  }
}

// Feeds one record at a time into a module and takes what it puts out.
template <class T>
struct CModuleRun {
  // Declared before the module, so the host is built first and still exists while the module is
  // destroyed.
  CScopedHeadlessHost host;
  T module;
  T* pModule = &module;
  CModuleRun() { host->m_bQuiet = true; }
  CDspRecordRef Feed(const std::vector<double>& v, double dRate = 11025.0) {
    CDspRecordRef r;
    r.NewRecord();
    r->Allocate(static_cast<int32_t>(v.size()), dspDOUBLE);
    r->m_nCount = static_cast<int32_t>(v.size());
    r->m_dSampleRate = dRate;
    std::copy(v.begin(), v.end(), r->Doubles());
    pModule->m_qIn.AddTail(r);
    // EXPECT rather than ASSERT, because ASSERT needs a function returning void. If nothing comes
    // out, the returned reference is empty, so callers check Get() before using it.
    EXPECT_TRUE(pModule->Process(1, 0));
    CDspRecordRef out;
    EXPECT_TRUE(!pModule->m_qOut.IsEmpty());
    if (!pModule->m_qOut.IsEmpty()) pModule->m_qOut.RemoveHead(out);
    return out;
  }
};

TEST(DetectorModules, NamesAndDescriptions) {
  CActionAMDet am;
  CActionFMDet fm;
  EXPECT_STREQ(am.GetName(), "AM Detector");
  EXPECT_STREQ(am.GetTitle(), "AM Detector");
  EXPECT_STREQ(am.GetDescription(),
               "This performs AM detection of a DSP waveform. The output is another DSP waveform.");
  EXPECT_STREQ(fm.GetName(), "FM Detector");
  EXPECT_STREQ(fm.GetTitle(), "FM Detector");
  EXPECT_STREQ(fm.GetDescription(),
               "This performs FM detection of a DSP waveform. The output is another DSP waveform. The conversion "
               "rate is 1.0 per kHz");
}

TEST(DetectorModules, PanelsSayNotConfigurable) {
  CScopedHeadlessHost host;
  CActionAMDet am;
  CActionFMDet fm;
  // Set before the panel is created, since the window text checked below carries the step number.
  am.m_nStep = 2;
  am.CreatePanel();
  fm.CreatePanel();
  ASSERT_EQ(host->m_windows.size(), 2u);
  EXPECT_EQ(host->m_windows[0]->m_nIconID, 112);
  EXPECT_EQ(host->m_windows[1]->m_nIconID, 113);
  EXPECT_EQ(am.GetWindowText(), "Step 2 : AM Detector");
  EXPECT_EQ(am.GetDialogID(), 114);
  EXPECT_EQ(fm.GetDialogID(), 115);
  for (const CDialogTemplate* t : {&kAMDetDialog, &kFMDetDialog}) {
    EXPECT_EQ(t->cx, 133);
    EXPECT_EQ(t->cy, 16);
    ASSERT_EQ(t->controls.size(), 1u);
    EXPECT_EQ(t->controls[0].eKind, EControlKind::CText);
    EXPECT_EQ(t->controls[0].strText, "Not configurable");
  }
  EXPECT_EQ(host->m_windows[0]->m_nActivations, 1);
}

TEST(DetectorModules, StartRequiresAnInputAndResetsTheState) {
  CScopedHeadlessHost host;
  host->m_bQuiet = true;
  CActionFMDet fm;
  CActionAMDet am;
  EXPECT_FALSE(fm.Start(1, false));
  EXPECT_FALSE(am.Start(1, false));
  ASSERT_EQ(host->m_messages.size(), 2u);
  EXPECT_EQ(host->m_messages[0], "This module requires an input.");
  EXPECT_EQ(host->m_messageTypes[0], MB_OK | MB_ICONWARNING);
  // Puts values into the state that a reset must remove; otherwise a Start that resets nothing
  // would pass too.
  fm.m_detector.m_dFrequency = 5.0;
  fm.m_detector.m_nIndex = 99;
  am.m_detector.m_dHeldPeak = 0.5;
  am.m_detector.m_bRising = 0;
  EXPECT_TRUE(fm.Start(2, true));
  EXPECT_TRUE(am.Start(2, true));
  EXPECT_EQ(fm.m_detector.m_dFrequency, 0.0);
  EXPECT_EQ(fm.m_detector.m_nIndex, 0);
  EXPECT_EQ(am.m_detector.m_dHeldPeak, 0.0);
  EXPECT_EQ(am.m_detector.m_bRising, 1);
  // Still the two refusals from above: a successful start reports nothing.
  EXPECT_EQ(host->m_messages.size(), 2u);
}

TEST(DetectorModules, OutputRatesAndCounts) {
  auto in = Sine(1000.0, 8000.0, 300, 0.2);
  CModuleRun<CActionFMDet> fm;
  ASSERT_TRUE(fm.pModule->Start(2, true));
  CDspRecordRef out = fm.Feed(in, 8000.0);
  ASSERT_TRUE(out.Get());
  EXPECT_EQ(out->m_dSampleRate, 8000.0);
  EXPECT_EQ(out->m_nCount, 300);
  EXPECT_EQ(out->m_nType, dspDOUBLE);
  // Had the module used 11025 for this record, the 1 kHz tone would read about 1.38.
  EXPECT_NEAR(out->Doubles()[299], 1.0, 0.01);  // computed with 8000, not 11025
  auto want = RunFM(in, 8000.0);
  EXPECT_EQ(std::vector<double>(out->Doubles(), out->Doubles() + 300), want);

  CModuleRun<CActionAMDet> am;
  ASSERT_TRUE(am.pModule->Start(2, true));
  out = am.Feed(in, 8000.0);
  ASSERT_TRUE(out.Get());
  // Unlike the FM module, this one does not carry the input's rate over: 8000 goes in and 11025
  // comes out, while the values need no rate at all.
  EXPECT_EQ(out->m_dSampleRate, 11025.0);
  EXPECT_EQ(out->m_nCount, 300);
  EXPECT_EQ(std::vector<double>(out->Doubles(), out->Doubles() + 300), RunAM(in));
}

TEST(DetectorModules, NoRecordIsNoWork) {
  CActionFMDet fm;
  EXPECT_TRUE(fm.Process(1, 0));
  EXPECT_TRUE(fm.m_qOut.IsEmpty());
}

// A pass-through source that sends one picture line.
class CLineSource : public CAction {
 public:
  bool Process(int32_t, int32_t) override {
    // One record for the whole run, so the test can expect exactly one message.
    if (m_bSent) return true;
    m_bSent = true;
    CDspRecordRef r;
    r.NewRecord();
    r->Allocate(4, dspRGBQUAD);
    r->m_nCount = 4;
    PutOutput(r);
    return true;
  }
  bool m_bSent = false;
};

template <class T>
void ExpectPictureLineStopsTheRun(const char* pszText) {
  CScopedHeadlessHost host;
  host->m_bQuiet = true;
  CActionList list;
  list.AddTail(new CLineSource);
  T* p = new T;
  list.AddTail(p);
  list.AddTail(new CActionEnd);
  CRunState run(&list);
  ASSERT_TRUE(run.Run());
  // The first idle step brings the line to the detector, whose refusal only requests the stop; the
  // run ends in the step after it.
  run.IdleStep();
  EXPECT_TRUE(run.IsStopRequested());
  EXPECT_EQ(run.m_nRecordsAtEnd, 0);  // the line was not passed on
  run.IdleStep();
  EXPECT_FALSE(run.IsRunning());
  ASSERT_EQ(host->m_messages.size(), 1u);
  EXPECT_EQ(host->m_messages[0], pszText);
}

TEST(DetectorModules, PictureLinesStopTheRun) {
  ExpectPictureLineStopsTheRun<CActionAMDet>("The AM Detector requires a DSP DOUBLE data.");
  ExpectPictureLineStopsTheRun<CActionFMDet>("The FM Detector requires a DSP DOUBLE data.");
}

}  // namespace
