// The windows a document records in its file, as the desktop shows them:
// the main window (screen coordinates) and the frame around the document's
// control panel (client coordinates of the main window's MDI area). The
// workbench implements it; without windows (quib-run) there is none and the
// document keeps the rectangles it loaded.
#pragma once

#include "framework/Types.h"

class CDocumentWindows {
 public:
  virtual ~CDocumentWindows() = default;
  // FALSE when there is no such window.
  virtual bool GetMainFrameRect(CRect& rc) = 0;
  virtual bool GetControlFrameRect(CRect& rc) = 0;
  // Move and size without changing the z-order or activating; FALSE when
  // there is no such window.
  virtual bool SetMainFrameRect(const CRect& rc) = 0;
  virtual bool SetControlFrameRect(const CRect& rc) = 0;
};
