/*
 * Builds the receivers' common panel frame, passes zoom commands to the view and measures signal
 * level.
 */
#include "modules/imaging/ReceiverPanel.h"

#include <cmath>

bool CreateReceiverPanel(CDlgPanelFrame& frame, const CRect& rc, int nIconID, const CDialogTemplate& dialog,
                         CReceiveView& view, const std::string& strSection) {
  if (frame.HasWindow()) return true;
  if (!frame.Create("", true, rc, nIconID, frame.GetPalette() ? frame.GetPalette() : QuibHost().GetAppPalette()))
    return false;
  if (!frame.CreateSidePanel(dialog, frame.GetPalette())) {
    // A frame left without its side panel would pass the HasWindow test on the next call.
    frame.DestroyPanelWindow();
    return false;
  }
  view.OnPanelPalette(frame.GetPalette());
  view.SetSettingsSection(strSection);
  frame.GetPanelWindow()->SetClientWindow(&view);
  return true;
}

bool ReceiverFrameCommand(CReceiveView& view, int nCmdID) { return view.ZoomCommand(nCmdID); }

// Matches by range, so the zoom ids must stay consecutive from fit to out.
bool ReceiverHasFrameCommand(int nCmdID, std::string& strText) {
  strText.clear();
  return nCmdID >= ID_VIEW_ZOOM_FIT && nCmdID <= ID_VIEW_ZOOM_OUT;
}

double SignalLevelDb(const double* p, int32_t n) {
  if (!p || n <= 0) return -200.0;
  double dSum = 0.0;
  for (int32_t i = 0; i < n; ++i) dSum += p[i] * p[i];
  const double dRms = std::sqrt(dSum / n);
  // 1e-10 is itself -200 dB, so the floor meets the curve without a step and log10 never sees 0.
  return dRms > 1e-10 ? 20.0 * std::log10(dRms) : -200.0;
}
