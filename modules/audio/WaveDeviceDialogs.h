// Panels of the sound input module (dialog 109) and the sound player (dialog 121).
#pragma once

#include "framework/DialogTemplate.h"

enum : int {
  IDD_WAVEIN = 109,
  IDI_WAVEIN = 110,
  IDC_WAVEIN_DEVICE = 137,
  IDC_WAVEIN_BLOCKS = 138,
  IDC_WAVEIN_BLOCKINPUT = 139,
  IDC_WAVEIN_RATE = 115,
  IDD_WAVEPLAY = 121,
  IDI_WAVEPLAY = 121,
  IDC_WAVEPLAY_STATUS = 203,
};

extern const CDialogTemplate kWaveInDialog;
extern const CDialogTemplate kWavePlayDialog;
