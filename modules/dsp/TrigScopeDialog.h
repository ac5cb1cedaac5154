// The triggered oscilloscope's control strip: the oscilloscope's strip
// (dialog 107) with the trigger and cursor controls beside it.
#pragma once

#include "framework/DialogTemplate.h"

enum : int {
  IDD_TRIGSCOPE = 143,
  IDC_TRIG_LEVEL = 140,
  IDC_TRIG_SET = 141,
  IDC_TRIG_RISING = 142,
  IDC_TRIG_FALLING = 143,
  IDC_TRIG_PRE = 144,
  IDC_TRIG_AUTO = 145,
  IDC_TRIG_NORMAL = 146,
  IDC_TRIG_SINGLE = 147,
  IDC_TRIG_ARM = 148,
  IDC_TRIG_LED = 149,
  IDC_CURSOR_OFF = 150,
  IDC_CURSOR_TIME = 151,
  IDC_CURSOR_LEVEL = 152,
};

// Built on first use from the oscilloscope's template.
const CDialogTemplate& TrigScopeDialog();
