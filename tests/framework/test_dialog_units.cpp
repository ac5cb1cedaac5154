/*
 * Checks the conversion from dialog units to pixels in the order a dialog needs it: the template's
 * font, the base units measured from that font, then sizes and positions. Font measurements are
 * passed in as numbers, so no real font is needed. Fractions are cut off, which the expected
 * values rely on throughout.
 */
#include <gtest/gtest.h>

#include "framework/DialogUnits.h"

TEST(DialogUnits, FontOfATemplate) {
  CDialogTemplate t;
  CDialogFontSpec f = DialogFontOf(t);
  // A template that names no font falls back to System at 10 points.
  EXPECT_EQ(f.strFace, "System");
  EXPECT_EQ(f.nPointSize, 10);
  t.strFontFace = "MS Sans Serif";
  t.nPointSize = 8;
  f = DialogFontOf(t);
  EXPECT_EQ(f.strFace, "MS Sans Serif");
  EXPECT_EQ(f.nPointSize, 8);
}

TEST(DialogUnits, BaseUnitsFromFontMetrics) {
  // Height is points * dpi / 72, so 8 * 96 / 72 = 10.67.
  EXPECT_EQ(DialogCharHeight(8, 96), 10);  // 10.67 truncated
  EXPECT_EQ(DialogCharHeight(10, 96), 13);
  EXPECT_EQ(DialogCharHeight(9, 72), 9);
  EXPECT_EQ(DialogCharHeight(8, 192), 21);
  // Proportional: (letters + 1) / 52 + 1.
  EXPECT_EQ(DialogAverageCharWidth(false, 306, 99), 6);
  // 311 / 52 is 5, plus 1 gives 6; one more pixel reaches 312 and tips it to 7.
  EXPECT_EQ(DialogAverageCharWidth(false, 310, 99), 6);
  EXPECT_EQ(DialogAverageCharWidth(false, 311, 99), 7);  // 312 / 52 = 6
  EXPECT_EQ(DialogAverageCharWidth(false, 0, 99), 1);
  // Fixed pitch: the font's own average width.
  EXPECT_EQ(DialogAverageCharWidth(true, 416, 8), 8);
  EXPECT_EQ(std::string(kDialogUnitLetters).size(), 52u);
}

TEST(DialogUnits, ControlPanelSizedWithAKnownFont) {
  // An 8-point proportional font whose 52 letters measure 306 pixels, 10 high.
  CDialogBaseUnits bu{DialogAverageCharWidth(false, 306, 0), DialogCharHeight(8, 96)};
  ASSERT_EQ(bu.cx, 6);
  ASSERT_EQ(bu.cy, 10);
  CDialogTemplate t;
  t.cx = 253;
  t.cy = 204;
  EXPECT_EQ(DialogClientSize(t, bu), (CSize{379, 255}));  // 1518 / 4, 2040 / 8
  t.x = 10;
  t.y = 4;  // the frame matches the converted right and bottom edges
  // (10 + 253) * 6 / 4 = 394.5 and (4 + 204) * 10 / 8 = 260, so the origin is added before
  // converting.
  EXPECT_EQ(DialogClientSize(t, bu), (CSize{394, 260}));

  CDialogControl knob;
  knob.x = 7;
  knob.y = 5;
  knob.cx = 36;
  knob.cy = 36;
  EXPECT_EQ(DialogRectToPixels(knob, bu), (CRect{10, 6, 64, 51}));
  EXPECT_EQ(DialogUnitsToPixelsX(3, bu), 4);
  EXPECT_EQ(DialogUnitsToPixelsY(3, bu), 3);
  // -4.5 is cut towards zero, not rounded down to -5.
  EXPECT_EQ(DialogUnitsToPixelsX(-3, bu), -4);
}
