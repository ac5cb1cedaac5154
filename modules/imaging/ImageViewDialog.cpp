/*
 * Defines a strip 12 units high with its controls in one row. The status text ends at 196 + 99 =
 * 295 of 297, so widening a control means moving those after it.
 */
#include "modules/imaging/ImageViewDialog.h"

const CDialogTemplate kImageViewDialog = {
    118,
    "",
    0,
    0,
    297,
    12,
    "",
    0,
    {
        {IDC_IMAGE_CLEAR, EControlKind::PushButton, "Clear", 2, 1, 32, 10, CS_TABSTOP},
        {-1, EControlKind::RText, "Buffer lines:", 38, 2, 46, 8},
        {IDC_IMAGE_LINES, EControlKind::Edit, "", 86, 1, 36, 10, CS_TABSTOP | CS_BORDER},
        {IDC_IMAGE_SET, EControlKind::DefPushButton, "Set", 126, 1, 28, 10, CS_TABSTOP},
        {IDC_IMAGE_CANCEL, EControlKind::PushButton, "Cancel", 158, 1, 32, 10, CS_TABSTOP},
        {IDC_IMAGE_STATUS, EControlKind::LText, "", 196, 2, 99, 8},
    }};
