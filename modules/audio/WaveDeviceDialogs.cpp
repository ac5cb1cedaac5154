/*
 * Fills the two panel templates once, during static initialisation, so static initialisers in
 * other source files cannot count on finding them ready. The labels with id -1 share that number
 * and cannot be told apart by it.
 */
#include "modules/audio/WaveDeviceDialogs.h"

namespace {
CDialogTemplate MakeWaveInDialog() {
  CDialogTemplate t;
  t.nID = IDD_WAVEIN;
  t.cx = 181;
  t.cy = 52;
  t.strFontFace = "MS Sans Serif";
  t.nPointSize = 8;
  // The combo box ends at 52 + 125 = 177, which leaves the same margin of 4 in the width of 181 as
  // on the left.
  t.controls = {
      {-1, EControlKind::LText, "Input Device:", 4, 6, 46, 8},
      {IDC_WAVEIN_DEVICE, EControlKind::ComboBox, "", 52, 4, 125, 60, CS_TABSTOP},
      {-1, EControlKind::LText, "Blocks in queue:", 4, 22, 56, 8},
      {IDC_WAVEIN_BLOCKS, EControlKind::LText, "0", 62, 22, 30, 8},
      {IDC_WAVEIN_BLOCKINPUT, EControlKind::CheckBox, "Block Input", 112, 21, 60, 10, CS_TABSTOP},
      {IDC_WAVEIN_RATE, EControlKind::LText, "", 4, 38, 120, 8},
  };
  return t;
}

CDialogTemplate MakeWavePlayDialog() {
  CDialogTemplate t;
  t.nID = IDD_WAVEPLAY;
  t.cx = 120;
  t.cy = 24;
  t.strFontFace = "MS Sans Serif";
  t.nPointSize = 8;
  t.controls = {
      {IDC_WAVEPLAY_STATUS, EControlKind::LText, "Not configurable", 6, 8, 108, 8},
  };
  return t;
}
}  // namespace

const CDialogTemplate kWaveInDialog = MakeWaveInDialog();
const CDialogTemplate kWavePlayDialog = MakeWavePlayDialog();
