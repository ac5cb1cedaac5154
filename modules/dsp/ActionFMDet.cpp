/*
 * Runs the detector over each incoming record into a second record at the same sample rate; Start
 * resets the detector and Process does not, so its state carries over from record to record within
 * a run.
 */
#include "modules/dsp/ActionFMDet.h"

#include "modules/dsp/DetectorPanel.h"

const CDialogTemplate kFMDetDialog = MakeDetectorDialog(115);

CActionFMDet::CActionFMDet() {
  m_strName = "FM Detector";
  m_strDescription =
      "This performs FM detection of a DSP waveform. The output is another DSP waveform. The conversion rate is 1.0 "
      "per kHz";
}

void CActionFMDet::CreatePanel() {
  if (!CreateDialogPanel(113, kFMDetDialog)) return;
  ActivatePanel();
}

bool CActionFMDet::Start(int32_t nStep, bool bHasInput) {
  CAction::Start(nStep, bHasInput);
  if (!bHasInput) {
    Warn("This module requires an input.");
    return false;
  }
  m_detector.Reset();
  return true;
}

bool CActionFMDet::Process(int32_t, int32_t) {
  CDspRecordRef in, out;
  // With no record waiting the step still succeeds and puts nothing out.
  if (!GetInput(in)) return true;
  if (!PrepareDetectorOutput("FM Detector", in, out)) return false;
  out->m_dSampleRate = in->m_dSampleRate;
  m_detector.Run(in->m_dSampleRate, in->Doubles(), out->Doubles(), out->m_nCount);
  PutOutput(out);
  return true;
}
