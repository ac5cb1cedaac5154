// The oscilloscope's control strip (dialog 107).
#pragma once

#include "framework/DialogTemplate.h"

enum : int {
  IDC_WAVE_XSCALE = 126,
  IDC_WAVE_YSCALE = 127,
  IDC_WAVE_YPOS = 128,
  IDC_WAVE_XPOS = 129,
  IDC_WAVE_GROUND = 130,
  IDC_WAVE_POWER = 131,
};

extern const CDialogTemplate kWaveViewDialog;

// The selectors' items, separated by bars.
constexpr const char* kWaveYScaleList = "10 U/div|5 U/div|2 U/div|1 U/div|500 mU/div|200 mU/div|100 mU/div";
constexpr const char* kWaveXScaleList =
    "1 s/div|500 ms/div|200 ms/div|100 ms/div|50 ms/div|20 ms/div|10 ms/div|5 ms/div|2 ms/div|1 ms/div|"
    "500 us/div|200 us/div|100 us/div|50 us/div|20 us/div|10 us/div";
// The items selected when the panel is made: 500 mU/div and 1 ms/div.
constexpr int kWaveYScaleItem = 4;
constexpr int kWaveXScaleItem = 9;
