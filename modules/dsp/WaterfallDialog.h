// The waterfall's control strip along the bottom of its frame.
#pragma once

#include "framework/DialogTemplate.h"

enum : int {
  IDD_WATERFALL = 142,
  IDI_WATERFALL = 142,
  IDC_WATERFALL_SIZE = 150,
  IDC_WATERFALL_WINDOW = 151,
  IDC_WATERFALL_AVERAGE = 152,
  IDC_WATERFALL_PEAK = 153,
  IDC_WATERFALL_TRACE = 154,
  IDC_WATERFALL_SPEED = 155,
  IDC_WATERFALL_FLOOR = 156,
  IDC_WATERFALL_RANGE = 157,
  IDC_WATERFALL_AUTO = 158,
  IDC_WATERFALL_SPAN = 159,
  IDC_WATERFALL_CENTRE = 160,
  IDC_WATERFALL_FULL = 161,
  IDC_WATERFALL_MARKERS = 162,
  IDC_WATERFALL_CLEAR = 163,
};

extern const CDialogTemplate kWaterfallDialog;

// The items of the drop-down lists, in the order of their values.
constexpr const char* kWaterfallSizes[] = {"256", "512", "1024", "2048", "4096", "8192", "16384"};
constexpr const char* kWaterfallWindows[] = {"Hann", "Blackman-Harris"};
constexpr const char* kWaterfallMarkerSets[] = {"None", "SSTV", "FAX"};
constexpr const char* kWaterfallSpeeds[] = {"1 line/s", "2 lines/s", "5 lines/s", "10 lines/s", "20 lines/s",
                                            "50 lines/s"};
constexpr double kWaterfallSpeedValues[] = {1.0, 2.0, 5.0, 10.0, 20.0, 50.0};
