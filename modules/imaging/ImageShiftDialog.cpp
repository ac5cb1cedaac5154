/*
 * Defines the image shifter's panel as constant data: a captioned rotary knob above a single check
 * box, 45 by 64 units.
 */
#include "modules/imaging/ImageShiftDialog.h"

const CDialogTemplate kImageShiftDialog = {
    IDD_IMAGESHIFT,
    "",
    0,
    0,
    45,
    64,
    "",
    0,
    {
        {-1, EControlKind::CText, "Shift", 4, 3, 37, 8},
        {IDC_SHIFT_KNOB, EControlKind::Custom, "", 4, 12, 36, 36, CS_NONE, "RotaryCtl"},
        {IDC_SHIFT_REVERSE, EControlKind::CheckBox, "Pervert", 4, 51, 37, 10, CS_TABSTOP},
    }};
