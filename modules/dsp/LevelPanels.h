// The panels of the four level controls (gain, DC offset, AC couple,
// squelch) and the helpers they share to reach their knob and LED.
#pragma once

#include <cstdint>

#include "framework/DialogTemplate.h"

class CDialogModel;
class CLedCtl;
class CRotaryCtl;

enum : int {
  IDC_LEVEL_LED = 201,
  IDC_LEVEL_KNOB = 202,
  IDC_LEVEL_READOUT = 203,
};

extern const CDialogTemplate kSquelchDialog;   // dialog 123
extern const CDialogTemplate kDCOffsetDialog;  // dialog 124
extern const CDialogTemplate kGainDialog;      // dialog 125
extern const CDialogTemplate kACCoupleDialog;  // dialog 126

// The panel's knob or LED; null without a panel or when the control class
// is not registered (a headless run).
CRotaryCtl* FindKnob(CDialogModel* pPanel);
CLedCtl* FindLed(CDialogModel* pPanel);

// A knob position from a value already scaled and truncated by the knob
// law. Stored values are used unchecked, so the position may lie outside
// the knob's range; beyond what an integer holds it saturates, and a value
// that is not a number (log10 of a negative gain) gives 0.
int32_t KnobPosition(double dPos);
