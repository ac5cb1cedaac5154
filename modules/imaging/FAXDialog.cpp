/*
 * Defines the FAX panel as constant data, with the rate and resolution choices on top, the skew
 * knob beside them and two check boxes below.
 */
#include "modules/imaging/FAXDialog.h"

// CS_GROUP marks where a set of radio buttons starts: 120, 240 and Var. form one set, closed by
// the edit box that carries the flag next, and 48 and 96 form another. Keep the entries in this
// order.
const CDialogTemplate kFAXDialog = {
    116,
    "",
    0,
    0,
    97,
    128,
    "",
    0,
    {
        {-1, EControlKind::GroupBox, "Lines/Min.", 4, 2, 50, 64},
        {IDC_FAX_LPM_120, EControlKind::RadioButton, "120", 10, 13, 40, 10, CS_GROUP | CS_TABSTOP},
        {IDC_FAX_LPM_240, EControlKind::RadioButton, "240", 10, 25, 40, 10},
        {IDC_FAX_LPM_VAR, EControlKind::RadioButton, "Var.", 10, 37, 40, 10},
        {IDC_FAX_LPM_EDIT, EControlKind::Edit, "", 9, 49, 41, 12, CS_GROUP | CS_TABSTOP | CS_BORDER},
        {-1, EControlKind::GroupBox, "Lines/In.", 58, 2, 35, 38},
        {IDC_FAX_LPI_48, EControlKind::RadioButton, "48", 64, 13, 26, 10, CS_GROUP | CS_TABSTOP},
        {IDC_FAX_LPI_96, EControlKind::RadioButton, "96", 64, 25, 26, 10},
        {-1, EControlKind::CText, "Skew", 58, 44, 35, 8},
        {IDC_FAX_SKEW, EControlKind::Custom, "", 58, 53, 36, 36, CS_NONE, "RotaryCtl"},
        {IDC_FAX_INVERT, EControlKind::CheckBox, "Invert", 4, 94, 89, 10, CS_GROUP | CS_TABSTOP},
        {IDC_FAX_USEPALETTE, EControlKind::Auto3State, "Use Palette Indicies", 4, 108, 89, 10, CS_TABSTOP},
    }};
