#include <gtest/gtest.h>

#include <cmath>

#include "ControlTestUtil.h"
#include "controls/RotaryCtl.h"

namespace {

// A 36 x 36 knob (centre 18, 18; radius 19) on a recording panel, id 128.
struct Knob {
  CRotaryCtl k;
  CRecordingPanel panel;
  explicit Knob(int size = 36) {
    k.SetParentClient(&panel, 128);
    k.OnSize(size, size);
    k.OnPanelPalette(TestPalette());
  }
  int Composed(int x, int y) const { return *k.GetComposed().GetPixelPtr(x, y); }
};

}  // namespace

TEST(RotaryCtl, Defaults) {
  CRotaryCtl k;
  EXPECT_EQ(k.GetRangeMin(), 0);
  EXPECT_EQ(k.GetRangeMax(), 100);
  EXPECT_EQ(k.GetPos(), 50);
  EXPECT_FALSE(k.IsDragging());
}

TEST(RotaryCtl, PositionFromTheMousePoint) {
  struct {
    int min, max, x, y, pos;
    const char* where;
  } cases[] = {
      {0, 100, 18, 30, 100, "straight below: angle -pi/2, past the lower-right end"},
      {0, 100, 17, 30, 0, "just left of straight below: past the lower-left end"},
      {0, 100, 18, 18, 84, "the centre counts as a point to the right"},
      {0, 100, 30, 18, 84, "straight right"},
      {0, 100, 18, 0, 51, "straight above: 49.9999999999978 truncated"},
      {0, 400, 18, 0, 201, "straight above: 199.999999999991 truncated"},
      {0, 100, 6, 18, 17, "straight left"},
      {0, 100, 30, 30, 100, "lower right, on the end ray"},
      {0, 100, 6, 30, 0, "lower left, on the end ray"},
      {0, 100, 30, 6, 67, "upper right"},
      {-50, 50, 18, 0, 1, "a range below zero"},
      {0, 100, 500, -300, 71, "far outside (the mouse is captured)"},
      {5, 5, 18, 0, 5, "an empty range"},
  };
  for (auto c : cases) {
    Knob t;
    t.k.SetRange(c.min, c.max);
    EXPECT_EQ(t.k.PosFromPoint({c.x, c.y}), c.pos) << c.where;
  }
}

TEST(RotaryCtl, DraggingNotifiesOnEveryMoveAndOnRelease) {
  Knob t;
  CFakeSite site;
  t.k.AttachSite(&site);
  t.k.OnMouseMove({18, 0});  // not dragging: nothing
  EXPECT_TRUE(t.panel.notes.empty());
  t.k.OnLButtonDown({18, 18});
  EXPECT_TRUE(t.k.IsDragging());
  EXPECT_EQ(site.nCaptures, 1);
  t.k.OnMouseMove({18, 0});
  t.k.OnMouseMove({18, 0});  // unchanged position, notified all the same
  t.k.OnMouseMove({17, 300});
  t.k.OnLButtonUp({17, 300});
  EXPECT_FALSE(t.k.IsDragging());
  EXPECT_EQ(site.nReleases, 1);
  std::vector<CNote> want = {{'H', SB_THUMBTRACK, 84, 128},
                             {'H', SB_THUMBTRACK, 51, 128},
                             {'H', SB_THUMBTRACK, 51, 128},
                             {'H', SB_THUMBTRACK, 0, 128},
                             {'H', SB_THUMBPOSITION, 0, 128}};
  EXPECT_EQ(t.panel.notes, want);
  EXPECT_EQ(t.k.GetPos(), 0);
  EXPECT_GE(site.nUpdates, 4);  // repainted at once on every move
  t.k.OnLButtonUp({0, 0});      // not dragging: nothing more
  EXPECT_EQ(t.panel.notes.size(), 5u);
  t.k.AttachSite(nullptr);
}

TEST(RotaryCtl, KeysAndWheelTurnWithinTheRange) {
  using EKey = CCoreWindow::EKey;
  struct {
    int min, max, start;
    EKey key;
    int notches;  // used when key is not given
    int pos;
    const char* what;
  } cases[] = {
      {0, 100, 50, EKey::Right, 0, 51, "right: one up"},
      {0, 100, 50, EKey::Up, 0, 51, "up: one up"},
      {0, 100, 50, EKey::Left, 0, 49, "left: one down"},
      {0, 100, 50, EKey::Down, 0, 49, "down: one down"},
      {0, 400, 50, EKey::PageUp, 0, 90, "page up: a tenth of the range"},
      {0, 400, 50, EKey::PageDown, 0, 10, "page down"},
      {0, 5, 3, EKey::PageUp, 0, 4, "a tenth of a small range is still one"},
      {0, 100, 50, EKey::Home, 0, 0, "home: the minimum"},
      {0, 100, 50, EKey::End, 0, 100, "end: the maximum"},
      {0, 100, 100, EKey::Up, 0, 100, "stops at the maximum"},
      {0, 100, 0, EKey::Down, 0, 0, "stops at the minimum"},
      {0, 100, 150, EKey::Up, 0, 100, "set beyond the range: back into it"},
      {5, 5, 5, EKey::Up, 0, 5, "an empty range"},
      {0, 100, 50, EKey::Left, 3, 53, "wheel: three notches away"},
      {0, 100, 50, EKey::Left, -2, 48, "wheel: two notches back"},
  };
  for (auto c : cases) {
    Knob t;
    t.k.SetRange(c.min, c.max);
    t.k.SetPos(c.start);
    EXPECT_TRUE(c.notches ? t.k.OnMouseWheel(CPoint{18, 18}, 120 * c.notches) : t.k.OnKeyDown(c.key)) << c.what;
    EXPECT_EQ(t.k.GetPos(), c.pos) << c.what;
    // A turn by key or wheel is a finished turn: one notification, as at a release.
    std::vector<CNote> want = {{'H', SB_THUMBPOSITION, c.pos, 128}};
    EXPECT_EQ(t.panel.notes, want) << c.what;
  }
  // A fine wheel's small turns add up to a notch.
  Knob t;
  EXPECT_TRUE(t.k.TakesFocus());
  t.k.OnMouseWheel(CPoint{18, 18}, 60);
  EXPECT_TRUE(t.panel.notes.empty());
  t.k.OnMouseWheel(CPoint{18, 18}, 60);
  EXPECT_EQ(t.k.GetPos(), 51);
  EXPECT_EQ(t.panel.notes.size(), 1u);
}

TEST(RotaryCtl, AClickWithoutMovementSendsOneOfEach) {
  Knob t;  // no site: headless
  t.k.OnLButtonDown({30, 18});
  t.k.OnLButtonUp({30, 18});
  std::vector<CNote> want = {{'H', SB_THUMBTRACK, 84, 128}, {'H', SB_THUMBPOSITION, 84, 128}};
  EXPECT_EQ(t.panel.notes, want);
}

TEST(RotaryCtl, PositionTravelsInSixteenBits) {
  Knob t;
  t.k.SetRange(0, 100000);
  t.k.OnLButtonDown({17, 300});
  t.k.OnMouseMove({18, 300});
  EXPECT_EQ(t.k.GetPos(), 100000);
  EXPECT_EQ(t.panel.notes.back().pos, 100000 & 0xFFFF);
}

TEST(RotaryCtl, SetRangeClampsWithoutRepainting) {
  Knob t;
  CFakeSite site;
  t.k.AttachSite(&site);
  t.k.SetRange(0, 10);
  EXPECT_EQ(t.k.GetPos(), 10);
  t.k.SetRange(20, 30);
  EXPECT_EQ(t.k.GetPos(), 20);
  EXPECT_EQ(site.nInvalidates, 0);
  t.k.SetRange(0, 100);
  t.k.SetPos(150);  // stored as given, repainted at once
  EXPECT_EQ(t.k.GetPos(), 150);
  EXPECT_EQ(site.nUpdates, 1);
  EXPECT_TRUE(t.panel.notes.empty());
  t.k.AttachSite(nullptr);
}

TEST(RotaryCtl, PointerDotPositions) {
  // r = 19, e = 12, dot radius 2.
  struct {
    int pos, x, y;
  } cases[] = {{50, 18, 6}, {0, 10, 26}, {100, 26, 26}, {25, 7, 14}, {75, 29, 14}, {150, 6, 18}};
  for (auto c : cases) {
    Knob t;
    t.k.SetPos(c.pos);
    EXPECT_EQ(t.k.GetPointerPoint(), (CPoint{c.x, c.y})) << "position " << c.pos;
    // A white disc of radius 2 centred there.
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) {
        bool in = dx * dx + dy * dy <= 4;
        if (in) {
          EXPECT_EQ(t.Composed(c.x + dx, c.y + dy), kWhite) << c.pos << " at " << dx << "," << dy;
        }
      }
    EXPECT_NE(t.Composed(c.x + 3, c.y), kWhite) << c.pos;
  }
  Knob t;
  EXPECT_NEAR(t.k.PointerAngle(0), 225.0 * M_PI / 180, 1e-9);
  EXPECT_NEAR(t.k.PointerAngle(50), M_PI / 2, 1e-9);
  EXPECT_NEAR(t.k.PointerAngle(100), -M_PI / 4, 1e-9);
  t.k.SetRange(7, 7);  // no sweep: the pointer rests at the lower-left end
  EXPECT_NEAR(t.k.PointerAngle(7), 225.0 * M_PI / 180, 1e-9);
  t.k.SetPos(7);
  EXPECT_EQ(t.k.GetPointerPoint(), (CPoint{10, 26}));
}

TEST(RotaryCtl, FaceGeometry) {
  Knob t;
  const CDIBSurface& face = t.k.GetFace();
  auto F = [&](int x, int y) { return int(*face.GetPixelPtr(x, y)); };
  // r = 19, d = 13, outer disc w = 15, inner disc e = 9.
  EXPECT_EQ(F(0, 0), kCyan);
  EXPECT_EQ(F(35, 35), kCyan);
  EXPECT_EQ(F(18, 18), kGrey165);     // inner disc
  EXPECT_EQ(F(18 + 9, 18), kGrey51);  // its outline
  EXPECT_EQ(F(18 + 8, 18), kGrey165);
  EXPECT_EQ(F(18 + 10, 18), kGrey102);  // outer disc
  EXPECT_EQ(F(18 + 14, 18), kGrey102);
  EXPECT_EQ(F(18 + 15, 18), kCyan);  // outer outline in the key colour
  EXPECT_EQ(F(3, 18), kCyan);
  // Tick marks show between the disc and the radius.
  for (int y = 0; y <= 2; ++y) EXPECT_EQ(F(18, y), kBlack) << y;  // top
  EXPECT_EQ(F(35, 18), kBlack);                                   // right: cx + r lies beyond the edge
  EXPECT_EQ(F(1, 18), kBlack);                                    // left
  EXPECT_EQ(F(30, 30), kBlack);                                   // lower right, towards (31, 31)
  EXPECT_EQ(F(31, 31), kCyan);
  EXPECT_EQ(F(6, 30), kBlack);  // lower left
  EXPECT_EQ(F(18, 35), kCyan);  // no tick straight down
  EXPECT_EQ(F(6, 6), kBlack);   // upper left
  EXPECT_EQ(F(30, 6), kBlack);  // upper right
}

TEST(RotaryCtl, ComposedOverTheParentBackground) {
  Knob t;
  // The palette rebuilds the surfaces; the picture is composed at the next paint.
  EXPECT_EQ(t.Composed(18, 18), 0);
  CRecordingTarget headless;
  t.k.OnPaint(headless);
  EXPECT_EQ(headless.nBlits, 1);
  // Headless, the panel face colour shows around the disc.
  EXPECT_EQ(t.Composed(0, 0), kFace);
  EXPECT_EQ(t.Composed(33, 18), kFace);  // the key-coloured outline is transparent
  EXPECT_EQ(t.Composed(18, 18), kGrey165);
  EXPECT_EQ(t.Composed(18, 1), kBlack);

  CFakeSite site;
  t.k.AttachSite(&site);
  CRecordingTarget dc;
  t.k.OnPaint(dc);
  EXPECT_EQ(site.nCopies, 1);
  EXPECT_EQ(site.rcAsked, (CRect{40, 30, 76, 66}));
  EXPECT_EQ(dc.nBlits, 1);
  EXPECT_EQ(dc.last.nWidth, 36);
  EXPECT_EQ(*dc.last.Pixel(1, 0), 77);  // the parent's own pixels
  EXPECT_EQ(*dc.last.Pixel(0, 0), 78);  // top row first, as the host gave it
  EXPECT_EQ(*dc.last.Pixel(18, 18), kGrey165);
  t.k.OnPaint(dc);  // captured once per size or palette change
  EXPECT_EQ(site.nCopies, 1);
  t.k.OnPanelPalette(TestPalette());
  t.k.OnPaint(dc);
  EXPECT_EQ(site.nCopies, 2);
  EXPECT_TRUE(t.k.OnEraseBackground(dc));
  t.k.AttachSite(nullptr);
}

TEST(RotaryCtl, SmallSizesAreIgnored) {
  Knob t;
  t.k.OnSize(9, 40);
  t.k.OnSize(40, 9);
  EXPECT_EQ(t.k.GetComposed().GetWidth(), 36);
  EXPECT_EQ(t.k.GetRadius(), 19);
  t.k.OnSize(16, 20);
  EXPECT_EQ(t.k.GetComposed().GetWidth(), 16);
  EXPECT_EQ(t.k.GetRadius(), 9);
  EXPECT_EQ(t.k.GetCenterY(), 10);
}

TEST(RotaryCtl, PaletteBeforeSizeIsHarmless) {
  CRotaryCtl k;
  k.OnPanelPalette(TestPalette());
  CRecordingTarget dc;
  k.OnPaint(dc);
  k.SetPos(3);
  k.OnLButtonDown({0, 0});
  k.OnLButtonUp({0, 0});
  k.OnSize(36, 36);
  EXPECT_EQ(*k.GetComposed().GetPixelPtr(18, 18), kGrey165);
}
