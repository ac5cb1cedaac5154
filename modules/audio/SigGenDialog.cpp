/*
 * Builds the signal generator's panel layout once, during static initialization, as a constant
 * template. Initializers of static objects in other source files cannot count on it being filled
 * yet.
 */
#include "modules/audio/SigGenDialog.h"

namespace {
CDialogTemplate MakeSigGenDialog() {
  CDialogTemplate t;
  t.nID = IDD_SIGGEN;
  t.cx = 161;
  t.cy = 100;
  t.strFontFace = "MS Sans Serif";
  t.nPointSize = 8;
  // Controls with ID -1 are captions and frames that no code needs to address. CS_GROUP stands on
  // Block alone, so the five radio buttons after it belong to its group and must stay directly
  // behind it. Their lower row ends at 87 + 9 = 96, inside the frame's 68 + 30 = 98.
  t.controls = {
      {-1, EControlKind::GroupBox, "Frequency", 4, 2, 153, 30},
      {IDC_SIGGEN_FREQ, EControlKind::Edit, "", 10, 13, 46, 12, CS_TABSTOP | CS_BORDER},
      {-1, EControlKind::LText, "Hz", 59, 15, 12, 8},
      {IDC_SIGGEN_SET, EControlKind::DefPushButton, "Set", 76, 12, 36, 14, CS_TABSTOP},
      {IDC_SIGGEN_CE, EControlKind::PushButton, "CE", 115, 12, 36, 14, CS_TABSTOP},
      {-1, EControlKind::LText, "Shape:", 6, 39, 36, 8},
      {IDC_SIGGEN_SHAPE, EControlKind::ComboBox, "", 44, 37, 64, 64, CS_TABSTOP},
      {-1, EControlKind::LText, "Amplitude:", 6, 55, 36, 8},
      {IDC_SIGGEN_AMPLITUDE, EControlKind::ScrollBar, "", 44, 54, 110, 10, CS_TABSTOP},
      {-1, EControlKind::GroupBox, "Input", 4, 68, 153, 30},
      {IDC_SIGGEN_BLOCK, EControlKind::RadioButton, "Block", 10, 77, 44, 9, CS_GROUP | CS_TABSTOP},
      {IDC_SIGGEN_PASS, EControlKind::RadioButton, "Pass", 58, 77, 44, 9},
      {IDC_SIGGEN_ADD, EControlKind::RadioButton, "Add", 106, 77, 44, 9},
      {IDC_SIGGEN_MULTIPLY, EControlKind::RadioButton, "Multiply", 10, 87, 44, 9},
      {IDC_SIGGEN_AM, EControlKind::RadioButton, "AM", 58, 87, 44, 9},
      {IDC_SIGGEN_FM, EControlKind::RadioButton, "FM", 106, 87, 44, 9},
  };
  return t;
}
}  // namespace

const CDialogTemplate kSigGenDialog = MakeSigGenDialog();
