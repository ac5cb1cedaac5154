/*
 * Exercises a selector that steps through a bar-separated list with two buttons and notifies its
 * parent panel. Sel ties the control to a recording panel, so a test acts through SetIndex, a
 * button id or mouse points, then reads back text, index, button states and notes. SetList stores
 * the items and the last index but leaves the display alone; a SetIndex that finds an item is what
 * updates text and index and sends the note. Notes pile up in the panel, so tests that count from
 * a known point clear them after their set-up.
 */
#include <gtest/gtest.h>

#include "ControlTestUtil.h"
#include "controls/UpDnCtl.h"

namespace {

// A 120 x 48 selector with id 131 on a recording panel.
struct Sel {
  CUpDnCtl c;
  CRecordingPanel panel;
  Sel() {
    c.SetParentClient(&panel, 131);
    c.OnSize(120, 48);
    c.OnPanelPalette(TestPalette());
  }
  // Reads the control's own surface in control coordinates, without a paint; x and y must lie
  // inside the surface.
  int At(int x, int y) const { return *c.GetSurface().GetPixelPtr(x, y); }
  // Presses and releases at the middle of the button, so both events hit it: button 1 at {60, 24,
  // 120, 48} is clicked at (90, 36). A disabled button gets the same events, which lets a test
  // show that they do nothing.
  void Click(int nButton) {
    CRect rc = c.GetButton(nButton).rc;
    CPoint p{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    c.OnLButtonDown(p);
    c.OnLButtonUp(p);
  }
};

// The only note these tests expect; its last field is the id given to SetParentClient in Sel.
const CNote kChanged{'C', kUpDnSelChange, 0, 131};

}  // namespace

TEST(UpDnCtl, Defaults) {
  CUpDnCtl c;
  EXPECT_EQ(c.GetWindowText(), "UpDnCtl");
  EXPECT_EQ(c.GetList(), "1|2|5|10|20|50|100");
  EXPECT_EQ(c.GetIndex(), 0);
  EXPECT_EQ(c.GetLastIndex(), 0);
  EXPECT_EQ(c.GetButton(0).nID, 100);
  EXPECT_EQ(c.GetButton(0).strCaption, "Up");
  EXPECT_EQ(c.GetButton(1).nID, 101);
  EXPECT_EQ(c.GetButton(1).strCaption, "Dn");
  EXPECT_EQ(c.GetWidth(), 20);
  EXPECT_EQ(c.GetHeight(), 10);
}

TEST(UpDnCtl, BeforeSetListTheLastIndexIsZero) {
  Sel s;
  s.c.OnButtonClicked(101);  // index 0 is the last index: nothing
  EXPECT_TRUE(s.panel.notes.empty());
  // SetIndex looks the item up in the list and is not held back by the last index of 0: item 3,
  // counted from 0, is "10".
  s.c.SetIndex(3);
  EXPECT_EQ(s.c.GetWindowText(), "10");
  EXPECT_EQ(s.c.GetIndex(), 3);
  EXPECT_EQ(s.panel.notes, std::vector<CNote>{kChanged});
  // The buttons are compared with the ends 0 and last index, here both 0, so index 3 leaves both
  // enabled.
  EXPECT_TRUE(s.c.GetButton(0).bEnabled);
  EXPECT_TRUE(s.c.GetButton(1).bEnabled);
  s.c.SetIndex(6);
  EXPECT_EQ(s.c.GetWindowText(), "100");
}

TEST(UpDnCtl, SteppingThroughAList) {
  Sel s;
  s.c.SetButtonText("Prev", "Next");
  EXPECT_EQ(s.c.GetButton(0).strCaption, "Prev");
  s.c.SetList("Lin 0-100%|Log -20dB|Log -30dB|Log -40dB");
  EXPECT_EQ(s.c.GetLastIndex(), 3);
  EXPECT_EQ(s.c.GetWindowText(), "UpDnCtl");  // SetList leaves the display alone
  EXPECT_TRUE(s.panel.notes.empty());
  // The index was 0 already, yet setting it still shows the item and sends a note, which is the
  // first of the four counted below.
  s.c.SetIndex(0);
  EXPECT_EQ(s.c.GetWindowText(), "Lin 0-100%");
  EXPECT_FALSE(s.c.GetButton(0).bEnabled);
  EXPECT_TRUE(s.c.GetButton(1).bEnabled);
  const char* want[] = {"Log -20dB", "Log -30dB", "Log -40dB"};
  for (int i = 0; i < 3; ++i) {
    s.Click(1);
    EXPECT_EQ(s.c.GetWindowText(), want[i]);
    EXPECT_EQ(s.c.GetIndex(), i + 1);
  }
  EXPECT_FALSE(s.c.GetButton(1).bEnabled);
  EXPECT_TRUE(s.c.GetButton(0).bEnabled);
  // One note from SetIndex(0) and one from each of the three clicks.
  EXPECT_EQ(s.panel.notes.size(), 4u);
  s.Click(1);  // disabled: nothing
  EXPECT_EQ(s.panel.notes.size(), 4u);
  s.Click(0);
  EXPECT_EQ(s.c.GetWindowText(), "Log -30dB");
  EXPECT_EQ(s.panel.notes.size(), 5u);
  for (const CNote& n : s.panel.notes) EXPECT_EQ(n, kChanged);
}

TEST(UpDnCtl, AnIndexPastTheListChangesOnlyTheButtons) {
  Sel s;
  s.c.SetList("a|b|c|d");
  s.c.SetIndex(0);
  s.panel.notes.clear();
  // Index 5 finds no item among four, so text and index stay and no note goes out, but the buttons
  // are still set from the 5 that was asked for.
  s.c.SetIndex(5);
  EXPECT_EQ(s.c.GetIndex(), 0);
  EXPECT_EQ(s.c.GetWindowText(), "a");
  EXPECT_TRUE(s.c.GetButton(0).bEnabled);
  EXPECT_TRUE(s.c.GetButton(1).bEnabled);  // 5 is not the last index
  EXPECT_TRUE(s.panel.notes.empty());
  s.c.SetIndex(-1);
  EXPECT_EQ(s.c.GetIndex(), 0);
  EXPECT_TRUE(s.panel.notes.empty());
  s.c.SetList("x||z");  // an empty item is an item
  s.c.SetIndex(1);
  EXPECT_EQ(s.c.GetWindowText(), "");
  EXPECT_EQ(s.panel.notes.size(), 1u);
}

TEST(UpDnCtl, WindowText) {
  Sel s;
  s.c.SetList("1|2|3");
  s.c.SetIndex(2);
  s.panel.notes.clear();
  // Text set directly is display only: the index stays 2, Dn stays disabled because 2 is the last
  // index, and the panel hears nothing.
  EXPECT_TRUE(s.c.SetWindowText("abc"));
  EXPECT_EQ(s.c.GetWindowText(), "abc");
  EXPECT_EQ(s.c.GetWindowTextLength(), 3);
  EXPECT_EQ(s.c.GetIndex(), 2);
  EXPECT_FALSE(s.c.GetButton(1).bEnabled);
  EXPECT_TRUE(s.panel.notes.empty());

  s.c.SetWindowText("200 mU/div");
  char buf[4] = {'x', 'x', 'x', 'x'};
  // The size counts the terminator, so 4 leaves room for three characters; the result is the
  // number copied without it.
  EXPECT_EQ(s.c.GetWindowText(buf, 4), 3);
  EXPECT_STREQ(buf, "200");
  char big[32];
  EXPECT_EQ(s.c.GetWindowText(big, 32), 10);
  EXPECT_STREQ(big, "200 mU/div");
  char one[1] = {'x'};
  EXPECT_EQ(s.c.GetWindowText(one, 1), 0);
  EXPECT_EQ(one[0], '\0');
}

TEST(UpDnCtl, LayoutAndSmallSizes) {
  Sel s;
  // The buttons share the lower half: 48 / 2 = 24 is their top and 120 / 2 = 60 the line between
  // them.
  EXPECT_EQ(s.c.GetButton(0).rc, (CRect{0, 24, 60, 48}));
  EXPECT_EQ(s.c.GetButton(1).rc, (CRect{60, 24, 120, 48}));
  s.c.OnSize(121, 49);  // odd sizes: the second button and the lower half take the extra pixel
  EXPECT_EQ(s.c.GetButton(0).rc, (CRect{0, 24, 60, 49}));
  EXPECT_EQ(s.c.GetButton(1).rc, (CRect{60, 24, 121, 49}));
  // One side of 9 makes the whole size refused, so the usable 120 and 48 are not taken over either
  // and 121 x 49 remains.
  s.c.OnSize(120, 9);
  s.c.OnSize(9, 48);
  EXPECT_EQ(s.c.GetWidth(), 121);
  EXPECT_EQ(s.c.GetHeight(), 49);
  EXPECT_EQ(s.c.GetSurface().GetHeight(), 49);
}

TEST(UpDnCtl, SunkenDisplay) {
  CBlockFont font;
  SetFontRasterizer(&font);
  Sel s;
  s.c.SetWindowText("ab");
  // The text must be drawn by now, since the rasterizer is taken away before the pixels are read;
  // this also keeps the global pointer from outliving font.
  SetFontRasterizer(nullptr);
  // Display: 120 x 24; black frame, grey face, dark grey top and left, white bottom and right.
  EXPECT_EQ(s.At(0, 0), kBlack);
  EXPECT_EQ(s.At(119, 23), kBlack);
  EXPECT_EQ(s.At(1, 22), kDarkGrey);   // from (1, bottom - 2) ...
  EXPECT_EQ(s.At(1, 1), kDarkGrey);    // ... up to (1, top + 1) ...
  EXPECT_EQ(s.At(118, 1), kDarkGrey);  // ... and on to (right - 1, top + 1), end left out
  EXPECT_EQ(s.At(119, 1), kBlack);
  EXPECT_EQ(s.At(2, 22), kWhite);
  EXPECT_EQ(s.At(117, 22), kWhite);
  EXPECT_EQ(s.At(118, 22), kWhite);
  EXPECT_EQ(s.At(118, 2), kWhite);
  EXPECT_EQ(s.At(1, 23), kBlack);
  EXPECT_EQ(s.At(60, 20), kFace);
  // The text starts 3 pixels in and 2 down: 12 x 10 black pixels.
  EXPECT_EQ(s.At(3, 2), kBlack);
  // The last text pixel is 3 + 12 - 1 = 14 across and 2 + 10 - 1 = 11 down; the next two checks
  // lie just outside it.
  EXPECT_EQ(s.At(14, 11), kBlack);
  EXPECT_EQ(s.At(15, 11), kFace);
  EXPECT_EQ(s.At(3, 12), kFace);
}

TEST(UpDnCtl, ButtonsTrackTheMouse) {
  Sel s;
  CFakeSite site;
  s.c.AttachSite(&site);
  s.c.SetList("a|b|c");
  s.c.SetIndex(1);
  s.panel.notes.clear();
  s.c.OnLButtonDown({10, 30});
  EXPECT_TRUE(s.c.GetButton(0).bPressed);
  EXPECT_EQ(site.nCaptures, 1);
  s.c.OnMouseMove({10, 5});  // off the button: no longer pressed
  EXPECT_FALSE(s.c.GetButton(0).bPressed);
  s.c.OnLButtonUp({10, 5});  // released off the button: no click
  // The capture is given back even when the release is no click.
  EXPECT_EQ(site.nReleases, 1);
  EXPECT_TRUE(s.panel.notes.empty());
  // Passing over the other button and coming back keeps the press with button 0, so the release at
  // (12, 31) steps from index 1 to 0.
  s.c.OnLButtonDown({10, 30});
  s.c.OnMouseMove({70, 30});
  s.c.OnMouseMove({12, 31});
  s.c.OnLButtonUp({12, 31});
  EXPECT_EQ(s.c.GetWindowText(), "a");
  EXPECT_EQ(s.panel.notes.size(), 1u);
  s.c.OnLButtonDown({10, 30});  // now disabled
  EXPECT_FALSE(s.c.GetButton(0).bPressed);
  s.c.OnLButtonDown({60, 10});  // the display takes no clicks
  s.c.OnLButtonUp({60, 10});
  EXPECT_EQ(s.panel.notes.size(), 1u);
  CRecordingTarget dc;
  s.c.OnPaint(dc);
  EXPECT_EQ(dc.nBlits, 1);
  // site is destroyed before s, so the control must let go of it first.
  s.c.AttachSite(nullptr);
}
