// Panel of the image shifter (dialog 132).
#pragma once

#include "framework/DialogTemplate.h"

enum : int {
  IDD_IMAGESHIFT = 132,
  IDI_IMAGESHIFT = 130,
  IDC_SHIFT_REVERSE = 206,  // check box "Pervert": mirror each line
  IDC_SHIFT_KNOB = 208,     // knob: shift 0 .. line width
};

extern const CDialogTemplate kImageShiftDialog;
