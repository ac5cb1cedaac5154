/*
 * Builds the waterfall strip's dialog template once, while the program's static objects are
 * initialised, and publishes it as a constant. MakeWaterfallDialog fills a local template and
 * returns it by value, so the finished object is never changed afterwards. The drop-down lists
 * have no items in the template, so whoever makes the panel must add them.
 */
#include "modules/dsp/WaterfallDialog.h"

namespace {
// The controls form two rows, at about y 3 and y 18, in a strip 34 units high. The last button
// ends at 364 + 26 = 390, which leaves the same 4-unit margin as on the left of the 394-unit
// strip. The labels all carry -1 because nothing looks them up.
CDialogTemplate MakeWaterfallDialog() {
  CDialogTemplate t;
  t.nID = IDD_WATERFALL;
  t.cx = 394;
  t.cy = 34;
  t.strFontFace = "MS Sans Serif";
  t.nPointSize = 8;
  t.controls = {
      {-1, EControlKind::LText, "Size", 4, 5, 16, 8},
      {IDC_WATERFALL_SIZE, EControlKind::ComboBox, "", 22, 3, 40, 100, CS_TABSTOP},
      {-1, EControlKind::LText, "Window", 66, 5, 26, 8},
      {IDC_WATERFALL_WINDOW, EControlKind::ComboBox, "", 94, 3, 64, 40, CS_TABSTOP},
      {-1, EControlKind::LText, "Avg", 162, 5, 14, 8},
      {IDC_WATERFALL_AVERAGE, EControlKind::Edit, "", 178, 3, 20, 12, CS_TABSTOP | CS_BORDER | CS_NUMBER},
      {IDC_WATERFALL_PEAK, EControlKind::CheckBox, "Peak hold", 204, 4, 44, 10, CS_TABSTOP},
      {IDC_WATERFALL_TRACE, EControlKind::CheckBox, "Trace", 250, 4, 32, 10, CS_TABSTOP},
      {-1, EControlKind::LText, "Speed", 286, 5, 22, 8},
      {IDC_WATERFALL_SPEED, EControlKind::ComboBox, "", 310, 3, 50, 90, CS_TABSTOP},
      {-1, EControlKind::LText, "Floor", 4, 20, 18, 8},
      {IDC_WATERFALL_FLOOR, EControlKind::Edit, "", 24, 18, 26, 12, CS_TABSTOP | CS_BORDER},
      {-1, EControlKind::LText, "Range", 54, 20, 22, 8},
      {IDC_WATERFALL_RANGE, EControlKind::Edit, "", 78, 18, 22, 12, CS_TABSTOP | CS_BORDER},
      {IDC_WATERFALL_AUTO, EControlKind::CheckBox, "Auto", 104, 19, 28, 10, CS_TABSTOP},
      {-1, EControlKind::LText, "Span", 136, 20, 18, 8},
      {IDC_WATERFALL_SPAN, EControlKind::Edit, "", 156, 18, 32, 12, CS_TABSTOP | CS_BORDER},
      {-1, EControlKind::LText, "Centre", 192, 20, 24, 8},
      {IDC_WATERFALL_CENTRE, EControlKind::Edit, "", 218, 18, 32, 12, CS_TABSTOP | CS_BORDER},
      {IDC_WATERFALL_FULL, EControlKind::PushButton, "Full", 254, 18, 22, 12, CS_TABSTOP},
      {-1, EControlKind::LText, "Markers", 280, 20, 28, 8},
      {IDC_WATERFALL_MARKERS, EControlKind::ComboBox, "", 310, 18, 50, 50, CS_TABSTOP},
      {IDC_WATERFALL_CLEAR, EControlKind::PushButton, "Clear", 364, 18, 26, 12, CS_TABSTOP},
  };
  return t;
}
}  // namespace

// The header's extern declaration must be seen first, since a const object at namespace scope
// would otherwise be local to this file.
const CDialogTemplate kWaterfallDialog = MakeWaterfallDialog();
