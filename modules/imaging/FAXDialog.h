// The FAX converter's panel (dialog 116) and its control ids.
#pragma once

#include "framework/DialogTemplate.h"

enum : int {
  IDC_FAX_LPM_EDIT = 153,  // line rate for "Var.", "%7.3f"
  IDC_FAX_SKEW = 146,      // knob, 0 .. 100
  IDC_FAX_LPM_120 = 160,   // radio buttons "Lines/Min."
  IDC_FAX_LPM_240 = 161,
  IDC_FAX_LPM_VAR = 162,
  IDC_FAX_LPI_48 = 165,  // radio buttons "Lines/In."
  IDC_FAX_LPI_96 = 166,
  IDC_FAX_INVERT = 170,      // check box
  IDC_FAX_USEPALETTE = 204,  // three-state check box, read at each line start
};

extern const CDialogTemplate kFAXDialog;
