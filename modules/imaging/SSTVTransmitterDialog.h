// The SSTV transmitter's panel and its control ids.
#pragma once

#include "framework/DialogTemplate.h"

enum : int {
  IDD_SSTVTX = 144,
  IDI_SSTVTX = 144,
  IDC_SSTVTX_MODE = 1001,       // drop-down list of the modes
  IDC_SSTVTX_CALL = 1002,       // callsign
  IDC_SSTVTX_CWID = 1003,       // check box: send the callsign in Morse after the picture
  IDC_SSTVTX_AMPLITUDE = 1004,  // scroll bar, 0 .. 100 (hundredths of full scale)
  IDC_SSTVTX_LEVEL = 1005,      // "0.50"
  IDC_SSTVTX_STATUS = 1006,
  IDC_SSTVTX_INFO = 1007,       // size and length of the mode
};

extern const CDialogTemplate kSSTVTransmitterDialog;
