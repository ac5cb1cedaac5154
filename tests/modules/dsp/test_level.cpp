// The four level controls: knob laws both ways, titles, the record paths,
// the AC couple's running mean, the squelch's comparison and LED, messages
// and settings blocks. The knob is turned through its own entry points.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "framework/AppPalette.h"
#include "controls/LedCtl.h"
#include "controls/RegisterControls.h"
#include "controls/RotaryCtl.h"
#include "modules/dsp/ActionACCouple.h"
#include "modules/dsp/ActionDCOffset.h"
#include "modules/dsp/ActionGain.h"
#include "modules/dsp/ActionSquelch.h"
#include "modules/dsp/LevelPanels.h"
#include "framework/Archive.h"
#include "framework/HeadlessHost.h"

namespace {

// The tests build a module under a headless host, act on it by turning its knob, queueing a record
// or loading an archive, then read back its fields, output queue, panel controls, observer hints
// and messages. The panel has to exist before a knob or LED can be looked up, so those tests call
// CreatePanel first. The two colours here are what the squelch LED must show for a passed record
// and for everything else.
constexpr COLORREF kGreen = PALETTERGB(0, 255, 0);
constexpr COLORREF kGrey = PALETTERGB(76, 76, 76);

// Keeps the hints in order of arrival, so one comparison with a vector checks both how many came
// and their values.
class CHintCounter : public CActionObserver {
 public:
  void OnActionChange(int32_t nHint) override { m_hints.push_back(nHint); }
  std::vector<int32_t> m_hints;
};

// Samples are copied only into records of doubles. For the picture types the count is set but the
// contents stay unwritten, which is enough for tests that expect a refusal by type. Tests pass a
// rate other than 11025 to tell a forwarded record from a newly made one.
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

// Processes one queued record; the output record or null when none came out.
CDspRecordRef RunOne(CAction& a, const CDspRecordRef& in) {
  a.m_qIn.AddTail(in);
  // A refused record makes Process return false, so tests of wrong types queue the record and call
  // Process themselves.
  EXPECT_TRUE(a.Process(0, 0));
  CDspRecordRef out;
  if (!a.m_qOut.IsEmpty()) a.m_qOut.RemoveHead(out);
  // One record in may give at most one record out; a leftover would also spoil the next call on
  // the same module.
  EXPECT_TRUE(a.m_qOut.IsEmpty());
  return out;
}

// Null when the panel has no knob, as with the AC couple.
CRotaryCtl* Knob(CAction& a) { return FindKnob(a.GetPanel()); }

// What the knob does when the user lets go of it at nPos.
void TurnKnob(CRotaryCtl* pKnob, int nPos) {
  // The position is set before the notification goes to the parent, so the handler finds the same
  // number in the knob as in its argument.
  pKnob->SetPos(nPos);
  pKnob->GetParentClient()->OnHScroll(SB_THUMBPOSITION, nPos, pKnob->GetCtrlID());
}

class LevelTest : public ::testing::Test {
 protected:
  // The host member is constructed before this body runs, so it can be used here. Registration is
  // repeated for each test in the process and must stand that.
  LevelTest() {
    RegisterControlClasses();
    host->m_bQuiet = true;
  }
  CScopedHeadlessHost host;
};

TEST_F(LevelTest, Texts) {
  struct Case {
    std::function<CAction*()> make;
    const char *name, *title, *description;
  };
  // No panel is made here, so the titles come from the modules' starting values: a gain of 1 in a
  // field six wide, an offset of 0 with its sign.
  const Case cases[] = {
      {[] { return new CActionGain; }, "Gain Control", "Gain -   1.00",
       "This multiplies DSP records by a fixed value. The value is adjustable from 0.01 to 100 on a log scale (-20dB "
       "to +20dB)"},
      {[] { return new CActionDCOffset; }, "DC offset control", "DC Offset - +0.0",
       "This control adds a fixed offset to DSP records. The range is from -10.0 to +10.0"},
      {[] { return new CActionACCouple; }, "AC Couple", "AC Couple", "This module removes the DC level from a signal."},
      {[] { return new CActionSquelch; }, "Squelch control", "Squelch Control",
       "This control passes DSP records only if their peak value exceeds the squelch level."},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CAction> a(c.make());
    EXPECT_STREQ(a->GetName(), c.name);
    EXPECT_STREQ(a->GetTitle(), c.title);
    EXPECT_STREQ(a->GetDescription(), c.description);
  }
}

TEST_F(LevelTest, PanelsOpenWithTheirDialogIconAndCaption) {
  struct Case {
    std::function<CAction*()> make;
    int nDialog, nIcon, nRangeMax;  // nRangeMax -1: no knob
  };
  const Case cases[] = {{[] { return new CActionGain; }, 125, 124, 400},
                        {[] { return new CActionDCOffset; }, 124, 123, 200},
                        {[] { return new CActionACCouple; }, 126, 125, -1},
                        {[] { return new CActionSquelch; }, 123, 122, 100}};
  for (const Case& c : cases) {
    std::unique_ptr<CAction> a(c.make());
    // Set before CreatePanel, because the caption checked below carries the step number.
    a->m_nStep = 3;
    a->CreatePanel();
    ASSERT_TRUE(a->HasWindow()) << c.nDialog;
    auto* w = static_cast<CHeadlessPanelWindow*>(a->GetPanelWindow());
    EXPECT_EQ(a->GetDialogID(), c.nDialog);
    EXPECT_EQ(w->m_nIconID, c.nIcon);
    EXPECT_EQ(w->GetCaption(), std::string("Step 3 : ") + a->GetName());
    EXPECT_EQ(w->m_nActivations, 1);
    if (c.nRangeMax < 0) {
      // Without a knob the range checks below would dereference null, hence the continue. The
      // read-out starts empty and is filled only once a record has been processed.
      EXPECT_EQ(Knob(*a), nullptr);
      EXPECT_EQ(a->GetPanel()->GetText(IDC_LEVEL_READOUT), "");
      continue;
    }
    ASSERT_NE(Knob(*a), nullptr) << c.nDialog;
    EXPECT_EQ(Knob(*a)->GetRangeMin(), 0);
    EXPECT_EQ(Knob(*a)->GetRangeMax(), c.nRangeMax);
  }
}

// Position to value through the knob, and the title that shows it.
TEST_F(LevelTest, GainKnobLawAndTitle) {
  struct Case {
    int nPos;
    double dGain;
    const char* title;
  };
  // The law is 10 to the power (position - 200) / 100, two decades either side of the middle.
  // Position 300 gives 10 to the 1st, and 201 gives 10 to the 0.01 = 1.023, shown as 1.02. The
  // comparison is exact, so a rearranged formula that rounds differently fails.
  const Case cases[] = {{0, 0.01, "Gain -   0.01"},  {400, 100.0, "Gain - 100.00"},
                        {200, 1.0, "Gain -   1.00"}, {300, 10.0, "Gain -  10.00"},
                        {100, 0.1, "Gain -   0.10"}, {201, std::pow(10.0, 0.01), "Gain -   1.02"}};
  CActionGain g;
  CHintCounter hints;
  g.SetObserver(&hints);
  g.CreatePanel();
  for (const Case& c : cases) {
    // Cleared for each turn, so that the check below means exactly one hint, of value 1, for one
    // turn.
    hints.m_hints.clear();
    TurnKnob(Knob(g), c.nPos);
    EXPECT_EQ(g.m_dGain, c.dGain) << c.nPos;
    EXPECT_STREQ(g.GetTitle(), c.title);
    EXPECT_EQ(hints.m_hints, std::vector<int32_t>{1}) << c.nPos;
  }
}

TEST_F(LevelTest, DCOffsetKnobLawAndTitle) {
  struct Case {
    int nPos;
    double dOffset;
    const char* title;
  };
  // The law is (position - 100) * 0.1, so position 95 gives -5 * 0.1 = -0.5. The title shows a
  // sign for zero as well.
  const Case cases[] = {{0, -10.0, "DC Offset - -10.0"},
                        {100, 0.0, "DC Offset - +0.0"},
                        {200, 10.0, "DC Offset - +10.0"},
                        {101, 0.1, "DC Offset - +0.1"},
                        {95, (95 - 100) * 0.1, "DC Offset - -0.5"}};
  CActionDCOffset d;
  CHintCounter hints;
  d.SetObserver(&hints);
  d.CreatePanel();
  for (const Case& c : cases) {
    hints.m_hints.clear();
    TurnKnob(Knob(d), c.nPos);
    EXPECT_EQ(d.m_dOffset, c.dOffset) << c.nPos;
    EXPECT_STREQ(d.GetTitle(), c.title);
    EXPECT_EQ(hints.m_hints, std::vector<int32_t>{1}) << c.nPos;
  }
}

TEST_F(LevelTest, SquelchKnobSetsTheLevelWithoutNotifying) {
  CActionSquelch s;
  CHintCounter hints;
  s.SetObserver(&hints);
  s.CreatePanel();
  for (int nPos : {0, 29, 50, 100}) {
    TurnKnob(Knob(s), nPos);
    EXPECT_EQ(s.m_dLevel, nPos * 0.01) << nPos;
  }
  // The squelch's title is fixed text, and unlike the gain and the offset a turn of its knob sends
  // no hint.
  EXPECT_TRUE(hints.m_hints.empty());
}

// The knob dragged with the mouse reaches the module on every move and at
// the release.
TEST_F(LevelTest, DraggingTheGainKnob) {
  CActionGain g;
  CHintCounter hints;
  g.SetObserver(&hints);
  g.CreatePanel();
  CRotaryCtl* k = Knob(g);
  // The knob takes its centre from its size, so it must be sized before the mouse points are
  // worked out.
  k->OnSize(54, 54);
  const CPoint c{k->GetCenterX(), k->GetCenterY()};
  k->OnLButtonDown({c.x + 20, c.y + 30});  // below right of the sweep's end
  EXPECT_EQ(g.m_dGain, 100.0);
  k->OnMouseMove({c.x - 20, c.y + 30});  // below left of its start
  EXPECT_EQ(g.m_dGain, 0.01);
  k->OnMouseMove({c.x, c.y - 20});  // straight up
  EXPECT_EQ(k->GetPos(), k->PosFromPoint({c.x, c.y - 20}));
  EXPECT_EQ(g.m_dGain, CActionGain::GainFromPos(k->GetPos()));
  k->OnLButtonUp({c.x, c.y - 20});
  // One hint each for the press, the two moves and the release; the release notifies even though
  // the position has not changed since the last move.
  EXPECT_EQ(hints.m_hints.size(), 4u);
  EXPECT_EQ(k->GetPos(), 201);  // not the middle: the knob's constants truncate
  EXPECT_STREQ(g.GetTitle(), "Gain -   1.02");
}

// Value to position when a panel is made, by truncation in double
// arithmetic; stored values outside the range are used as they are.
TEST_F(LevelTest, KnobPositionFromTheStoredValue) {
  constexpr int32_t kMinInt = std::numeric_limits<int32_t>::min();
  struct Case {
    int nWhich;  // 0 gain, 1 DC offset, 2 squelch
    double dValue;
    int32_t nPos;
  };
  // The fraction is dropped before the middle position is added. A gain of 0.5 gives 100 *
  // log10(0.5) = -30.1, cut to -30, and so 170; cutting the sum 169.9 would give 169. Likewise an
  // offset of -0.05 gives -0.5, cut to 0, and so 100. The logarithm of 0 is minus infinity and
  // ends at the smallest integer, that of -1 is not a number and ends at 0, and 1e300 stops at the
  // largest integer.
  const Case cases[] = {
      {0, 1.0, 200},  {0, 0.01, 0},     {0, 100.0, 400},
      {0, 0.5, 170},  {0, 1000.0, 500}, {0, 0.0, kMinInt},
      {0, -1.0, 0},   {1, -10.0, 0},    {1, 0.0, 100},
      {1, 10.0, 200}, {1, -0.05, 100},  {1, 25.0, 350},
      {2, 0.29, 28},  {2, 0.0, 0},      {2, 1.0, 100},
      {2, 1.5, 150},  {2, -0.3, -30},   {1, 1e300, std::numeric_limits<int32_t>::max()},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CAction> a;
    switch (c.nWhich) {
      case 0:
        a.reset(new CActionGain);
        static_cast<CActionGain*>(a.get())->m_dGain = c.dValue;
        break;
      case 1:
        a.reset(new CActionDCOffset);
        static_cast<CActionDCOffset*>(a.get())->m_dOffset = c.dValue;
        break;
      default:
        a.reset(new CActionSquelch);
        static_cast<CActionSquelch*>(a.get())->m_dLevel = c.dValue;
        break;
    }
    // The value is stored first, since the knob takes its position from it while the panel is
    // being made.
    a->CreatePanel();
    EXPECT_EQ(Knob(*a)->GetPos(), c.nPos) << c.nWhich << " " << c.dValue;
  }
}

// The level 0.29 survives the archive exactly, but turned back into hundredths it comes out a hair
// below 29 in double arithmetic and is cut to 28. The knob position is therefore no exact record
// of the level.
TEST_F(LevelTest, SquelchSetAt29ReopensAt28) {
  CActionSquelch s;
  s.CreatePanel();
  TurnKnob(Knob(s), 29);
  CArchive out;
  s.Serialize(out);
  CActionSquelch back;
  CArchive in(out.Buffer());
  back.Serialize(in);
  EXPECT_EQ(back.m_dLevel, 0.29);
  back.CreatePanel();
  EXPECT_EQ(Knob(back)->GetPos(), 28);
}

TEST_F(LevelTest, GainOfOnePassesTheVeryRecord) {
  CActionGain g;
  g.CreatePanel();
  TurnKnob(Knob(g), 200);
  CDspRecordRef in = MakeRecord({0.5, -0.25}, 8000.0);
  CDspRecordRef out = RunOne(g, in);
  // At a gain of exactly 1 the input object itself is forwarded, so its rate of 8000 comes along.
  // A later module that writes into the record writes into the sender's too.
  EXPECT_EQ(out.Get(), in.Get());
  EXPECT_EQ(out->m_dSampleRate, 8000.0);

  TurnKnob(Knob(g), 300);
  out = RunOne(g, in);
  ASSERT_NE(out.Get(), in.Get());
  // Any other gain makes a new record, which carries 11025 and not the input's 8000.
  EXPECT_EQ(out->m_dSampleRate, 11025.0);
  EXPECT_EQ(out->m_nCount, 2);
  EXPECT_EQ(out->Doubles()[0], 0.5 * 10.0);
  EXPECT_EQ(out->Doubles()[1], -0.25 * 10.0);
  EXPECT_EQ(in->Doubles()[0], 0.5);  // the input is left alone
}

TEST_F(LevelTest, DCOffsetAddsAndCopiesEvenAtZero) {
  CActionDCOffset d;
  CDspRecordRef in = MakeRecord({0.5, -0.25, 0.0}, 8000.0);
  CDspRecordRef out = RunOne(d, in);
  // Unlike the gain, a neutral offset has no shortcut: even at 0 a new record is made. No panel
  // exists in this test, so processing must work without one.
  ASSERT_NE(out.Get(), in.Get());
  EXPECT_EQ(out->m_dSampleRate, 11025.0);
  EXPECT_EQ(std::vector<double>(out->Doubles(), out->Doubles() + 3), (std::vector<double>{0.5, -0.25, 0.0}));
  d.m_dOffset = (95 - 100) * 0.1;
  out = RunOne(d, in);
  EXPECT_EQ(out->Doubles()[0], 0.5 + d.m_dOffset);
  EXPECT_EQ(out->Doubles()[1], -0.25 + d.m_dOffset);
  // An empty record still yields an output record, with a count of 0; a null result would crash
  // here.
  EXPECT_EQ(RunOne(d, MakeRecord({}))->m_nCount, 0);
}

TEST_F(LevelTest, ACCoupleDecaysAcrossRecordsAndShowsTheLevel) {
  CActionACCouple ac;
  ac.CreatePanel();
  EXPECT_EQ(ac.GetPanel()->GetText(IDC_LEVEL_READOUT), "");
  int n = 0;
  for (int nRecord = 0; nRecord < 5; ++nRecord) {
    CDspRecordRef out = RunOne(ac, MakeRecord(std::vector<double>(700, 1.0), 8000.0));
    ASSERT_EQ(out->m_nCount, 700);
    EXPECT_EQ(out->m_dSampleRate, 11025.0);
    // n runs on across the records, so the decay holds only if the mean is carried from one record
    // to the next. For a constant 1 the first output is already 0.999, which means the mean moves
    // by a thousandth of the difference before it is subtracted.
    for (int i = 0; i < out->m_nCount; ++i, ++n)
      ASSERT_NEAR(out->Doubles()[i], std::pow(0.999, n + 1), 1e-12) << "n = " << n;
    if (nRecord == 0) {
      // After 700 samples the mean is 1 - 0.999^700 = 0.504, shown as 0.5. After all 3500 it is
      // about 0.97, shown as 1.0.
      EXPECT_EQ(ac.GetPanel()->GetText(IDC_LEVEL_READOUT), "Input DC Level:  0.5");
    }
  }
  EXPECT_EQ(ac.GetPanel()->GetText(IDC_LEVEL_READOUT), "Input DC Level:  1.0");
  // The mean survives a new run.
  const double dc = ac.m_dDCEstimate;
  ac.Stop();
  ac.SetStep(0);
  EXPECT_TRUE(ac.Start(2, true));
  EXPECT_EQ(ac.m_dDCEstimate, dc);
  EXPECT_EQ(RunOne(ac, MakeRecord({}))->m_nCount, 0);
}

TEST_F(LevelTest, SquelchComparisonIsSigned) {
  struct Case {
    double dLevel;
    std::vector<double> samples;
    bool bPass;
  };
  // A record passes when its largest signed sample reaches the level; equality is enough. With
  // level 0.5, {-0.9, 0.49} is held back although -0.9 is larger in size. Negative zero equals
  // zero and passes at level 0, while an empty record has no peak and never passes.
  const Case cases[] = {
      {0.0, {-0.5, -0.1, -1e-300}, false},
      {0.0, {-0.5, 0.0}, true},
      {0.0, {-0.5, -0.0}, true},
      {0.5, {-0.9, 0.49}, false},
      {0.5, {0.1, 0.5, -1.0}, true},
      {0.29, {0.29}, true},
      {0.0, {}, false},
      {-0.2, {-0.2}, true},
  };
  for (const Case& c : cases) {
    CActionSquelch s;
    s.CreatePanel();
    // Written directly, because the knob cannot reach a level such as -0.2.
    s.m_dLevel = c.dLevel;
    CDspRecordRef in = MakeRecord(c.samples, 8000.0);
    CDspRecordRef out = RunOne(s, in);
    EXPECT_EQ(out.Get(), c.bPass ? in.Get() : nullptr) << c.dLevel << " " << c.samples.size();
    auto* led = FindLed(s.GetPanel());
    ASSERT_NE(led, nullptr);
    EXPECT_EQ(led->GetColour(), c.bPass ? kGreen : kGrey);
  }
}

TEST_F(LevelTest, SquelchLedGoesGreyWithoutInputAndAtStop) {
  CActionSquelch s;
  s.CreatePanel();
  CLedCtl* led = FindLed(s.GetPanel());
  ASSERT_NE(led, nullptr);
  EXPECT_EQ(led->GetColour(), kGrey);
  ASSERT_NE(RunOne(s, MakeRecord({0.5})).Get(), nullptr);
  EXPECT_EQ(led->GetColour(), kGreen);
  // Processing an empty queue succeeds and turns the LED off.
  EXPECT_TRUE(s.Process(0, 0));
  EXPECT_EQ(led->GetColour(), kGrey);
  // Lights the LED again, so that the grey below can only come from Stop.
  RunOne(s, MakeRecord({0.5}));
  s.Stop();
  EXPECT_EQ(led->GetColour(), kGrey);
  // A wrong record leaves the LED as it was.
  RunOne(s, MakeRecord({0.5}));
  s.m_qIn.AddTail(MakeRecord({1, 2}, 11025.0, dspRGBQUAD));
  EXPECT_FALSE(s.Process(0, 0));
  EXPECT_EQ(led->GetColour(), kGreen);
}

TEST_F(LevelTest, StartAndWrongRecordTypes) {
  struct Case {
    std::function<CAction*()> make;
    const char* wrongType;
    bool bStartNotifies;
  };
  const Case cases[] = {
      {[] { return new CActionGain; }, "The control requires a DSP DOUBLE data.", true},
      {[] { return new CActionDCOffset; }, "The control requires a DSP DOUBLE data.", true},
      {[] { return new CActionACCouple; }, "The control requires a DSP DOUBLE data.", true},
      {[] { return new CActionSquelch; }, "The Squelch Control requires a DSP DOUBLE data.", false},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CAction> a(c.make());
    CHintCounter hints;
    a->SetObserver(&hints);
    host->ClearMessages();
    EXPECT_FALSE(a->Start(1, false));
    // The step number is taken over even when the start is refused for want of an input.
    EXPECT_EQ(a->m_nStep, 1);
    ASSERT_EQ(host->m_messages.size(), 1u);
    EXPECT_EQ(host->m_messages[0], "This module requires an input.");
    EXPECT_TRUE(hints.m_hints.empty());

    EXPECT_TRUE(a->Start(2, true));
    // A successful start sends one hint, except from the squelch.
    EXPECT_EQ(hints.m_hints, c.bStartNotifies ? std::vector<int32_t>{1} : std::vector<int32_t>{}) << c.wrongType;
    for (int32_t nType : {dspRGBQUAD, dspPALETTEINDEX}) {
      host->ClearMessages();
      a->m_qIn.AddTail(MakeRecord({1, 2, 3}, 11025.0, nType));
      EXPECT_FALSE(a->Process(0, 0));
      ASSERT_EQ(host->m_messages.size(), 1u);
      EXPECT_EQ(host->m_messages[0], c.wrongType);
      // The low four bits of a message box type select its buttons; masking them leaves the icon
      // free to vary.
      EXPECT_EQ(host->m_messageTypes[0] & 0x0F, MB_OK);
      EXPECT_TRUE(a->m_qOut.IsEmpty());
      // The refused record is taken off the queue, so it cannot block the next call.
      EXPECT_TRUE(a->m_qIn.IsEmpty());
    }
    EXPECT_TRUE(a->Process(0, 0));  // an empty queue
  }
}

TEST_F(LevelTest, SettingsBlocks) {
  struct Case {
    std::function<CAction*()> make;
    std::function<void(CAction*, double)> set;
    std::function<double(CAction*)> get;
    bool bHasValue, bLoadNotifies;
  };
  const Case cases[] = {
      {[] { return new CActionGain; }, [](CAction* p, double d) { static_cast<CActionGain*>(p)->m_dGain = d; },
       [](CAction* p) { return static_cast<CActionGain*>(p)->m_dGain; }, true, true},
      {[] { return new CActionDCOffset; },
       [](CAction* p, double d) { static_cast<CActionDCOffset*>(p)->m_dOffset = d; },
       [](CAction* p) { return static_cast<CActionDCOffset*>(p)->m_dOffset; }, true, true},
      {[] { return new CActionSquelch; }, [](CAction* p, double d) { static_cast<CActionSquelch*>(p)->m_dLevel = d; },
       [](CAction* p) { return static_cast<CActionSquelch*>(p)->m_dLevel; }, true, false},
      {[] { return new CActionACCouple; },
       [](CAction* p, double d) { static_cast<CActionACCouple*>(p)->m_dDCEstimate = d; },
       [](CAction* p) { return static_cast<CActionACCouple*>(p)->m_dDCEstimate; }, false, true},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CAction> a(c.make());
    a->m_rcPanel = CRect(10, 20, 210, 170);
    c.set(a.get(), 123.456);  // out of every knob's range: kept unchecked
    CArchive out;
    a->Serialize(out);
    CArchive want;
    // The block is the panel rectangle followed by the value, if the module has one. The AC couple
    // writes the rectangle alone, so its mean loads back as 0.
    want << CRect(10, 20, 210, 170);
    if (c.bHasValue) want << 123.456;
    EXPECT_EQ(out.Buffer(), want.Buffer()) << a->GetName();

    std::unique_ptr<CAction> b(c.make());
    CHintCounter hints;
    b->SetObserver(&hints);
    CArchive in(out.Buffer());
    b->Serialize(in);
    EXPECT_FALSE(in.Failed());
    // Loading must use up exactly what storing wrote, or whatever follows in a shared archive
    // would be read from the wrong place.
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(b->m_rcPanel, CRect(10, 20, 210, 170));
    EXPECT_EQ(c.get(b.get()), c.bHasValue ? 123.456 : 0.0) << a->GetName();
    EXPECT_EQ(hints.m_hints, c.bLoadNotifies ? std::vector<int32_t>{1} : std::vector<int32_t>{}) << a->GetName();
  }
}

// Knob changes take effect at once, also between two records of a run.
TEST_F(LevelTest, KnobChangeDuringARun) {
  CActionGain g;
  g.CreatePanel();
  ASSERT_TRUE(g.Start(2, true));
  // Turned after Start: position 300 multiplies by 10, so 0.25 becomes 2.5, and position 100 then
  // divides by 10.
  TurnKnob(Knob(g), 300);
  EXPECT_EQ(RunOne(g, MakeRecord({0.25}))->Doubles()[0], 2.5);
  TurnKnob(Knob(g), 100);
  EXPECT_EQ(RunOne(g, MakeRecord({0.25}))->Doubles()[0], 0.25 * std::pow(10.0, -1.0));
}

}  // namespace
