// The picture modules' panels as their dialogs declare them: ids, sizes,
// control kinds and texts, and the fixed sizes of the custom controls.
#include <gtest/gtest.h>

#include "framework/Types.h"
#include "modules/imaging/DIBFileDialog.h"
#include "modules/imaging/FAXDialog.h"
#include "modules/imaging/ImageShiftDialog.h"
#include "modules/imaging/ImageStretchDialog.h"
#include "modules/imaging/ImageViewDialog.h"
#include "modules/imaging/SSTVDialog.h"

namespace {

using K = EControlKind;

// One row of expectations for a control, which the test finds in the template by nID. The class
// name is compared for every kind of control, not only for K::Custom.
struct CControlCase {
  int nID;
  EControlKind eKind;
  const char* pszText;
  const char* pszClass;
};

// The expected id and size of one panel, with the controls to look up in it. pTemplate only points
// at the dialog's own template and owns nothing.
struct CPanelCase {
  const char* pszName;
  const CDialogTemplate* pTemplate;
  int nID, cx, cy;
  std::vector<CControlCase> controls;
};

// Both tests walk this table. Each call builds a new vector, and a range-for directly over the
// returned value keeps it alive for the whole loop.
std::vector<CPanelCase> Panels() {
  return {
      {"Image Viewer",
       &kImageViewDialog,
       118,
       297,
       12,
       {{151, K::PushButton, "Clear", ""},
        {148, K::Edit, "", ""},
        {149, K::DefPushButton, "Set", ""},
        {150, K::PushButton, "Cancel", ""},
        {203, K::LText, "", ""}}},
      {"Bitmap Image File",
       &kDIBFileDialog,
       128,
       181,
       64,
       {{IDOK, K::DefPushButton, "Set", ""},
        {IDCANCEL, K::PushButton, "Cancel", ""},
        {124, K::Edit, "", ""},
        {203, K::LText, "", ""},
        {125, K::PushButton, "Open...", ""}}},
      {"SSTV Image Converter",
       &kSSTVDialog,
       119,
       129,
       100,
       {{146, K::Custom, "", "RotaryCtl"},
        {211, K::Custom, "", "UpDownCtl"},
        {221, K::CheckBox, "Wait For Frame Sync", ""},
        {222, K::CheckBox, "Wait For Line Sync", ""},
        {223, K::CheckBox, "Stop At Last Line", ""},
        {224, K::CheckBox, "Use Palette Indicies", ""},
        {218, K::LText, "<status>", ""},
        {115, K::LText, "<sample rate>", ""},
        {210, K::PushButton, "Resync", ""}}},
      {"FAX Image Converter",
       &kFAXDialog,
       116,
       97,
       128,
       {{160, K::RadioButton, "120", ""},
        {161, K::RadioButton, "240", ""},
        {162, K::RadioButton, "Var.", ""},
        {153, K::Edit, "", ""},
        {165, K::RadioButton, "48", ""},
        {166, K::RadioButton, "96", ""},
        {146, K::Custom, "", "RotaryCtl"},
        {170, K::CheckBox, "Invert", ""},
        {204, K::Auto3State, "Use Palette Indicies", ""}}},
      {"Image Stretcher", &kImageStretchDialog, 129, 69, 32, {{205, K::Custom, "", "UpDownCtl"}}},
      {"Image Shifter",
       &kImageShiftDialog,
       132,
       45,
       64,
       {{206, K::CheckBox, "Pervert", ""}, {208, K::Custom, "", "RotaryCtl"}}},
  };
}

// Matches only controls whose id is -1, by their exact text. The FAX panel alone has three such
// labels, so a lookup by id could not tell them apart.
bool HasLabel(const CDialogTemplate& t, const std::string& str) {
  for (const CDialogControl& c : t.controls)
    if (c.nID == -1 && c.strText == str) return true;
  return false;
}

}  // namespace

// The table is a lower limit: each listed control must be present and match, but a control in the
// template that is not listed goes unnoticed here.
TEST(PicturePanels, DialogsHoldTheirControls) {
  for (const CPanelCase& p : Panels()) {
    SCOPED_TRACE(p.pszName);
    const CDialogTemplate& t = *p.pTemplate;
    EXPECT_EQ(t.nID, p.nID);
    EXPECT_EQ(t.cx, p.cx);
    EXPECT_EQ(t.cy, p.cy);
    for (const CControlCase& c : p.controls) {
      const CDialogControl* pc = t.Find(c.nID);
      // The lines below dereference pc, so a missing control has to end the test at once. The
      // remaining panels and the label checks are then not reached.
      ASSERT_NE(pc, nullptr) << "id " << c.nID;
      EXPECT_EQ(pc->eKind, c.eKind) << "id " << c.nID;
      EXPECT_EQ(pc->strText, c.pszText) << "id " << c.nID;
      EXPECT_EQ(pc->strClass, c.pszClass) << "id " << c.nID;
    }
  }
  EXPECT_TRUE(HasLabel(kImageViewDialog, "Buffer lines:"));
  EXPECT_TRUE(HasLabel(kDIBFileDialog, "File Name:"));
  EXPECT_TRUE(HasLabel(kSSTVDialog, "Skew"));
  EXPECT_TRUE(HasLabel(kFAXDialog, "Skew"));
  EXPECT_TRUE(HasLabel(kFAXDialog, "Lines/Min."));
  EXPECT_TRUE(HasLabel(kFAXDialog, "Lines/In."));
  EXPECT_TRUE(HasLabel(kImageShiftDialog, "Shift"));
}

// Walks the templates' own control lists rather than the expected rows, so a custom control added
// to one of these panels is checked too.
TEST(PicturePanels, CustomControlsHaveTheirFixedSizes) {
  // Knobs are 16 x 16 or 36 x 36 dialog units, selectors 60 x 24 or 72 x 24.
  for (const CPanelCase& p : Panels()) {
    for (const CDialogControl& c : p.pTemplate->controls) {
      if (c.eKind != K::Custom) continue;
      SCOPED_TRACE(std::string(p.pszName) + ", id " + std::to_string(c.nID));
      if (c.strClass == "RotaryCtl") {
        EXPECT_TRUE((c.cx == 16 && c.cy == 16) || (c.cx == 36 && c.cy == 36)) << c.cx << " x " << c.cy;
      } else {
        // Only two custom classes are known here, so a custom control of a third class fails at
        // this line.
        EXPECT_EQ(c.strClass, "UpDownCtl");
        EXPECT_TRUE((c.cx == 60 || c.cx == 72) && c.cy == 24) << c.cx << " x " << c.cy;
      }
      // The right and bottom edges must stay inside the panel. The Image Stretcher is 69 x 32, so
      // a selector of 60 x 24 may start at x = 9 and y = 8 at most, and one 72 wide could not fit.
      EXPECT_LE(c.x + c.cx, p.pTemplate->cx);
      EXPECT_LE(c.y + c.cy, p.pTemplate->cy);
    }
  }
}
