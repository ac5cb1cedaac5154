/*
 * Builds a wider control strip from the oscilloscope's own by appending trigger, sweep mode and
 * cursor controls, and returns the same object on every call.
 */
#include "modules/dsp/TrigScopeDialog.h"

#include "modules/dsp/WaveViewDialog.h"

const CDialogTemplate& TrigScopeDialog() {
  // Built on the first call rather than as a global, since a copy made during static
  // initialisation could run before kWaveViewDialog is filled.
  static const CDialogTemplate t = [] {
    // The oscilloscope's controls where they are, the trigger's to the right.
    CDialogTemplate d = kWaveViewDialog;
    d.nID = IDD_TRIGSCOPE;
    d.cx = 358;
    // CS_GROUP on the first button of each radio set keeps the three sets apart, so the order of
    // these entries matters.
    const std::vector<CDialogControl> more = {
        {-1, EControlKind::Line, "", 177, 4, 1, 44},
        {-1, EControlKind::LText, "Level", 182, 6, 20, 8},
        {IDC_TRIG_LEVEL, EControlKind::Edit, "", 203, 4, 36, 12, CS_TABSTOP | CS_BORDER},
        {IDC_TRIG_SET, EControlKind::DefPushButton, "Set", 242, 4, 22, 12, CS_TABSTOP},
        {IDC_TRIG_RISING, EControlKind::RadioButton, "Rise", 182, 20, 30, 9, CS_GROUP | CS_TABSTOP},
        {IDC_TRIG_FALLING, EControlKind::RadioButton, "Fall", 216, 20, 30, 9},
        {-1, EControlKind::LText, "Pre", 182, 36, 14, 8},
        {IDC_TRIG_PRE, EControlKind::Custom, "", 198, 32, 16, 16, CS_NONE, "RotaryCtl"},
        {IDC_TRIG_ARM, EControlKind::PushButton, "Arm", 222, 34, 26, 12, CS_TABSTOP},
        {IDC_TRIG_LED, EControlKind::Custom, "", 253, 36, 8, 8, CS_NONE, "LedCtl"},
        {-1, EControlKind::Line, "", 267, 4, 1, 44},
        {IDC_TRIG_AUTO, EControlKind::RadioButton, "Auto", 272, 6, 38, 9, CS_GROUP | CS_TABSTOP},
        {IDC_TRIG_NORMAL, EControlKind::RadioButton, "Normal", 272, 20, 38, 9},
        {IDC_TRIG_SINGLE, EControlKind::RadioButton, "Single", 272, 34, 38, 9},
        {-1, EControlKind::Line, "", 312, 4, 1, 44},
        {-1, EControlKind::LText, "Cursors", 317, 4, 36, 8},
        {IDC_CURSOR_OFF, EControlKind::RadioButton, "Off", 317, 15, 36, 9, CS_GROUP | CS_TABSTOP},
        {IDC_CURSOR_TIME, EControlKind::RadioButton, "Time", 317, 26, 36, 9},
        {IDC_CURSOR_LEVEL, EControlKind::RadioButton, "Level", 317, 37, 36, 9},
    };
    // Appending leaves the copied controls with their ids and positions, so code that looks up the
    // oscilloscope's controls works on this strip too.
    d.controls.insert(d.controls.end(), more.begin(), more.end());
    return d;
  }();
  return t;
}
