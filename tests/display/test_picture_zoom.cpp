// Fitting and zooming a picture into a window, the place it lands, and the
// stored form of the zoom.
#include <gtest/gtest.h>

#include "display/PictureZoom.h"

TEST(PictureZoom, FitsEitherWayAndFactorsStayAsSet) {
  CPictureZoom z;
  EXPECT_TRUE(z.IsFit());
  EXPECT_DOUBLE_EQ(z.Scale(320, 256, 640, 1000), 2.0);    // the width decides
  EXPECT_DOUBLE_EQ(z.Scale(1810, 400, 905, 1000), 0.5);   // a chart shrinks to fit
  EXPECT_DOUBLE_EQ(z.Scale(320, 256, 1000, 128), 0.5);    // the height decides
  EXPECT_DOUBLE_EQ(z.Scale(0, 0, 100, 100), 1.0);         // nothing to fit
  z.SetFactor(2.0);
  EXPECT_FALSE(z.IsFit());
  EXPECT_DOUBLE_EQ(z.Scale(320, 256, 10, 10), 2.0);
  z.SetFactor(1000.0);
  EXPECT_DOUBLE_EQ(z.Factor(), CPictureZoom::kMaxFactor);
  z.SetFactor(-1.0);  // refused
  EXPECT_DOUBLE_EQ(z.Factor(), CPictureZoom::kMaxFactor);
}

TEST(PictureZoom, TheWheelStepsFromWhatIsShownAndMeetsWholeFactors) {
  CPictureZoom z;
  z.Wheel(120, 0.9);  // from a fit of 90 %: 112.5 %, not snapped
  EXPECT_FALSE(z.IsFit());
  EXPECT_NEAR(z.Factor(), 1.125, 1e-9);
  z.SetFactor(1.6);
  z.Wheel(120, 1.6);  // 2.0 exactly
  EXPECT_DOUBLE_EQ(z.Factor(), 2.0);
  z.Wheel(-120, 1.25);  // back to 1:1
  EXPECT_DOUBLE_EQ(z.Factor(), 1.0);
  for (int i = 0; i < 100; ++i) z.Wheel(-120, z.Factor());
  EXPECT_DOUBLE_EQ(z.Factor(), CPictureZoom::kMinFactor);
}

TEST(PictureZoom, StoredFormReadsBackAndRefusesRubbish) {
  CPictureZoom z;
  EXPECT_EQ(z.ToString(), "fit");
  z.SetFactor(2.0);
  EXPECT_EQ(z.ToString(), "2");
  CPictureZoom r;
  ASSERT_TRUE(r.FromString("2"));
  EXPECT_DOUBLE_EQ(r.Factor(), 2.0);
  ASSERT_TRUE(r.FromString("fit"));
  EXPECT_TRUE(r.IsFit());
  for (const char* psz : {"", "x", "2x", "0", "-3", "nan", "inf"}) EXPECT_FALSE(r.FromString(psz)) << psz;
  EXPECT_TRUE(r.IsFit());
}

TEST(PictureZoom, APictureSmallerThanTheWindowIsCentredALargerOneScrolls) {
  EXPECT_EQ(PicturePlace(100, 50, 1.0, 300, 150, 7, 9), CRect(100, 50, 200, 100));
  EXPECT_EQ(PicturePlace(100, 50, 4.0, 300, 150, 20, 30), CRect(-20, -30, 380, 170));
  EXPECT_EQ(ScrollExtent(400, 300), 100);
  EXPECT_EQ(ScrollExtent(200, 300), 0);
}
