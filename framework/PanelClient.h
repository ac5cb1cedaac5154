// What a panel frame's owner (a module) hears from its frame and controls.
#pragma once

#include <string>

#include "framework/Types.h"

class CPanelClient {
 public:
  virtual ~CPanelClient() = default;
  // A control's command: button click (BN_CLICKED), edit change (EN_CHANGE),
  // list or drop-down selection change (LBN_SELCHANGE / CBN_SELCHANGE).
  virtual void OnCommand(int nID, int nCode);
  // A scroll bar or knob-like control (nCtrlID), or the frame's own bar (0).
  virtual void OnHScroll(int nSBCode, int nPos, int nCtrlID);
  virtual void OnVScroll(int nSBCode, int nPos, int nCtrlID);
  // The frame was moved or resized: its rectangle in MDI client coordinates.
  virtual void OnFrameMoved(const CRect& rcFrame);
  // The user asked to close the frame.
  virtual void OnFrameClose();
  // A main-window command offered to the active frame first (for example
  // ID_FILE_SAVE while a picture is active); TRUE when the frame handled it.
  virtual bool OnFrameCommand(int nCmdID);
  // TRUE when OnFrameCommand takes the command; strText is then what the
  // menu item says for this frame ("" keeps the menu's own text).
  virtual bool HasFrameCommand(int nCmdID, std::string& strText);
  // Who the client's messages come from ("" for none), so that a message
  // shown while it handles an event names it.
  virtual std::string MessageSourceName() const;
};
