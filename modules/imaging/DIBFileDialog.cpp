#include "modules/imaging/DIBFileDialog.h"

#include "framework/Types.h"

// The same layout as the WAVE file source's panel.
const CDialogTemplate kDIBFileDialog = {
    IDD_DIBFILE,
    "",
    0,
    0,
    181,
    64,
    "MS Sans Serif",
    8,
    {
        {-1, EControlKind::LText, "File Name:", 7, 5, 60, 8},
        {IDC_DIBFILE_NAME, EControlKind::Edit, "", 7, 15, 120, 12, CS_TABSTOP | CS_BORDER},
        {IDC_DIBFILE_OPEN, EControlKind::PushButton, "Open...", 132, 14, 42, 14, CS_TABSTOP},
        {IDC_DIBFILE_PROGRESS, EControlKind::LText, "", 7, 31, 167, 8},
        {IDOK, EControlKind::DefPushButton, "Set", 7, 43, 50, 14, CS_TABSTOP | CS_GROUP},
        {IDCANCEL, EControlKind::PushButton, "Cancel", 63, 43, 50, 14, CS_TABSTOP},
    }};
