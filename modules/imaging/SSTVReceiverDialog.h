// The SSTV receiver's panel and its control ids.
#pragma once

#include "framework/DialogTemplate.h"

enum : int {
  IDD_SSTVRX = 140,
  IDI_SSTVRX = 140,
  IDC_SSTVRX_MODE = 1101,        // drop-down list: Automatic, then the modes
  IDC_SSTVRX_AUTOSLANT = 1102,   // check boxes
  IDC_SSTVRX_AUTOSAVE = 1103,
  IDC_SSTVRX_FOLDER = 1104,      // edit box, the save folder
  IDC_SSTVRX_CLOCK = 1105,       // knob, 0 .. 100
  IDC_SSTVRX_CLOCK_EDIT = 1106,  // manual clock factor, "%.6f"
  IDC_SSTVRX_CLOCK_SET = 1107,
  IDC_SSTVRX_STATE = 1110,       // mode received, or waiting
  IDC_SSTVRX_LINES = 1111,       // lines received of the total
  IDC_SSTVRX_MEASURED = 1112,    // clock factor and tuning offset
  IDC_SSTVRX_QUALITY = 1113,     // sync quality
  IDC_SSTVRX_SAVED = 1114,       // the last picture saved, or why not
  IDC_SSTVRX_RESET = 1120,       // buttons
  IDC_SSTVRX_SAVE = 1121,
};

extern const CDialogTemplate kSSTVReceiverDialog;
