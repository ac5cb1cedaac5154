/*
 * Lays out the file source's and the file writer's panels with one function, so that they differ
 * only in number, width and browse button.
 */
#include "modules/audio/WaveFileDialog.h"

#include "framework/Types.h"

namespace {
CDialogTemplate MakeFileDialog(int nID, int cx, int nBrowseID, const char* pszBrowse) {
  CDialogTemplate t;
  t.nID = nID;
  t.cx = cx;
  t.cy = 64;
  t.strFontFace = "MS Sans Serif";
  t.nPointSize = 8;
  // The edit field gives way to the browse button: for cx = 181 it runs from 7 to 127 and the
  // button from 132 to 174, which leaves a margin of 7.
  const int nEditRight = cx - 54;
  t.controls = {
      {-1, EControlKind::LText, "File Name:", 7, 5, 60, 8},
      {IDC_WAVE_FILENAME, EControlKind::Edit, "", 7, 15, nEditRight - 7, 12, CS_TABSTOP | CS_BORDER},
      {nBrowseID, EControlKind::PushButton, pszBrowse, nEditRight + 5, 14, 42, 14, CS_TABSTOP},
      {IDC_WAVE_PROGRESS, EControlKind::LText, "", 7, 31, cx - 14, 8},
      {IDOK, EControlKind::DefPushButton, "Set", 7, 43, 50, 14, CS_TABSTOP | CS_GROUP},
      {IDCANCEL, EControlKind::PushButton, "Cancel", 63, 43, 50, 14, CS_TABSTOP},
  };
  return t;
}
}  // namespace

const CDialogTemplate kWaveFileDialog = MakeFileDialog(IDD_WAVEFILE, 181, IDC_WAVEFILE_OPEN, "Open...");
const CDialogTemplate kWaveSaveDialog = MakeFileDialog(IDD_WAVESAVE, 185, IDC_WAVESAVE_SELECT, "Select...");
