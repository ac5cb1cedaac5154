/*
 * Builds the SSTV receiver's panel once, as a constant that other code reads through the header's
 * extern declaration.
 */
#include "modules/imaging/SSTVReceiverDialog.h"

namespace {
// Members not set here keep the defaults of CDialogTemplate.
CDialogTemplate MakeDialog() {
  CDialogTemplate t;
  t.nID = IDD_SSTVRX;
  t.cx = 206;
  t.cy = 168;
  t.strFontFace = "MS Sans Serif";
  t.nPointSize = 8;
  // The group box spans 54 to 54 + 84 = 138 and frames the five texts listed after it. The last of
  // them is taller than the others and ends at 109 + 26 = 135, so little room is left before the
  // frame.
  t.controls = {
      {-1, EControlKind::LText, "Mode:", 4, 6, 40, 8},
      {IDC_SSTVRX_MODE, EControlKind::ComboBox, "", 52, 4, 100, 160, CS_GROUP | CS_TABSTOP},
      {IDC_SSTVRX_AUTOSLANT, EControlKind::CheckBox, "Auto slant", 4, 22, 70, 10, CS_TABSTOP},
      {IDC_SSTVRX_AUTOSAVE, EControlKind::CheckBox, "Auto save", 80, 22, 70, 10, CS_TABSTOP},
      {-1, EControlKind::LText, "Save folder:", 4, 40, 46, 8},
      {IDC_SSTVRX_FOLDER, EControlKind::Edit, "", 52, 38, 150, 12, CS_GROUP | CS_TABSTOP | CS_BORDER},
      {-1, EControlKind::CText, "Clock", 4, 56, 40, 8},
      {IDC_SSTVRX_CLOCK, EControlKind::Custom, "", 6, 65, 36, 36, CS_NONE, "RotaryCtl"},
      {IDC_SSTVRX_CLOCK_EDIT, EControlKind::Edit, "", 4, 104, 40, 12, CS_GROUP | CS_TABSTOP | CS_BORDER},
      {IDC_SSTVRX_CLOCK_SET, EControlKind::PushButton, "Set", 4, 120, 40, 14, CS_TABSTOP},
      {-1, EControlKind::GroupBox, "Reception", 52, 54, 150, 84},
      {IDC_SSTVRX_STATE, EControlKind::LText, "Stopped", 58, 65, 140, 9},
      {IDC_SSTVRX_LINES, EControlKind::LText, "", 58, 76, 140, 9},
      {IDC_SSTVRX_MEASURED, EControlKind::LText, "", 58, 87, 140, 9},
      {IDC_SSTVRX_QUALITY, EControlKind::LText, "", 58, 98, 140, 9},
      {IDC_SSTVRX_SAVED, EControlKind::LText, "", 58, 109, 140, 26},
      {IDC_SSTVRX_RESET, EControlKind::PushButton, "Reset", 52, 146, 46, 14, CS_GROUP | CS_TABSTOP},
      {IDC_SSTVRX_SAVE, EControlKind::PushButton, "Save", 104, 146, 46, 14, CS_TABSTOP},
  };
  return t;
}
}  // namespace

// Filled by a call during static initialisation, so initialisers in other source files cannot
// count on finding it ready.
const CDialogTemplate kSSTVReceiverDialog = MakeDialog();
