// The FAX receiver's panel and its control ids.
#pragma once

#include "framework/DialogTemplate.h"

enum : int {
  IDC_FAXRX_LPM_60 = 300,  // radio buttons "Lines/Min."
  IDC_FAXRX_LPM_90 = 301,
  IDC_FAXRX_LPM_120 = 302,
  IDC_FAXRX_LPM_240 = 303,
  IDC_FAXRX_LPM_100 = 304,
  IDC_FAXRX_LPM_AUTO = 308,  // 0: the rate the phasing shows
  IDC_FAXRX_IOC_576 = 305,  // radio buttons "IOC"
  IDC_FAXRX_IOC_288 = 306,
  IDC_FAXRX_IOC_AUTO = 307,
  IDC_FAXRX_AUTOSTART = 310,  // check boxes
  IDC_FAXRX_PHASING = 311,
  IDC_FAXRX_AUTOSLANT = 312,
  IDC_FAXRX_AUTOSAVE = 313,
  IDC_FAXRX_FOLDER = 314,  // edit box, the save folder
  IDC_FAXRX_STATE = 320,   // state text
  IDC_FAXRX_MODE = 321,    // IOC and line rate in use
  IDC_FAXRX_MEASURED = 322,  // clock factor and offset
  IDC_FAXRX_SAVED = 323,   // the last chart saved
  IDC_FAXRX_START = 330,   // buttons
  IDC_FAXRX_STOP = 331,
  IDC_FAXRX_SAVE = 332,
  IDC_FAXRX_CLOCK = 340,       // knob, 0 .. 100
  IDC_FAXRX_CLOCK_EDIT = 341,  // clock factor, "%.6f"
  IDC_FAXRX_CLOCK_SET = 342,
};

extern const CDialogTemplate kFAXReceiverDialog;
