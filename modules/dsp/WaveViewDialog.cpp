/*
 * Defines the oscilloscope's control strip as constant data, with the vertical controls left of a
 * dividing line and the horizontal ones right of it.
 */
#include "modules/dsp/WaveViewDialog.h"

// The values follow the order of CDialogTemplate's members, so none can be moved alone. The X half
// repeats the Y half 88 units further right: the scale selectors stand at 12 and 100, the position
// knobs at 20 and 108.
const CDialogTemplate kWaveViewDialog = {
    107,
    "",
    0,
    0,
    177,
    52,
    "MS Sans Serif",
    8,
    {
        {-1, EControlKind::LText, "Y", 4, 12, 8, 8},
        {IDC_WAVE_YSCALE, EControlKind::Custom, "", 12, 4, 60, 24, CS_NONE, "UpDownCtl"},
        {-1, EControlKind::LText, "Pos", 4, 36, 14, 8},
        {IDC_WAVE_YPOS, EControlKind::Custom, "", 20, 32, 16, 16, CS_NONE, "RotaryCtl"},
        {-1, EControlKind::CText, "Gnd", 44, 32, 24, 8},
        {IDC_WAVE_GROUND, EControlKind::Custom, "", 52, 41, 8, 8, CS_NONE, "IllumBtnCtl"},
        {-1, EControlKind::Line, "", 86, 4, 1, 44},
        {-1, EControlKind::LText, "X", 92, 12, 8, 8},
        {IDC_WAVE_XSCALE, EControlKind::Custom, "", 100, 4, 60, 24, CS_NONE, "UpDownCtl"},
        {-1, EControlKind::LText, "Pos", 92, 36, 14, 8},
        {IDC_WAVE_XPOS, EControlKind::Custom, "", 108, 32, 16, 16, CS_NONE, "RotaryCtl"},
        {-1, EControlKind::RText, "Pwr", 130, 37, 20, 8},
        {-1, EControlKind::GroupBox, "", 128, 30, 45, 20},
        {IDC_WAVE_POWER, EControlKind::Custom, "", 156, 37, 8, 8, CS_NONE, "IllumBtnCtl"},
    }};
