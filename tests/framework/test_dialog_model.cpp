/*
 * Drives a CDialogModel without a window, through one template that has radio groups, check boxes,
 * an edit, lists and scroll bars. Calls named User... stand for input, the others for changes made
 * by the program, and a logging client records what the model reports. Comparing the whole log
 * therefore also proves which calls stay silent. The last test is separate and covers CRect at the
 * limits of 32-bit coordinates.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "framework/DialogModel.h"
#include "framework/PanelClient.h"
#include "framework/Types.h"

namespace {

// Turns each notification into a line of text, so that one vector comparison checks kind, control,
// code, position and order together. Scroll lines put the control first, unlike the handler's
// parameters: "h 60 5 7" is control 60, code 5, position 7.
class CLogClient : public CPanelClient {
 public:
  void OnCommand(int nID, int nCode) override {
    m_log.push_back("cmd " + std::to_string(nID) + "/" + std::to_string(nCode));
  }
  void OnHScroll(int nCode, int nPos, int nID) override {
    m_log.push_back("h " + std::to_string(nID) + " " + std::to_string(nCode) + " " + std::to_string(nPos));
  }
  void OnVScroll(int nCode, int nPos, int nID) override {
    m_log.push_back("v " + std::to_string(nID) + " " + std::to_string(nCode) + " " + std::to_string(nPos));
  }
  std::vector<std::string> m_log;
};

// CS_GROUP on 10 and on 20 starts a radio group that runs to the next such control, giving 10-12
// and 20-21. The order of the entries therefore matters: a radio button inserted between them
// joins the group before it.
const CDialogTemplate kDialog = {1,
                                 "",
                                 0,
                                 0,
                                 100,
                                 100,
                                 "",
                                 0,
                                 {
                                     {10, EControlKind::RadioButton, "A", 0, 0, 10, 10, CS_GROUP},
                                     {11, EControlKind::RadioButton, "B", 0, 0, 10, 10},
                                     {12, EControlKind::RadioButton, "C", 0, 0, 10, 10},
                                     {20, EControlKind::RadioButton, "X", 0, 0, 10, 10, CS_GROUP},
                                     {21, EControlKind::RadioButton, "Y", 0, 0, 10, 10},
                                     {30, EControlKind::CheckBox, "c", 0, 0, 10, 10},
                                     {31, EControlKind::Auto3State, "t", 0, 0, 10, 10},
                                     {40, EControlKind::Edit, "start", 0, 0, 10, 10},
                                     {50, EControlKind::ListBox, "", 0, 0, 10, 10, CS_SORT},
                                     {51, EControlKind::ComboBox, "", 0, 0, 10, 10},
                                     {60, EControlKind::ScrollBar, "", 0, 0, 10, 10},
                                     {61, EControlKind::ScrollBar, "", 0, 0, 10, 10, CS_VERT},
                                     {70, EControlKind::PushButton, "Go", 0, 0, 10, 10, CS_DISABLED},
                                 }};

TEST(DialogModel, RadioClickChecksOnlyItsGroup) {
  CLogClient client;
  CDialogModel m(kDialog, &client);
  m.SetCheck(20, BST_CHECKED);
  m.UserClick(11);
  EXPECT_EQ(m.GetCheck(10), 0);
  EXPECT_EQ(m.GetCheck(11), 1);
  m.UserClick(12);
  EXPECT_EQ(m.GetCheck(11), 0);
  EXPECT_EQ(m.GetCheck(12), 1);
  EXPECT_EQ(m.GetCheck(20), 1);  // other group untouched
  // Only the two clicks are logged; the SetCheck at the start, made from code, sends nothing.
  EXPECT_EQ(client.m_log, (std::vector<std::string>{"cmd 11/0", "cmd 12/0"}));
}

TEST(DialogModel, CheckBoxesCycleAndDisabledControlsStayQuiet) {
  CLogClient client;
  CDialogModel m(kDialog, &client);
  m.UserClick(30);
  EXPECT_EQ(m.GetCheck(30), 1);
  m.UserClick(30);
  EXPECT_EQ(m.GetCheck(30), 0);
  std::vector<int> states;
  for (int i = 0; i < 3; ++i) {
    m.UserClick(31);
    states.push_back(m.GetCheck(31));
  }
  // A three-state box goes from unchecked to checked (1), to indeterminate (2), and back to 0.
  EXPECT_EQ(states, (std::vector<int>{1, 2, 0}));
  // Drops the entries of the clicks above, so that the empty log below speaks for the disabled
  // button alone.
  client.m_log.clear();
  EXPECT_FALSE(m.IsEnabled(70));
  m.UserClick(70);
  EXPECT_TRUE(client.m_log.empty());
}

TEST(DialogModel, EditTextNotifiesChangeFromCodeAndFromUser) {
  CLogClient client;
  CDialogModel m(kDialog, &client);
  EXPECT_EQ(m.GetText(40), "start");
  m.SetText(40, "1.5");
  m.UserEditText(40, "2");
  EXPECT_EQ(m.GetText(40), "2");
  // 768 is EN_CHANGE. Both ways of setting the text report it, but the template's initial "start"
  // does not.
  EXPECT_EQ(client.m_log, (std::vector<std::string>{"cmd 40/768", "cmd 40/768"}));
  EXPECT_EQ(m.GetText(999), "");  // unknown ids read empty
  m.SetText(999, "x");
}

TEST(DialogModel, ListsKeepSortOrderAndSelection) {
  CLogClient client;
  CDialogModel m(kDialog, &client);
  m.AddString(50, "m");
  m.SetCurSel(50, 0);
  // List 50 has CS_SORT, so "a" goes in ahead of "m" and AddString returns its sorted index, 0.
  EXPECT_EQ(m.AddString(50, "a"), 0);
  EXPECT_EQ(m.GetCurSel(50), 1);  // "m" moved down, still selected
  m.AddString(50, "z");
  EXPECT_EQ(m.GetItemText(50, 2), "z");
  m.DeleteString(50, 1);
  // Index 1 was "m", the selected item; deleting it clears the selection instead of passing it to
  // a neighbour.
  EXPECT_EQ(m.GetCurSel(50), -1);
  m.AddString(51, "one");
  m.AddString(51, "two");
  m.UserSelect(51, 1);
  EXPECT_EQ(m.GetCurSel(51), 1);
  m.UserSelect(50, 0);
  // Only UserSelect notifies; adding, deleting and SetCurSel left no entry.
  EXPECT_EQ(client.m_log, (std::vector<std::string>{"cmd 51/1", "cmd 50/1"}));
}

TEST(DialogModel, ScrollBarsReportByOrientationAndClampTheirPosition) {
  CLogClient client;
  CDialogModel m(kDialog, &client);
  m.SetScrollRange(60, 0, 50);
  m.SetScrollPos(60, 80);
  EXPECT_EQ(m.GetScrollPos(60), 50);
  m.UserScroll(60, SB_THUMBTRACK, 7);
  m.UserScroll(61, SB_LINEDOWN, 0);
  // CS_VERT on 61 is what routes its scroll to OnVScroll. The position is passed on as given, 7
  // here, while the stored one stays at 50 until SetScrollPos is called.
  EXPECT_EQ(client.m_log, (std::vector<std::string>{"h 60 5 7", "v 61 1 0"}));
  EXPECT_EQ(m.GetScrollPos(60), 50);  // the handler moves the thumb, not the bar
}

}  // namespace

namespace {
TEST(Rect, ExtentsOfExtremeRectanglesWrapInsteadOfOverflowing) {
  const CRect rc(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
  EXPECT_EQ(rc.Width(), -1);  // 2^32 - 1 wraps, as 32-bit arithmetic does
  // Emptiness has to come from comparing edges, not from the sign of Width(). This huge rectangle
  // has a wrapped width of -1 yet isn't empty, and the inverted one below wraps to +1 yet is.
  EXPECT_FALSE(rc.IsRectEmpty());
  EXPECT_TRUE(CRect(INT32_MAX, 0, INT32_MIN, 10).IsRectEmpty());
  EXPECT_TRUE(CRect(0, 0, 0, 0).IsRectEmpty());
  EXPECT_FALSE(CRect(10, 20, 210, 170).IsRectEmpty());
}
}  // namespace
