// The FIR filter's panel: type, band edges and length.
#pragma once

#include "framework/DialogTemplate.h"

enum : int {
  IDC_FIR_HIGHPASS = 171,
  IDC_FIR_BANDPASS = 172,
  IDC_FIR_BANDSTOP = 173,
  IDC_FIR_LOWPASS = 174,
  IDC_FIR_ALLPASS = 175,
  IDC_FIR_EDGE0 = 180,
  IDC_FIR_EDGE1 = 181,
  IDC_FIR_SET = 140,
  IDC_FIR_CE = 141,
  IDC_FIR_N8 = 190,
  IDC_FIR_N32 = 191,
  IDC_FIR_N128 = 192,
};

extern const CDialogTemplate kFirDialog;  // dialog 120
