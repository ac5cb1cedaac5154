// Panel of the WAVE file source (dialog 105) and of the WAVE file writer
// (dialog 127): a file name, a progress line, Set and Cancel.
#pragma once

#include "framework/DialogTemplate.h"

enum : int {
  IDD_WAVEFILE = 105,
  IDI_WAVEFILE = 108,
  IDD_WAVESAVE = 127,
  IDI_WAVESAVE = 126,
  IDC_WAVE_FILENAME = 124,
  IDC_WAVE_PROGRESS = 203,
  IDC_WAVEFILE_OPEN = 125,
  IDC_WAVESAVE_SELECT = 102,
};

extern const CDialogTemplate kWaveFileDialog;
extern const CDialogTemplate kWaveSaveDialog;
