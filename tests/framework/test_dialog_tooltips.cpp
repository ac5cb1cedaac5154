/*
 * Checks the tooltip text that DialogControlToolTip derives from a dialog template and a control's
 * index in it. Most of the wording comes from the control's kind and from labels found by
 * position, so the coordinates in the sample panel are part of the test. A second test shows a
 * dialog number selecting wording of its own in place of the general one.
 */
#include <gtest/gtest.h>

#include "framework/DialogToolTips.h"

namespace {

// A panel as module panels are laid out: labels beside, above and below
// their controls, a group of radio buttons, things that do nothing.
const CDialogTemplate kPanel = {
    900,
    "",
    0,
    0,
    200,
    100,
    "",
    0,
    {
        {-1, EControlKind::LText, "&Rate:", 4, 4, 30, 8},                            // 0
        {10, EControlKind::Edit, "", 36, 3, 40, 12},                                 // 1: label to the left
        {-1, EControlKind::LText, "Level", 90, 2, 30, 8},                            // 2
        {11, EControlKind::Custom, "", 90, 12, 16, 16, CS_NONE, "RotaryCtl"},        // 3: label above
        {12, EControlKind::Custom, "", 130, 12, 16, 16, CS_NONE, "RotaryCtl"},       // 4: label below
        {-1, EControlKind::CText, "Skew", 128, 30, 20, 8},                           // 5
        {-1, EControlKind::GroupBox, "Mode", 4, 40, 80, 40},                         // 6
        {13, EControlKind::RadioButton, "Fast", 8, 50, 40, 10},                      // 7: in the group
        {14, EControlKind::CheckBox, "&Invert", 100, 50, 50, 10},                    // 8
        {15, EControlKind::DefPushButton, "Set", 150, 80, 40, 14},                   // 9
        {16, EControlKind::Custom, "", 170, 4, 16, 16, CS_NONE, "LedCtl"},           // 10: nothing near
        {-1, EControlKind::Line, "", 0, 95, 200, 1},                                 // 11
        {17, EControlKind::Edit, "", 100, 80, 40, 12, CS_READONLY},                  // 12
    },
};

}  // namespace

// Each string belongs to the control with the same index in kPanel. Labels, the group box and the
// line get an empty tip. A label's text is cleaned before use: "&Rate:" loses its ampersand and
// colon and becomes "rate". The radio button at (8, 50) lies inside the box spanning 4-84 by
// 40-80, so it takes "mode" from there, and the read-only edit gets no invitation to type.
TEST(DialogToolTips, NamedAfterTheLabelBesideThem) {
  const char* want[] = {
      "",
      "Type the rate; Enter or leaving the box sets it",
      "",
      "Turn to set the level: drag it, or use the mouse wheel or the arrow keys",
      "Turn to set the skew: drag it, or use the mouse wheel or the arrow keys",
      "",
      "",
      "Choose Fast for mode",
      "Tick to switch on: Invert",
      "Set: press to set (Enter)",
      "Lights up to show the value",
      "",
      "Shows the value",
  };
  // The loop indexes both lists by i, so a control added to the panel without a string here must
  // stop the test first.
  ASSERT_EQ(std::size(want), kPanel.controls.size());
  for (size_t i = 0; i < kPanel.controls.size(); ++i)
    EXPECT_EQ(DialogControlToolTip(kPanel, i), want[i]) << " i = " << i;
  // An index past the last control yields an empty string.
  EXPECT_EQ(DialogControlToolTip(kPanel, 99), "");
}

TEST(DialogToolTips, KnownControlsSayMore) {
  // The image viewer's Cancel button: dialog 118, control 150.
  CDialogTemplate t = {118, "", 0, 0, 100, 20, "", 0, {{150, EControlKind::PushButton, "Cancel", 2, 2, 40, 14}}};
  EXPECT_EQ(DialogControlToolTip(t, 0), "Cancel: go back to the number of lines in use");
  // The control is unchanged, so only the dialog number can bring back the general wording.
  t.nID = 901;
  EXPECT_EQ(DialogControlToolTip(t, 0), "Cancel: press to cancel");
}
