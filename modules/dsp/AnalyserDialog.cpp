/*
 * Lays out a strip of 133 by 32 dialog units, with a scale selector on the left and a framed power
 * button on the right.
 */
#include "modules/dsp/AnalyserDialog.h"

const CDialogTemplate kSpectrumDialog = {
    108,
    "",
    0,
    0,
    133,
    32,
    "MS Sans Serif",
    8,
    {
        {-1, EControlKind::LText, "Scale", 4, 12, 22, 8},
        {IDC_SPECTRUM_SCALE, EControlKind::Custom, "", 28, 4, 60, 24, CS_NONE, "UpDownCtl"},
        {-1, EControlKind::GroupBox, "Pwr", 96, 2, 33, 27},
        {IDC_SPECTRUM_POWER, EControlKind::Custom, "", 108, 14, 8, 8, CS_NONE, "IllumBtnCtl"},
    }};
