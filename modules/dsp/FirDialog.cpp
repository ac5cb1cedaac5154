#include "modules/dsp/FirDialog.h"

// Radio groups end where a control of another kind follows, so each group's
// buttons stay together in the list.
const CDialogTemplate kFirDialog = {
    120,
    "",
    0,
    0,
    185,
    88,
    "",
    0,
    {
        {-1, EControlKind::GroupBox, "Type", 4, 2, 62, 82},
        {IDC_FIR_HIGHPASS, EControlKind::RadioButton, "High Pass", 10, 14, 52, 10, CS_GROUP | CS_TABSTOP},
        {IDC_FIR_BANDPASS, EControlKind::RadioButton, "Band Pass", 10, 27, 52, 10},
        {IDC_FIR_BANDSTOP, EControlKind::RadioButton, "Band Stop", 10, 40, 52, 10},
        {IDC_FIR_LOWPASS, EControlKind::RadioButton, "Low Pass", 10, 53, 52, 10},
        {IDC_FIR_ALLPASS, EControlKind::RadioButton, "All Pass", 10, 66, 52, 10},
        {-1, EControlKind::GroupBox, "Band Edges", 70, 2, 111, 44},
        {-1, EControlKind::LText, "0", 76, 16, 8, 8},
        {IDC_FIR_EDGE0, EControlKind::Edit, "", 86, 14, 60, 12, CS_GROUP | CS_TABSTOP | CS_BORDER},
        {-1, EControlKind::LText, "Hz", 150, 16, 14, 8},
        {-1, EControlKind::LText, "1", 76, 31, 8, 8},
        {IDC_FIR_EDGE1, EControlKind::Edit, "", 86, 29, 60, 12, CS_TABSTOP | CS_BORDER},
        {-1, EControlKind::LText, "Hz", 150, 31, 14, 8},
        {IDC_FIR_SET, EControlKind::DefPushButton, "Set", 70, 52, 32, 14, CS_GROUP | CS_TABSTOP},
        {IDC_FIR_CE, EControlKind::PushButton, "CE", 70, 70, 32, 14, CS_TABSTOP},
        {-1, EControlKind::GroupBox, "Elements", 108, 50, 73, 34},
        {IDC_FIR_N8, EControlKind::RadioButton, "8", 113, 64, 18, 10, CS_GROUP | CS_TABSTOP},
        {IDC_FIR_N32, EControlKind::RadioButton, "32", 133, 64, 20, 10},
        {IDC_FIR_N128, EControlKind::RadioButton, "128", 155, 64, 24, 10},
    }};
