// Panel of the image stretcher (dialog 129).
#pragma once

#include "framework/DialogTemplate.h"

enum : int {
  IDD_IMAGESTRETCH = 129,
  IDI_IMAGESTRETCH = 129,
  IDC_STRETCH_SCALE = 205,  // up/down selector: "400 %" .. "25 %"
};

extern const CDialogTemplate kImageStretchDialog;
