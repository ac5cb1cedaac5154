// Panel of the signal generator (dialog 102).
#pragma once

#include "framework/DialogTemplate.h"

// Numbers the signal generator's panel and its controls and declares the panel's template; 111
// serves both IDI_SIGGEN and IDC_SIGGEN_FREQ, so values are not unique here.
enum : int {
  IDD_SIGGEN = 102,
  IDI_SIGGEN = 111,
  IDC_SIGGEN_FREQ = 111,
  IDC_SIGGEN_SET = 140,
  IDC_SIGGEN_CE = 141,
  IDC_SIGGEN_SHAPE = 114,
  IDC_SIGGEN_AMPLITUDE = 118,
  IDC_SIGGEN_BLOCK = 120,
  IDC_SIGGEN_PASS = 121,
  IDC_SIGGEN_ADD = 122,
  IDC_SIGGEN_MULTIPLY = 123,
  IDC_SIGGEN_AM = 124,
  IDC_SIGGEN_FM = 125,
};

extern const CDialogTemplate kSigGenDialog;
