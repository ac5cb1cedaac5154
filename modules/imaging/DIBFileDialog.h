// Panel of the bitmap file source (dialog 128): a file name, Open..., a
// progress line, Set and Cancel.
#pragma once

#include "framework/DialogTemplate.h"

enum : int {
  IDD_DIBFILE = 128,
  IDI_DIBFILE = 128,
  IDC_DIBFILE_NAME = 124,      // edit box: the name shown
  IDC_DIBFILE_PROGRESS = 203,  // "Line %d"
  IDC_DIBFILE_OPEN = 125,      // push button: Open...
};

extern const CDialogTemplate kDIBFileDialog;
