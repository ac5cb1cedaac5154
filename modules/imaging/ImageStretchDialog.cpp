/*
 * Defines a panel that holds just one up/down selector, inset about four units.
 */
#include "modules/imaging/ImageStretchDialog.h"

const CDialogTemplate kImageStretchDialog = {
    IDD_IMAGESTRETCH,
    "",
    0,
    0,
    69,
    32,
    "",
    0,
    {
        {IDC_STRETCH_SCALE, EControlKind::Custom, "", 4, 4, 60, 24, CS_NONE, "UpDownCtl"},
    }};
