// The SSTV converter's panel (dialog 119) and its control ids.
#pragma once

#include "framework/DialogTemplate.h"

enum : int {
  IDC_SSTV_RATE = 115,       // "Sample Rate: %6.3f kHz"
  IDC_SSTV_SKEW = 146,       // knob, 0 .. 100
  IDC_SSTV_RESYNC = 210,     // push button
  IDC_SSTV_MODE = 211,       // up/down selector
  IDC_SSTV_STATUS = 218,     // "Running" / "Stopped"
  IDC_SSTV_FRAMESYNC = 221,  // check boxes, stored only
  IDC_SSTV_LINESYNC = 222,
  IDC_SSTV_STOPATLAST = 223,
  IDC_SSTV_USEPALETTE = 224,
};

extern const CDialogTemplate kSSTVDialog;
