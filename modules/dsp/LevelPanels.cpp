/*
 * Holds the layouts of four small panels and the helpers that reach their controls. Three of them
 * share a 45 by 56 form with a knob under one id, so a single FindKnob serves them all; the fourth
 * has just a line of text. KnobPosition turns a computed value into an integer for such a knob.
 */
#include "modules/dsp/LevelPanels.h"

#include <cmath>
#include <limits>

#include "controls/LedCtl.h"
#include "controls/RotaryCtl.h"
#include "framework/DialogModel.h"

const CDialogTemplate kSquelchDialog = {
    123,
    "",
    0,
    0,
    45,
    56,
    "",
    0,
    {
        {IDC_LEVEL_KNOB, EControlKind::Custom, "", 4, 4, 36, 36, CS_NONE, "RotaryCtl"},
        {IDC_LEVEL_LED, EControlKind::Custom, "", 18, 44, 8, 8, CS_NONE, "LedCtl"},
    }};

// Same form as the squelch panel, but with a caption in place of the LED.
const CDialogTemplate kDCOffsetDialog = {
    124,
    "",
    0,
    0,
    45,
    56,
    "",
    0,
    {
        {IDC_LEVEL_KNOB, EControlKind::Custom, "", 4, 4, 36, 36, CS_NONE, "RotaryCtl"},
        {-1, EControlKind::CText, "DC Offset", 0, 44, 45, 8},
    }};

const CDialogTemplate kGainDialog = {125,
                                     "",
                                     0,
                                     0,
                                     45,
                                     56,
                                     "",
                                     0,
                                     {
                                         {IDC_LEVEL_KNOB, EControlKind::Custom, "", 4, 4, 36, 36, CS_NONE, "RotaryCtl"},
                                         {-1, EControlKind::CText, "Gain", 0, 44, 45, 8},
                                     }};

const CDialogTemplate kACCoupleDialog = {126,
                                         "",
                                         0,
                                         0,
                                         133,
                                         16,
                                         "",
                                         0,
                                         {
                                             {IDC_LEVEL_READOUT, EControlKind::CText, "DC Level", 4, 4, 125, 8},
                                         }};

CRotaryCtl* FindKnob(CDialogModel* pPanel) {
  return pPanel ? dynamic_cast<CRotaryCtl*>(pPanel->GetCustom(IDC_LEVEL_KNOB)) : nullptr;
}

CLedCtl* FindLed(CDialogModel* pPanel) {
  return pPanel ? dynamic_cast<CLedCtl*>(pPanel->GetCustom(IDC_LEVEL_LED)) : nullptr;
}

int32_t KnobPosition(double dPos) {
  // This test comes first because comparisons with not-a-number are false: it would slip past both
  // limits into the cast.
  if (std::isnan(dPos)) return 0;
  // The limits are compared as doubles before the cast, since converting a value outside the
  // integer's range is undefined. 3e9 gives 2147483647, while -7.9 is cut toward zero to -7.
  if (dPos <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (dPos >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(dPos);
}
