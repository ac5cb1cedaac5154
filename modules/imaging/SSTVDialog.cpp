/*
 * Defines the SSTV converter's panel as constant data: knob, mode selector, status and Resync
 * above, four check boxes below.
 */
#include "modules/imaging/SSTVDialog.h"

// The check boxes sit 9 units apart and the last ends at 89 + 9 = 98 of 100, so another row needs
// a taller panel. The bracketed texts are just initial contents.
const CDialogTemplate kSSTVDialog = {
    119,
    "",
    0,
    0,
    129,
    100,
    "",
    0,
    {
        {-1, EControlKind::CText, "Skew", 4, 3, 40, 8},
        {IDC_SSTV_SKEW, EControlKind::Custom, "", 6, 12, 36, 36, CS_NONE, "RotaryCtl"},
        {IDC_SSTV_MODE, EControlKind::Custom, "", 52, 4, 72, 24, CS_NONE, "UpDownCtl"},
        {IDC_SSTV_STATUS, EControlKind::LText, "<status>", 52, 32, 72, 8},
        {IDC_SSTV_RESYNC, EControlKind::PushButton, "Resync", 52, 42, 40, 12, CS_TABSTOP},
        {IDC_SSTV_RATE, EControlKind::LText, "<sample rate>", 4, 52, 121, 8},
        {IDC_SSTV_FRAMESYNC, EControlKind::CheckBox, "Wait For Frame Sync", 4, 62, 121, 9, CS_TABSTOP},
        {IDC_SSTV_LINESYNC, EControlKind::CheckBox, "Wait For Line Sync", 4, 71, 121, 9, CS_TABSTOP},
        {IDC_SSTV_STOPATLAST, EControlKind::CheckBox, "Stop At Last Line", 4, 80, 121, 9, CS_TABSTOP},
        {IDC_SSTV_USEPALETTE, EControlKind::CheckBox, "Use Palette Indicies", 4, 89, 121, 9, CS_TABSTOP},
    }};
