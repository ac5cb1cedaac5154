// The spectrum analyser's control strip (dialog 108).
#pragma once

#include "framework/DialogTemplate.h"

enum : int {
  IDC_SPECTRUM_POWER = 131,
  IDC_SPECTRUM_SCALE = 133,
};

extern const CDialogTemplate kSpectrumDialog;

// The scale selector's items, separated by bars.
constexpr const char* kSpectrumScaleList = "Lin 0-100%|Log -20dB|Log -30dB|Log -40dB";
