// The panel utilities and notifications of a module's panel frame, with the
// real custom controls in the dialog.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/AppPalette.h"
#include "controls/LedCtl.h"
#include "controls/RegisterControls.h"
#include "controls/RotaryCtl.h"
#include "controls/UpDnCtl.h"
#include "engine/DlgPanelFrame.h"
#include "framework/CustomControls.h"
#include "framework/HeadlessHost.h"

namespace {

// Builds a module panel from an in-memory dialog template on a headless host and checks what its
// item helpers write, read and notify. Dialog() lists the controls, Fixture registers their
// classes and creates the panel, and each test then acts through the panel's own methods or plays
// the user through the CDialogModel. CTestPanel records the notifications it receives, so a test
// can compare the whole sequence. Control classes must be registered and the palette built before
// Create, since the template names classes only by string.
enum {
  kEdit = 201,
  kStatus = 202,
  // The radio ids must stay consecutive (301 to 303), because SetRadio is given only the first and
  // last id of the range.
  kRadio1 = 301,
  kRadio2,
  kRadio3,
  kKnob = 128,
  kSel = 131,
  kLed = 140,
  kScroll = 150,
  kCounter = 160
};

// Global because the control is made by a registered factory, so a test holds no instance to count
// in. Fixture resets both before each Create.
int g_nPaletteCalls = 0;
CAppPalette* g_pPaletteSeen = nullptr;

class CCountingCtl : public CCoreWindow {
 public:
  void OnPanelPalette(CAppPalette* p) override {
    ++g_nPaletteCalls;
    g_pPaletteSeen = p;
  }
};

CDialogTemplate Dialog() {
  CDialogTemplate t;
  t.nID = 107;
  t.cx = 200;
  t.cy = 100;
  auto add = [&](int id, EControlKind k, const char* text, uint32_t style = CS_NONE, const char* cls = "") {
    CDialogControl c;
    c.nID = id;
    c.eKind = k;
    c.strText = text;
    c.nStyle = style;
    c.strClass = cls;
    t.controls.push_back(c);
  };
  add(kEdit, EControlKind::Edit, "");
  add(kStatus, EControlKind::LText, "");
  // CS_GROUP on the first button only: it opens the group that B and C belong to, so a click on
  // one unchecks the others.
  add(kRadio1, EControlKind::RadioButton, "A", CS_GROUP);
  add(kRadio2, EControlKind::RadioButton, "B");
  add(kRadio3, EControlKind::RadioButton, "C");
  add(IDOK, EControlKind::DefPushButton, "Set");
  add(kKnob, EControlKind::Custom, "", CS_NONE, "RotaryCtl");
  add(kSel, EControlKind::Custom, "", CS_NONE, "UpDownCtl");
  add(kLed, EControlKind::Custom, "", CS_NONE, "LedCtl");
  add(kScroll, EControlKind::ScrollBar, "");
  add(kCounter, EControlKind::Custom, "", CS_NONE, "TestCountingCtl");
  return t;
}

// One recorded notification: kind 'C' is a command, whose pos stays 0, and 'H' a horizontal
// scroll. The defaulted comparison lets whole vectors be compared, order included.
struct CNote {
  char kind;
  int id, code, pos;
  bool operator==(const CNote&) const = default;
};

class CTestPanel : public CDlgPanelFrame {
 public:
  std::vector<CNote> notes;
  int nOK = 0;
  void OnCommand(int nID, int nCode) override {
    notes.push_back({'C', nID, nCode, 0});
    // The base still gets the command, so recording it doesn't replace the frame's own handling.
    CDlgPanelFrame::OnCommand(nID, nCode);
  }
  void OnHScroll(int nSBCode, int nPos, int nCtrlID) override { notes.push_back({'H', nCtrlID, nSBCode, nPos}); }
  void OnPanelOK() override { ++nOK; }
};

// Member order matters: members are destroyed in reverse, so the panel goes before the palette it
// was given a pointer to, and the host goes last.
struct Fixture {
  CScopedHeadlessHost host;
  CAppPalette pal;
  CTestPanel panel;
  Fixture() {
    RegisterControlClasses();
    RegisterControlClass("TestCountingCtl", [] { return std::unique_ptr<CCoreWindow>(new CCountingCtl); });
    pal.Build();
    g_nPaletteCalls = 0;
    g_pPaletteSeen = nullptr;
    EXPECT_TRUE(panel.Create("", CRect(10, 20, 210, 170), 0, Dialog(), &pal));
    // Drops anything recorded during creation, so each test sees only what it caused itself.
    panel.notes.clear();
  }
  CDialogModel& Model() { return *panel.GetPanel(); }
};

}  // namespace

TEST(PanelUtils, SetItemDoubleFormatsAtMost127Characters) {
  Fixture f;
  f.panel.SetItemDouble(kEdit, "%6.1f", 3.14159);
  EXPECT_EQ(f.Model().GetText(kEdit), "   3.1");
  // Setting an edit box's text notifies like the platform does.
  EXPECT_EQ(f.panel.notes, (std::vector<CNote>{{'C', kEdit, EN_CHANGE, 0}}));
  // The double nearest 0.0125 lies slightly above it, so three decimals give 0.013, not 0.012.
  f.panel.SetItemDouble(kEdit, "%.3f kHz", -0.0125);
  EXPECT_EQ(f.Model().GetText(kEdit), "-0.013 kHz");
  // The full text would be 202 characters, "1." and 200 zeros; the first 127 are kept.
  f.panel.SetItemDouble(kEdit, "%.200f", 1.0);
  EXPECT_EQ(f.Model().GetText(kEdit).size(), 127u);
  EXPECT_EQ(f.Model().GetText(kEdit).substr(0, 4), "1.00");
  f.panel.SetItemDouble(kStatus, "%g", 1e-05);
  EXPECT_EQ(f.Model().GetText(kStatus), "1e-05");
  f.panel.SetItemDouble(999, "%g", 1.0);  // no such control: ignored
}

TEST(PanelUtils, SetItemPrintfFormatsAtMost1023Characters) {
  Fixture f;
  f.panel.SetItemPrintf(kStatus, "%d lines received", 42);
  EXPECT_EQ(f.Model().GetText(kStatus), "42 lines received");
  std::string big(2000, 'x');
  // 2001 characters are formatted, so the cut takes the "!" along with the surplus x's.
  f.panel.SetItemPrintf(kStatus, "%s!", big.c_str());
  EXPECT_EQ(f.Model().GetText(kStatus), std::string(1023, 'x'));
  // Exactly at the limit: nothing is lost.
  f.panel.SetItemPrintf(kStatus, "%s", std::string(1023, 'y').c_str());
  EXPECT_EQ(f.Model().GetText(kStatus).size(), 1023u);
}

// Parsing stops at the first character that can't continue a decimal number. An unfinished
// exponent is dropped ("2e+" gives 2), a comma ends the number ("1,5" gives 1), and hexadecimal
// isn't read ("0x10" gives 0). Text without a leading number gives 0.
TEST(PanelUtils, GetItemDoubleReadsTheLeadingNumber) {
  Fixture f;
  struct {
    const char* text;
    double value;
  } cases[] = {{"12.5", 12.5},       {"  -3.25e2 Hz", -325.0},
               {"\t+7", 7.0},        {".5", 0.5},
               {"5.", 5.0},          {"1e", 1.0},
               {"2e+", 2.0},         {"3E-1x", 0.3},
               {"abc", 0.0},         {"", 0.0},
               {"- 5", 0.0},         {".", 0.0},
               {"0x10", 0.0},        {"  ", 0.0},
               {"1,5", 1.0},         {"007", 7.0},
               {"11025 Hz", 11025.0}};
  for (auto c : cases) {
    f.Model().SetText(kEdit, c.text);
    EXPECT_DOUBLE_EQ(f.panel.GetItemDouble(kEdit), c.value) << '"' << c.text << '"';
  }
  // A missing control also reads as 0, so callers can't tell it from an empty field.
  EXPECT_EQ(f.panel.GetItemDouble(999), 0.0);
}

TEST(PanelUtils, SetRadioChecksOneOfARange) {
  Fixture f;
  f.panel.SetRadio(kRadio1, kRadio3, kRadio2);
  EXPECT_EQ(f.Model().GetCheck(kRadio1), BST_UNCHECKED);
  EXPECT_EQ(f.Model().GetCheck(kRadio2), BST_CHECKED);
  EXPECT_EQ(f.Model().GetCheck(kRadio3), BST_UNCHECKED);
  // The second call must also clear the button checked by the first.
  f.panel.SetRadio(kRadio1, kRadio3, kRadio3);
  EXPECT_EQ(f.Model().GetCheck(kRadio2), BST_UNCHECKED);
  EXPECT_EQ(f.Model().GetCheck(kRadio3), BST_CHECKED);
  EXPECT_TRUE(f.panel.notes.empty());  // no notifications
  // The user's click checks one and unchecks the group, then notifies.
  f.Model().UserClick(kRadio1);
  EXPECT_EQ(f.Model().GetCheck(kRadio1), BST_CHECKED);
  EXPECT_EQ(f.Model().GetCheck(kRadio3), BST_UNCHECKED);
  EXPECT_EQ(f.panel.notes, (std::vector<CNote>{{'C', kRadio1, BN_CLICKED, 0}}));
}

TEST(PanelUtils, NotificationsReachTheModule) {
  Fixture f;
  f.Model().UserClick(IDOK);
  EXPECT_EQ(f.panel.nOK, 1);
  f.Model().UserEditText(kEdit, "5");
  f.Model().UserScroll(kScroll, SB_THUMBTRACK, 33);
  // The OK click arrives as an ordinary command too, besides the OnPanelOK call counted above.
  std::vector<CNote> want = {{'C', IDOK, BN_CLICKED, 0}, {'C', kEdit, EN_CHANGE, 0}, {'H', kScroll, SB_THUMBTRACK, 33}};
  EXPECT_EQ(f.panel.notes, want);
}

TEST(PanelUtils, CustomControlsGetThePaletteOnceAndReportToTheModule) {
  Fixture f;
  // The template holds one counting control, so one call means creation handed the palette out
  // exactly once.
  EXPECT_EQ(g_nPaletteCalls, 1);
  EXPECT_EQ(g_pPaletteSeen, &f.pal);

  auto* pKnob = dynamic_cast<CRotaryCtl*>(f.Model().GetCustom(kKnob));
  auto* pSel = dynamic_cast<CUpDnCtl*>(f.Model().GetCustom(kSel));
  auto* pLed = dynamic_cast<CLedCtl*>(f.Model().GetCustom(kLed));
  // Fatal, because the pointers are used below; a cast gives null if a class name produced a
  // different control type.
  ASSERT_TRUE(pKnob && pSel && pLed);
  // The host sizes the controls; their surfaces carry the panel's palette.
  pKnob->OnSize(36, 36);
  EXPECT_EQ(pKnob->GetComposed().GetPalette(), &f.pal);
  EXPECT_EQ(pKnob->GetComposed().GetInfo()->bmiHeader.biClrUsed, 256u);

  pKnob->SetRange(0, 100);
  // Straight above the centre of a 36 x 36 knob. On 0 to 100 this reads 51, not 50, because the
  // computed half falls just short and is truncated. Press and release each notify, even without a
  // move between.
  pKnob->OnLButtonDown({18, 0});
  pKnob->OnLButtonUp({18, 0});
  pSel->OnSize(120, 48);
  pSel->SetList("1 s/div|500 ms/div");
  // Unlike SetRadio, selecting by code does notify. Index 1 is the second entry of the list split
  // at "|".
  pSel->SetIndex(1);
  std::vector<CNote> want = {
      {'H', kKnob, SB_THUMBTRACK, 51}, {'H', kKnob, SB_THUMBPOSITION, 51}, {'C', kSel, kUpDnSelChange, 0}};
  EXPECT_EQ(f.panel.notes, want);
  EXPECT_EQ(pKnob->GetPos(), 51);
  EXPECT_EQ(pSel->GetWindowText(), "500 ms/div");
}
