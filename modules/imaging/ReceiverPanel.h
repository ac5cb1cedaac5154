// The receivers' panel frame: resizable, the settings dialog down its left
// side and the receive view filling the rest.
#pragma once

#include <cstdint>
#include <string>

#include "engine/DlgPanelFrame.h"
#include "display/ReceiveView.h"

// Makes the frame (unless it exists) at rc; FALSE when it cannot be made.
// strSection names the view's place in the application's settings.
bool CreateReceiverPanel(CDlgPanelFrame& frame, const CRect& rc, int nIconID, const CDialogTemplate& dialog,
                         CReceiveView& view, const std::string& strSection);

// The receivers' frame commands: the View menu's zoom goes to the view.
bool ReceiverFrameCommand(CReceiveView& view, int nCmdID);
bool ReceiverHasFrameCommand(int nCmdID, std::string& strText);

// A tuning offset as the panel shows it ("%+.1f"): one that rounds to 0
// shows as +0.0, not -0.0.
inline double ShownOffsetHz(double dHz) { return dHz > -0.05 && dHz < 0.05 ? 0.0 : dHz; }

// The level of n samples of full scale -1 .. +1 as dB of full scale (RMS of
// a full-scale sine is -3 dB); -200 for silence.
double SignalLevelDb(const double* p, int32_t n);

// The meter's reading after a record at dNew: rises at once, falls by at
// most dFall dB a record, so that a short peak can be seen.
inline double MeterLevelDb(double dShown, double dNew, double dFall = 1.5) {
  return dNew >= dShown ? dNew : (dShown - dFall > dNew ? dShown - dFall : dNew);
}
