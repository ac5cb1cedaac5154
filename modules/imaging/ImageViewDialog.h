// The image viewer's strip along the bottom of its frame (dialog 118).
#pragma once

#include "framework/DialogTemplate.h"

enum : int {
  IDC_IMAGE_LINES = 148,   // edit box: Buffer lines
  IDC_IMAGE_SET = 149,     // default push button
  IDC_IMAGE_CANCEL = 150,  // push button
  IDC_IMAGE_CLEAR = 151,   // push button
  IDC_IMAGE_STATUS = 203,  // "%d lines received"
};

extern const CDialogTemplate kImageViewDialog;
