// The FIR filter module: design from the panel, repair and clamps, the
// coefficient table, the record paths and the settings block.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

#include "framework/Archive.h"
#include "framework/HeadlessHost.h"
#include "modules/dsp/ActionFIR.h"
#include "modules/dsp/FirDialog.h"

namespace {

// Keeps the hints in order. In these tests each new design reports one hint of 1, so the list
// tells how many designs took place.
class CHintCounter : public CActionObserver {
 public:
  void OnActionChange(int32_t nHint) override { m_hints.push_back(nHint); }
  std::vector<int32_t> m_hints;
};

// For a type other than dspDOUBLE only the length of v counts: the samples are not written, as
// such a record does not hold doubles.
CDspRecordRef MakeRecord(const std::vector<double>& v, double dRate = 11025.0, int32_t nType = dspDOUBLE) {
  CDspRecordRef ref;
  ref.NewRecord();
  ref->Allocate(static_cast<int32_t>(v.size()), nType);
  ref->m_dSampleRate = dRate;
  ref->m_nCount = static_cast<int32_t>(v.size());
  if (nType == dspDOUBLE)
    for (size_t i = 0; i < v.size(); ++i) ref->Doubles()[i] = v[i];
  return ref;
}

// Copies the m_nCount valid samples, so the result stays usable after the record is gone.
std::vector<double> Samples(const CDspRecordRef& ref) {
  return std::vector<double>(ref->Doubles(), ref->Doubles() + ref->m_nCount);
}

class FirModule : public ::testing::Test {
 protected:
  FirModule() {
    host->m_bQuiet = true;
    // Attached before the panel is created, so that a design made while showing it would be
    // recorded.
    fir.SetObserver(&hints);
    fir.CreatePanel();
  }
  CDialogModel& Panel() { return *fir.GetPanel(); }
  // Types the edges and presses Set.
  void SetEdges(const std::string& s0, const std::string& s1) {
    // Both edits are made before the single click, so the edges are taken over and checked as a
    // pair.
    Panel().UserEditText(IDC_FIR_EDGE0, s0);
    Panel().UserEditText(IDC_FIR_EDGE1, s1);
    Panel().UserClick(IDC_FIR_SET);
  }
  // Runs one record through Process and returns what came out.
  CDspRecordRef Run(const CDspRecordRef& in) {
    fir.m_qIn.AddTail(in);
    EXPECT_TRUE(fir.Process(0, 0));
    CDspRecordRef out;
    // Expects exactly one record out for one in. A record left over from an earlier step would
    // fail here rather than be mistaken for this result.
    EXPECT_EQ(fir.m_qOut.GetCount(), 1);
    if (!fir.m_qOut.IsEmpty()) fir.m_qOut.RemoveHead(out);
    return out;
  }

  // The order of these members matters: fir is destroyed first, while the observer it points to
  // and the host still exist.
  CScopedHeadlessHost host;
  CHintCounter hints;
  CActionFIR fir;
};

TEST_F(FirModule, TextsDefaultsAndFirstRefresh) {
  EXPECT_STREQ(fir.GetName(), "FIR Filter");
  EXPECT_STREQ(fir.GetTitle(), "FIR Filter");
  EXPECT_STREQ(fir.GetDescription(), "This module is a Finite Impulse Response (FIR) Filter.");
  EXPECT_EQ(fir.m_nType, 172);
  EXPECT_EQ(fir.m_nLength, 32);
  EXPECT_EQ(fir.m_dEdge0, 300.0);
  EXPECT_EQ(fir.m_dEdge1, 3400.0);
  // The table stays zero until the first design, which neither construction nor the panel
  // triggers.
  for (int i = 0; i < CFirFilter::kMaxTaps; ++i) EXPECT_EQ(fir.GetCoefficient(i), 0.0);

  ASSERT_EQ(host->m_windows.size(), 1u);
  EXPECT_EQ(host->m_windows[0]->m_nIconID, 119);
  EXPECT_EQ(fir.GetDialogID(), 120);
  EXPECT_EQ(host->m_windows[0]->GetCaption(), "Step 0 : FIR Filter");
  EXPECT_EQ(host->m_windows[0]->m_nActivations, 1);
  // One decimal, padded to six characters: 300 gets a leading space and 3400 fills the width.
  EXPECT_EQ(Panel().GetText(IDC_FIR_EDGE0), " 300.0");
  EXPECT_EQ(Panel().GetText(IDC_FIR_EDGE1), "3400.0");
  EXPECT_FALSE(Panel().IsEnabled(IDC_FIR_SET));
  EXPECT_FALSE(Panel().IsEnabled(IDC_FIR_CE));
  // The stored type is the control ID of its radio button, so 172 checks button 172 and no other.
  for (int id = 171; id <= 175; ++id) EXPECT_EQ(Panel().GetCheck(id), id == 172 ? BST_CHECKED : BST_UNCHECKED);
  for (int id = 190; id <= 192; ++id) EXPECT_EQ(Panel().GetCheck(id), id == 191 ? BST_CHECKED : BST_UNCHECKED);
  EXPECT_TRUE(hints.m_hints.empty());  // showing the panel designs nothing
}

TEST_F(FirModule, LowPassAtAQuarterOfTheRateGivesTheTable) {
  Panel().UserClick(IDC_FIR_N8);
  // Typed without pressing Set; the click on the type below takes the edge over as part of its own
  // design, so it adds no hint of its own.
  Panel().UserEditText(IDC_FIR_EDGE0, "2756.25");
  Panel().UserClick(IDC_FIR_LOWPASS);
  EXPECT_EQ(fir.m_nType, 174);
  EXPECT_EQ(fir.m_nLength, 8);
  // An edge at a quarter of the rate makes w0 = pi / 2. For i = 3, t = 3 - 3.5 = -0.5, and sin(pi
  // / 4) / (pi / 2) = 0.7071 / 1.5708 = 0.4502.
  const double want[8] = {-0.0643, -0.0900, 0.1501, 0.4502, 0.4502, 0.1501, -0.0900, -0.0643};
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(fir.GetCoefficient(i), want[i], 0.00005) << "i = " << i;
  // The two halves must be equal to the last bit, not just close.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(fir.GetCoefficient(i), fir.GetCoefficient(7 - i)) << "i = " << i;
  for (int i = 8; i < CFirFilter::kMaxTaps; ++i) EXPECT_EQ(fir.GetCoefficient(i), 0.0) << "i = " << i;
  // The exact formula with the design's own constants.
  const double w0 = 2756.25 * 9.070294784580499e-05 * 6.28318530718;
  // Exact equality needs the same truncated constants and the same order of multiplication as the
  // design; 9.07e-05 is 1 / 11025.
  EXPECT_EQ(fir.GetCoefficient(0), std::sin(w0 * -3.5) / (3.14159265359 * -3.5));
  EXPECT_EQ(hints.m_hints, (std::vector<int32_t>{1, 1}));  // length, then type
}

TEST_F(FirModule, CoefficientFormulasOfEachType) {
  struct Case {
    int nType;
    // w1 matters only to the two band types; the others leave that parameter unnamed.
    double (*v)(double t, double w0, double w1);
  };
  static const Case cases[] = {
      {IDC_FIR_LOWPASS, [](double t, double w0, double) { return std::sin(w0 * t) / (3.14159265359 * t); }},
      {IDC_FIR_HIGHPASS, [](double t, double w0,
                            double) { return (std::sin(3.14159265359 * t) - std::sin(w0 * t)) / (3.14159265359 * t); }},
      {IDC_FIR_BANDPASS,
       [](double t, double w0, double w1) { return (std::sin(w1 * t) - std::sin(w0 * t)) / (3.14159265359 * t); }},
      {IDC_FIR_BANDSTOP,
       [](double t, double w0, double w1) {
         // Band stop is the full band minus the band pass: the sin(pi * t) term less sin(w1 * t) -
         // sin(w0 * t).
         return (std::sin(3.14159265359 * t) + std::sin(w0 * t) - std::sin(w1 * t)) / (3.14159265359 * t);
       }},
  };
  for (const Case& c : cases) {
    Panel().UserClick(IDC_FIR_N32);
    Panel().UserEditText(IDC_FIR_EDGE0, "500");
    Panel().UserEditText(IDC_FIR_EDGE1, "2000");
    // This click makes the design under test, from the length and edges entered just above.
    Panel().UserClick(c.nType);
    const double w0 = 500.0 * 9.070294784580499e-05 * 6.28318530718;
    const double w1 = 2000.0 * 9.070294784580499e-05 * 6.28318530718;
    for (int i = 0; i < 16; ++i) {
      // The centre of 32 taps lies at 15.5, between two taps, so t is never 0 and the formulas
      // never divide by zero.
      const double t = i - 15.5;
      EXPECT_EQ(fir.GetCoefficient(i), c.v(t, w0, w1)) << "type " << c.nType << " i = " << i;
      // The formulas are even in t, so the mirrored tap at 31 - i has the same value.
      EXPECT_EQ(fir.GetCoefficient(31 - i), c.v(t, w0, w1)) << "type " << c.nType << " i = " << i;
    }
  }
}

TEST_F(FirModule, BandEdgeRepairAndClamps) {
  struct Case {
    int nType;
    const char* s0;
    const char* s1;
    bool bMessage;
    double d0, d1;
    const char* shown0;
    const char* shown1;
  };
  // A band type whose edge 1 is not above edge 0 gets edge 0 + 100; then both edges are limited to
  // 0.001 to 5457.375, which is 0.495 of 11025. So 5457.375 with 5000 becomes 5557.375 and is cut
  // back to 5457.375, leaving equal edges. The one-edge types skip the repair, and text that is
  // not a number counts as 0.
  const Case cases[] = {
      {IDC_FIR_BANDPASS, "1000", "500", true, 1000.0, 1100.0, "1000.0", "1100.0"},
      {IDC_FIR_BANDSTOP, "700", "700", true, 700.0, 800.0, " 700.0", " 800.0"},
      {IDC_FIR_LOWPASS, "6000", "500", false, 5457.375, 500.0, "5457.4", " 500.0"},
      {IDC_FIR_LOWPASS, "abc", "1e9", false, 0.001, 5457.375, "   0.0", "5457.4"},
      {IDC_FIR_HIGHPASS, "  -20", "", false, 0.001, 0.001, "   0.0", "   0.0"},
      // The clamps come after the repair and can undo it.
      {IDC_FIR_BANDPASS, "5457.375", "5000", true, 5457.375, 5457.375, "5457.4", "5457.4"},
      {IDC_FIR_BANDPASS, "300", "3400", false, 300.0, 3400.0, " 300.0", "3400.0"},
  };
  for (const Case& c : cases) {
    // Set directly rather than by a click, since a click would design with the previous case's
    // edges and could add a message.
    fir.m_nType = c.nType;
    host->ClearMessages();
    SetEdges(c.s0, c.s1);
    if (c.bMessage) {
      ASSERT_EQ(host->m_messages.size(), 1u) << c.s0 << " " << c.s1;
      EXPECT_EQ(host->m_messages[0], "For a bandpass or bandstop filter, band edge 1 must be greater than band edge 0");
      // The low four bits of a message box type select the buttons; the mask leaves the icon out
      // of the comparison.
      EXPECT_EQ(host->m_messageTypes[0] & 0x0F, MB_OK);
    } else {
      EXPECT_TRUE(host->m_messages.empty()) << c.s0 << " " << c.s1;
    }
    EXPECT_EQ(fir.m_dEdge0, c.d0) << c.s0 << " " << c.s1;
    EXPECT_EQ(fir.m_dEdge1, c.d1) << c.s0 << " " << c.s1;
    // The text is rounded while the member keeps the full value: 5457.375 shows as 5457.4, and
    // 0.001 as 0.0.
    EXPECT_EQ(Panel().GetText(IDC_FIR_EDGE0), c.shown0) << c.s0 << " " << c.s1;
    EXPECT_EQ(Panel().GetText(IDC_FIR_EDGE1), c.shown1) << c.s0 << " " << c.s1;
    EXPECT_FALSE(Panel().IsEnabled(IDC_FIR_SET));
    EXPECT_FALSE(Panel().IsEnabled(IDC_FIR_CE));
  }
}

TEST_F(FirModule, EditsEnableSetAndCEWhichDiscardsThem) {
  Panel().UserEditText(IDC_FIR_EDGE1, "2500");
  EXPECT_TRUE(Panel().IsEnabled(IDC_FIR_SET));
  EXPECT_TRUE(Panel().IsEnabled(IDC_FIR_CE));
  // Puts the stored edges back into the fields and makes no design, so the hint list stays empty.
  Panel().UserClick(IDC_FIR_CE);
  EXPECT_EQ(Panel().GetText(IDC_FIR_EDGE1), "3400.0");
  EXPECT_FALSE(Panel().IsEnabled(IDC_FIR_SET));
  EXPECT_TRUE(hints.m_hints.empty());
  // Unconfirmed edits are taken over by the next start.
  Panel().UserEditText(IDC_FIR_EDGE1, "2500");
  // Typing alone leaves the member as it was; the start below reads the field and makes exactly
  // one design.
  EXPECT_EQ(fir.m_dEdge1, 3400.0);
  EXPECT_TRUE(fir.Start(2, true));
  EXPECT_EQ(fir.m_dEdge1, 2500.0);
  EXPECT_EQ(fir.m_nStep, 2);
  EXPECT_EQ(hints.m_hints, std::vector<int32_t>{1});
}

TEST_F(FirModule, StartWithoutInputIsRefused) {
  EXPECT_FALSE(fir.Start(1, false));
  ASSERT_EQ(host->m_messages.size(), 1u);
  EXPECT_EQ(host->m_messages[0], "This module requires an input.");
  // The step number is stored even when the start is refused.
  EXPECT_EQ(fir.m_nStep, 1);
}

TEST_F(FirModule, WrongRecordTypeStopsTheRun) {
  ASSERT_TRUE(fir.Start(2, true));
  fir.m_qIn.AddTail(MakeRecord({0, 0, 0}, 11025.0, dspRGBQUAD));
  EXPECT_FALSE(fir.Process(0, 0));
  ASSERT_EQ(host->m_messages.size(), 1u);
  EXPECT_EQ(host->m_messages[0], "The FIR Filter requires a DSP DOUBLE data.");
  EXPECT_EQ(fir.m_qOut.GetCount(), 0);
  // The refused record is taken off the queue, so the next call finds nothing and succeeds.
  EXPECT_EQ(fir.m_qIn.GetCount(), 0);
  EXPECT_TRUE(fir.Process(0, 0));  // nothing queued
}

TEST_F(FirModule, AllPassHandsOnTheVeryRecordWithoutADesign) {
  ASSERT_TRUE(fir.Start(2, true));
  // Read after Start, which makes a design; before that the table would be all zeros and the
  // comparison below would prove little.
  const double b0 = fir.GetCoefficient(0);
  hints.m_hints.clear();
  Panel().UserClick(IDC_FIR_ALLPASS);
  EXPECT_EQ(fir.m_nType, 175);
  EXPECT_TRUE(hints.m_hints.empty());
  EXPECT_EQ(fir.GetCoefficient(0), b0);  // the last design stays
  CDspRecordRef in = MakeRecord({0.5, -0.25, 1.0}, 8000.0);
  CDspRecordRef out = Run(in);
  // Compares the pointers: the same record goes on, not a copy, and so it keeps its rate of 8000.
  EXPECT_EQ(out.Get(), in.Get());
  EXPECT_EQ(out->m_dSampleRate, 8000.0);
  EXPECT_EQ(fir.Filter().m_dDelay[0], 0.0);  // the delay line is not touched
  // Another type designs anew and makes new records at the default rate.
  Panel().UserClick(IDC_FIR_LOWPASS);
  out = Run(in);
  EXPECT_NE(out.Get(), in.Get());
  EXPECT_EQ(out->m_dSampleRate, 11025.0);
  EXPECT_EQ(out->m_nCount, 3);
  EXPECT_EQ(out->m_nSize, 3);
}

TEST_F(FirModule, OneSampleAfterADesignIsTheFirstCoefficientTimesTheSample) {
  for (int id : {IDC_FIR_N8, IDC_FIR_N32, IDC_FIR_N128}) {
    Run(MakeRecord({0.3, 0.7, -0.2}));  // something in the delay line
    // Choosing a length designs anew even when it is already selected, as 32 is by default, and
    // clears the delay line.
    Panel().UserClick(id);
    CDspRecordRef out = Run(MakeRecord({0.8125}));
    ASSERT_EQ(out->m_nCount, 1);
    // With the older samples gone, only the newest one contributes, so the sum is the single
    // product b0 * 0.8125. Anything left of the three samples above would show here.
    EXPECT_EQ(out->Doubles()[0], fir.GetCoefficient(0) * 0.8125) << "id " << id;
    // Guards against a first coefficient of 0, with which the check above would hold for any
    // design that was never made.
    EXPECT_NE(out->Doubles()[0], 0.0);
  }
}

TEST_F(FirModule, TwoRecordsGiveWhatOneRecordHoldingBothGives) {
  // The first record is longer than the longest filter of 128 taps, so at the seam the delay line
  // holds samples of that record only.
  std::vector<double> a(300), b(212);
  for (size_t i = 0; i < a.size(); ++i) a[i] = std::sin(0.37 * static_cast<double>(i)) * 0.9;
  for (size_t i = 0; i < b.size(); ++i) b[i] = std::cos(0.11 * static_cast<double>(i)) * 0.4 - 0.1;
  std::vector<double> both = a;
  both.insert(both.end(), b.begin(), b.end());
  for (int id : {IDC_FIR_N8, IDC_FIR_N32, IDC_FIR_N128}) {
    Panel().UserClick(id);
    std::vector<double> split = Samples(Run(MakeRecord(a)));
    const std::vector<double> second = Samples(Run(MakeRecord(b)));
    split.insert(split.end(), second.begin(), second.end());
    Panel().UserClick(id);  // designs anew: silence in the delay line
    const std::vector<double> whole = Samples(Run(MakeRecord(both)));
    ASSERT_EQ(split.size(), whole.size());
    // Comparing bit patterns is stricter than ==, which treats 0.0 and -0.0 as equal.
    for (size_t i = 0; i < whole.size(); ++i)
      ASSERT_EQ(std::bit_cast<uint64_t>(split[i]), std::bit_cast<uint64_t>(whole[i])) << "id " << id << " i = " << i;
  }
}

TEST_F(FirModule, EmptyRecordGivesAnEmptyRecord) {
  ASSERT_TRUE(fir.Start(2, true));
  // No samples still gives one record out, which Run checks, rather than none.
  CDspRecordRef out = Run(MakeRecord({}));
  EXPECT_EQ(out->m_nCount, 0);
}

// Steady-state amplitude of a sine through the filter, as out / in.
double Gain(CActionFIR& fir, double dHz) {
  // Needs a design in place, which the callers get from Start. The result is the ratio of the root
  // sums of squares over the same samples.
  std::vector<double> v(4096);
  for (size_t i = 0; i < v.size(); ++i)
    v[i] = std::sin(2.0 * 3.141592653589793 * dHz * static_cast<double>(i) / 11025.0);
  CDspRecordRef in = MakeRecord(v);
  fir.m_qIn.AddTail(in);
  fir.Process(0, 0);
  CDspRecordRef out;
  fir.m_qOut.RemoveHead(out);
  double sIn = 0.0, sOut = 0.0;
  // Leaves out the first 1024 samples, well beyond the 128 taps of the longest filter, so the
  // start from silence does not count.
  for (size_t i = 1024; i < v.size(); ++i) {
    sIn += v[i] * v[i];
    sOut += out->Doubles()[i] * out->Doubles()[i];
  }
  return std::sqrt(sOut / sIn);
}

TEST_F(FirModule, DefaultBandPassPassesOneKilohertzAndAttenuatesFive) {
  ASSERT_TRUE(fir.Start(2, true));
  const double g1 = Gain(fir, 1000.0);
  // Starting again clears the delay line, so the 1 kHz tone does not run into the second
  // measurement.
  ASSERT_TRUE(fir.Start(2, true));
  const double g5 = Gain(fir, 5000.0);
  // Amplitude ratios take the factor 20, so the limit of -30 dB below means a gain of about 0.032.
  const double db1 = 20.0 * std::log10(g1), db5 = 20.0 * std::log10(g5);
  std::printf("default band pass: 1 kHz %+.2f dB, 5 kHz %+.2f dB\n", db1, db5);
  EXPECT_NEAR(db1, 0.0, 1.0);
  EXPECT_LT(db5, -30.0);  // measured: -33.4 dB (1 kHz: -0.06 dB)
}

TEST_F(FirModule, SettingsBlockRoundTrip) {
  fir.m_nType = IDC_FIR_LOWPASS;
  fir.m_nLength = 128;
  fir.m_dEdge0 = 1234.5;
  fir.m_dEdge1 = 4321.25;
  fir.m_rcPanel = CRect(1, 2, 3, 4);
  CArchive out;
  fir.Serialize(out);
  CArchive ref;
  // Fixes the layout of the block: panel rectangle, type, length, edge 0, edge 1, with 32-bit
  // integers. The comparison is byte for byte, so a change of order or width fails here before it
  // makes stored documents unreadable.
  ref << CRect(1, 2, 3, 4) << int32_t{174} << int32_t{128} << 1234.5 << 4321.25;
  EXPECT_EQ(out.Buffer(), ref.Buffer());

  CActionFIR back;
  CArchive in(out.Buffer());
  back.Serialize(in);
  EXPECT_FALSE(in.Failed());
  EXPECT_EQ(back.m_nType, 174);
  EXPECT_EQ(back.m_nLength, 128);
  EXPECT_EQ(back.m_dEdge0, 1234.5);
  EXPECT_EQ(back.m_dEdge1, 4321.25);
  EXPECT_EQ(back.m_rcPanel, CRect(1, 2, 3, 4));
  for (int i = 0; i < CFirFilter::kMaxTaps; ++i) EXPECT_EQ(back.GetCoefficient(i), 0.0);  // designed at start
}

// Values a document may hold that the panel cannot set: the edges are kept,
// an unknown length becomes 32, an unknown type passes records on.
TEST_F(FirModule, UncheckedValuesFromADocument) {
  struct Case {
    int32_t nType, nLength;
    double d0, d1;
    int32_t nWantLength;
  };
  const Case cases[] = {{171, 200, -5.0, 99999.0, 32},
                        {172, 16, 300.0, 3400.0, 32},
                        {170, 8, 100.0, 200.0, 8},
                        {176, -1, 100.0, 200.0, 32},
                        {174, 128, 300.0, 0.0, 128}};
  for (const Case& c : cases) {
    CArchive a;
    // Writes the block by hand in the layout the round trip fixes, since the panel could not
    // produce these values.
    a << CRect(0, 0, 10, 10) << c.nType << c.nLength << c.d0 << c.d1;
    CActionFIR f;
    CArchive in(a.Buffer());
    f.Serialize(in);
    EXPECT_EQ(f.m_nType, c.nType);
    // Lengths 200, 16 and -1 become 32, while 8 and 128 stay. The type and the edges come through
    // loading unchanged, even -5 and 99999.
    EXPECT_EQ(f.m_nLength, c.nWantLength) << c.nLength;
    EXPECT_EQ(f.m_dEdge0, c.d0);
    EXPECT_EQ(f.m_dEdge1, c.d1);
    f.CreatePanel();
    // An unknown type such as 170 or 176 matches no button, so all five stay unchecked.
    for (int id = 171; id <= 175; ++id)
      EXPECT_EQ(f.GetPanel()->GetCheck(id), id == c.nType ? BST_CHECKED : BST_UNCHECKED);
    ASSERT_TRUE(f.Start(2, true));
    CDspRecordRef rec = MakeRecord(std::vector<double>(300, 0.5));
    f.m_qIn.AddTail(rec);
    ASSERT_TRUE(f.Process(0, 0));
    CDspRecordRef out;
    f.m_qOut.RemoveHead(out);
    // Outside 171 to 175 the very record comes out again. The cases within the range are all
    // filtering types, so they must give a new one.
    if (c.nType < 171 || c.nType > 175)
      EXPECT_EQ(out.Get(), rec.Get()) << c.nType;
    else
      EXPECT_NE(out.Get(), rec.Get()) << c.nType;
  }
}

TEST_F(FirModule, ADesignDuringARunRestartsFromSilence) {
  ASSERT_TRUE(fir.Start(2, true));
  Run(MakeRecord(std::vector<double>(100, 0.75)));
  // Shows that the delay line really holds something before the click; otherwise the zeros below
  // would prove nothing.
  EXPECT_NE(fir.Filter().m_dDelay[0], 0.0);
  Panel().UserClick(IDC_FIR_N128);
  EXPECT_EQ(fir.m_nLength, 128);
  // Checks the whole line and not only the part the previous 32 taps used, because the new length
  // of 128 reads further back.
  for (int k = 0; k < CFirFilter::kMaxTaps; ++k) EXPECT_EQ(fir.Filter().m_dDelay[k], 0.0);
  EXPECT_EQ(Panel().GetCheck(IDC_FIR_N128), BST_CHECKED);
  EXPECT_EQ(Panel().GetCheck(IDC_FIR_N32), BST_UNCHECKED);
}

// Without a panel (a document run headless) the stored edges are designed
// as the panel would show them, so both runs filter alike.
TEST(FirModuleNoPanel, DesignMatchesTheDesignWithAPanel) {
  CScopedHeadlessHost host;
  host->m_bQuiet = true;
  // The type stays at the default band pass, so the edges also go through the repair: 1000 with
  // 900 becomes 1000 with 1100. The panel shows one decimal, so 2756.25 is a value that its text
  // can't hold exactly.
  const double cases[][2] = {{500.0, 2000.0}, {2756.25, 3000.0}, {NAN, 1000.0}, {300.0, INFINITY}, {1000.0, 900.0}};
  for (const auto& c : cases) {
    CActionFIR withPanel, headless;
    for (CActionFIR* p : {&withPanel, &headless}) {
      p->m_dEdge0 = c[0];
      p->m_dEdge1 = c[1];
    }
    // Created after the edges are set, so its fields show them and Start reads them back from the
    // text.
    withPanel.CreatePanel();
    ASSERT_TRUE(withPanel.Start(2, true));
    ASSERT_TRUE(headless.Start(2, true));
    EXPECT_FALSE(headless.HasWindow());
    // NaN never equals NaN, so this passes for the NAN case only if both modules replaced it with
    // the same ordinary number.
    EXPECT_EQ(headless.m_dEdge0, withPanel.m_dEdge0) << c[0];
    EXPECT_EQ(headless.m_dEdge1, withPanel.m_dEdge1) << c[1];
    for (int i = 0; i < CFirFilter::kMaxTaps; ++i)
      ASSERT_EQ(headless.GetCoefficient(i), withPanel.GetCoefficient(i)) << c[0] << " " << c[1] << " i = " << i;
  }
  EXPECT_EQ(host->m_messages.size(), 4u);  // the repairs of the last two, once for each
}

}  // namespace
