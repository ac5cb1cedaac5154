#include <gtest/gtest.h>

#include "ControlTestUtil.h"
#include "controls/IBtnCtl.h"
#include "controls/LedCtl.h"
#include "controls/RegisterControls.h"
#include "controls/RotaryCtl.h"
#include "controls/UpDnCtl.h"
#include "framework/CustomControls.h"

namespace {

// A 40 x 20 illuminated button, id 140.
struct Btn {
  CIBtnCtl b;
  CRecordingPanel panel;
  // The size comes before the palette because the palette call builds the surface at the size
  // known by then; without one it would be 20 x 10.
  Btn() {
    b.SetParentClient(&panel, 140);
    b.OnSize(40, 20);
    b.OnPanelPalette(TestPalette());
  }
  // Widened to int so that a failed check prints a number; gtest would show a uint8_t as a
  // character.
  int At(int x, int y) const { return *b.GetSurface().GetPixelPtr(x, y); }
};

}  // namespace

TEST(IBtnCtl, UnlitLooksRaised) {
  Btn t;
  EXPECT_TRUE(t.b.IsUnlit());
  EXPECT_EQ(t.b.GetButtonRect(), (CRect{0, 0, 40, 20}));
  EXPECT_EQ(t.At(0, 0), kBlack);  // outline
  EXPECT_EQ(t.At(39, 19), kBlack);
  EXPECT_EQ(t.At(20, 10), kFace);
  EXPECT_EQ(t.At(1, 18), kWhite);  // highlight up the left ...
  EXPECT_EQ(t.At(1, 1), kWhite);   // ... and along the top
  EXPECT_EQ(t.At(37, 1), kWhite);
  EXPECT_EQ(t.At(38, 1), kFace);      // end pixel left out
  EXPECT_EQ(t.At(38, 2), kDarkGrey);  // shadow down the right ...
  EXPECT_EQ(t.At(38, 17), kDarkGrey);
  EXPECT_EQ(t.At(38, 18), kDarkGrey);  // ... and along the bottom
  EXPECT_EQ(t.At(2, 18), kDarkGrey);
}

// Lighting replaces the white left and top edges with the yellow fill, but the shadow on the right
// and the black outline stay.
TEST(IBtnCtl, LitIsYellowAtOnceWithoutHighlight) {
  Btn t;
  CFakeSite site;
  t.b.AttachSite(&site);
  t.b.SetUnlit(false);
  EXPECT_FALSE(t.b.IsUnlit());
  EXPECT_EQ(site.nUpdates, 1);
  EXPECT_EQ(t.At(20, 10), kYellow);
  EXPECT_EQ(t.At(1, 5), kYellow);
  EXPECT_EQ(t.At(5, 1), kYellow);
  EXPECT_EQ(t.At(38, 5), kDarkGrey);
  EXPECT_EQ(t.At(0, 5), kBlack);
  // The site is declared after the button and so destroyed first; detaching keeps the button from
  // holding a dangling pointer.
  t.b.AttachSite(nullptr);
}

TEST(IBtnCtl, PressingDrawsItPushedInAndReleasingClicks) {
  Btn t;
  CFakeSite site;
  t.b.AttachSite(&site);
  t.b.OnLButtonDown({20, 10});
  EXPECT_TRUE(t.b.IsPressed());
  EXPECT_EQ(site.nCaptures, 1);
  EXPECT_EQ(t.At(1, 18), kDarkGrey);  // shadow along the top and left
  EXPECT_EQ(t.At(1, 1), kDarkGrey);
  EXPECT_EQ(t.At(37, 1), kDarkGrey);
  EXPECT_EQ(t.At(38, 5), kFace);  // no shadow on the right
  EXPECT_TRUE(t.panel.notes.empty());
  // x = 100 lies beyond the 40-pixel width. The press stays armed while the mouse is held, so
  // moving back to (5, 5) pushes the button in again and the release there still clicks.
  t.b.OnMouseMove({100, 10});  // dragged off: raised again
  EXPECT_FALSE(t.b.IsPressed());
  EXPECT_EQ(t.At(1, 5), kWhite);
  t.b.OnMouseMove({5, 5});
  EXPECT_TRUE(t.b.IsPressed());
  t.b.OnLButtonUp({5, 5});
  EXPECT_FALSE(t.b.IsPressed());
  EXPECT_EQ(site.nReleases, 1);
  EXPECT_EQ(t.panel.notes, (std::vector<CNote>{{'C', BN_CLICKED, 0, 140}}));
  // Released off the button: no click.
  t.b.OnLButtonDown({5, 5});
  t.b.OnLButtonUp({50, 5});
  EXPECT_EQ(t.panel.notes.size(), 1u);
  t.b.OnLButtonUp({5, 5});  // no press before: nothing
  EXPECT_EQ(t.panel.notes.size(), 1u);
  CRecordingTarget dc;
  t.b.OnPaint(dc);
  EXPECT_EQ(dc.nBlits, 1);
  EXPECT_EQ(dc.last.nWidth, 40);
  t.b.AttachSite(nullptr);
}

TEST(IBtnCtl, SmallSizesKeepTheOldSurfaceAndButton) {
  Btn t;
  // Each call has just one side of 9, so width and height are shown to be checked separately.
  t.b.OnSize(9, 30);
  t.b.OnSize(30, 9);
  EXPECT_EQ(t.b.GetSurface().GetWidth(), 40);
  EXPECT_EQ(t.b.GetButtonRect(), (CRect{0, 0, 40, 20}));
  EXPECT_EQ(t.b.GetWidth(), 40);
  CIBtnCtl fresh;  // the palette before any size builds the default 20 x 10
  fresh.OnPanelPalette(TestPalette());
  EXPECT_EQ(fresh.GetSurface().GetWidth(), 20);
  EXPECT_EQ(fresh.GetSurface().GetHeight(), 10);
}

TEST(LedCtl, GeometryOfATwelveByThirteenLamp) {
  CLedCtl led;
  led.OnSize(12, 13);
  led.OnPanelPalette(TestPalette());
  EXPECT_EQ(led.GetCenter(), (CPoint{6, 6}));
  EXPECT_EQ(led.GetRadius(), 7);
  led.SetColour(PALETTERGB(0, 255, 0));
  const CDIBSurface& d = led.GetDisplay();
  auto At = [&](int x, int y) { return int(*d.GetPixelPtr(x, y)); };
  const int kGreen = 250;
  // The outline runs off the edges: only the fill shows there.
  EXPECT_EQ(At(0, 6), kGreen);
  EXPECT_EQ(At(6, 0), kGreen);
  EXPECT_EQ(At(11, 6), kGreen);
  EXPECT_EQ(At(6, 12), kGreen);
  EXPECT_EQ(At(6, 6), kGreen);
  EXPECT_EQ(At(0, 0), kFace);  // corners show the background
  EXPECT_EQ(At(11, 12), kFace);
  EXPECT_EQ(At(1, 1), kBlack);  // the outline crosses the diagonal
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 12; ++x) {
      int v = At(x, y);
      EXPECT_TRUE(v == kGreen || v == kBlack || v == kFace) << x << "," << y;
    }
  // New surfaces (a new palette) take the colour again, though it is the same.
  led.OnPanelPalette(TestPalette());
  led.SetColour(PALETTERGB(0, 255, 0));
  EXPECT_EQ(At(6, 6), kGreen);
}

TEST(LedCtl, ColourChangesKeepTheBackgroundCopy) {
  CLedCtl led;
  CFakeSite site;
  site.rcInParent = {10, 10, 22, 23};
  led.AttachSite(&site);
  led.OnSize(12, 13);
  led.OnPanelPalette(TestPalette());
  CRecordingTarget dc;
  led.OnPaint(dc);
  EXPECT_EQ(site.nCopies, 1);
  EXPECT_EQ(site.rcAsked, (CRect{10, 10, 22, 23}));
  EXPECT_TRUE(led.IsBackgroundCaptured());
  EXPECT_EQ(*dc.last.Pixel(0, 0), 78);
  EXPECT_EQ(*dc.last.Pixel(11, 12), 77);
  EXPECT_EQ(*dc.last.Pixel(6, 6), kBlack);  // the default colour
  int nUpdates = site.nUpdates;
  led.SetColour(PALETTERGB(0, 255, 0));
  EXPECT_EQ(site.nUpdates, nUpdates + 1);
  // The same colour again (a module sets it after every record): nothing drawn.
  const int nInvalid = site.nInvalidates;
  led.SetColour(PALETTERGB(0, 255, 0));
  EXPECT_EQ(site.nUpdates, nUpdates + 1);
  EXPECT_EQ(site.nInvalidates, nInvalid);
  led.SetColour(PALETTERGB(76, 76, 76));
  EXPECT_EQ(*led.GetDisplay().GetPixelPtr(6, 6), 232);  // grey step 6
  EXPECT_EQ(*led.GetDisplay().GetPixelPtr(11, 12), 77);
  led.OnPaint(dc);
  EXPECT_EQ(site.nCopies, 1);
  EXPECT_TRUE(led.OnEraseBackground(dc));
  // A new size or palette takes a fresh copy at the next paint.
  led.OnSize(20, 20);
  EXPECT_FALSE(led.IsBackgroundCaptured());
  led.OnPaint(dc);
  EXPECT_EQ(site.nCopies, 2);
  led.OnSize(8, 30);  // ignored
  EXPECT_EQ(led.GetDisplay().GetWidth(), 20);
  led.AttachSite(nullptr);
}

TEST(CustomControls, RegisteredByClassName) {
  RegisterControlClasses();
  // The second call checks that registering twice does no harm.
  RegisterControlClasses();
  // An unregistered name gives null, and dynamic_cast passes null through, so a missing class
  // fails the check instead of crashing.
  EXPECT_NE(dynamic_cast<CRotaryCtl*>(CreateControlOfClass("RotaryCtl").get()), nullptr);
  EXPECT_NE(dynamic_cast<CUpDnCtl*>(CreateControlOfClass("UpDownCtl").get()), nullptr);
  EXPECT_NE(dynamic_cast<CIBtnCtl*>(CreateControlOfClass("IllumBtnCtl").get()), nullptr);
  EXPECT_NE(dynamic_cast<CLedCtl*>(CreateControlOfClass("LedCtl").get()), nullptr);
  EXPECT_EQ(CreateControlOfClass("NoSuchCtl"), nullptr);
}
