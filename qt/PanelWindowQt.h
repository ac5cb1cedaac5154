// The Qt side of module panel frames: an MDI child window in the given area
// that shows a panel dialog (built from its template) or a core window.
#pragma once

#include "framework/Host.h"

class QMdiArea;

// A new frame in pArea, or null when it could not be made. The caller owns
// the result; deleting it closes the window.
CPanelWindow* CreateQtPanelWindow(QMdiArea* pArea, const CPanelWindowSpec& spec, CPanelClient* pClient);
