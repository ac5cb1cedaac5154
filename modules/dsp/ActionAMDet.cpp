/*
 * Turns each input record into a new record of detector output. Start resets m_detector, and
 * Process then runs every record through that same object, so records have to arrive in signal
 * order.
 */
#include "modules/dsp/ActionAMDet.h"

#include "modules/dsp/DetectorPanel.h"

const CDialogTemplate kAMDetDialog = MakeDetectorDialog(114);

CActionAMDet::CActionAMDet() {
  m_strName = "AM Detector";
  m_strDescription = "This performs AM detection of a DSP waveform. The output is another DSP waveform.";
}

void CActionAMDet::CreatePanel() {
  if (!CreateDialogPanel(112, kAMDetDialog)) return;
  ActivatePanel();
}

bool CActionAMDet::Start(int32_t nStep, bool bHasInput) {
  CAction::Start(nStep, bHasInput);
  // The base class is started even when the missing input makes this method fail.
  if (!bHasInput) {
    Warn("This module requires an input.");
    return false;
  }
  m_detector.Reset();
  return true;
}

bool CActionAMDet::Process(int32_t, int32_t) {
  CDspRecordRef in, out;
  // No input yet is not an error.
  if (!GetInput(in)) return true;
  if (!PrepareDetectorOutput("AM Detector", in, out)) return false;
  // The output keeps the record default rate: only the FM detector's output
  // depends on the input's rate.
  m_detector.Run(in->Doubles(), out->Doubles(), out->m_nCount);
  PutOutput(out);
  return true;
}
