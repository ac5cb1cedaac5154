/*
 * Builds the SSTV transmitter's panel once, as a constant: settings above a dividing line, status
 * below.
 */
#include "modules/imaging/SSTVTransmitterDialog.h"

namespace {
CDialogTemplate MakeDialog() {
  CDialogTemplate t;
  t.nID = IDD_SSTVTX;
  t.cx = 170;
  t.cy = 94;
  t.strFontFace = "MS Sans Serif";
  t.nPointSize = 8;
  // The divider lies at 66. The status text is 16 high, twice the info text, and ends at 72 + 16 =
  // 88 of 94.
  t.controls = {
      {-1, EControlKind::LText, "Mode:", 6, 7, 40, 8},
      {IDC_SSTVTX_MODE, EControlKind::ComboBox, "", 50, 5, 114, 120, CS_TABSTOP},
      {IDC_SSTVTX_INFO, EControlKind::LText, "", 52, 21, 112, 8},
      {-1, EControlKind::LText, "Callsign:", 6, 34, 40, 8},
      {IDC_SSTVTX_CALL, EControlKind::Edit, "", 50, 32, 60, 12, CS_TABSTOP | CS_BORDER},
      {IDC_SSTVTX_CWID, EControlKind::CheckBox, "CW ID", 116, 33, 48, 10, CS_TABSTOP},
      {-1, EControlKind::LText, "Amplitude:", 6, 52, 40, 8},
      {IDC_SSTVTX_AMPLITUDE, EControlKind::ScrollBar, "", 50, 51, 88, 10, CS_TABSTOP},
      {IDC_SSTVTX_LEVEL, EControlKind::LText, "", 142, 52, 22, 8},
      {-1, EControlKind::Line, "", 6, 66, 158, 1},
      {IDC_SSTVTX_STATUS, EControlKind::LText, "", 6, 72, 158, 16},
  };
  return t;
}
}  // namespace

// The included header declares this extern; without that, a const at namespace scope would be
// private to this file.
const CDialogTemplate kSSTVTransmitterDialog = MakeDialog();
