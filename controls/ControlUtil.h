// Helpers shared by the custom controls.
#pragma once

#include "display/DIBSurface.h"
#include "framework/CoreWindow.h"

// The panel face colour used under a control when the host cannot supply the
// parent's pixels (headless).
constexpr COLORREF kPanelFaceColour = RGB(192, 192, 192);

// Fills the surface with the panel's pixels under the control, or with the
// panel face colour when there is no site or it cannot copy them. True when
// the parent's pixels were copied.
bool CaptureParentBackground(CWindowSite* pSite, CDIBSurface& surface);
