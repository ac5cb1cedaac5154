/*
 * Subtracts a slowly following average from each sample of a double record, sends the result on as
 * a new record and shows the average in the panel.
 */
#include "dsp/ActionACCouple.h"

#include "dsp/LevelPanels.h"
#include "framework/Archive.h"

CActionACCouple::CActionACCouple() {
  m_strName = "AC Couple";
  m_strDescription = "This module removes the DC level from a signal.";
}

const char* CActionACCouple::GetTitle() { return "AC Couple"; }

void CActionACCouple::CreatePanel() {
  if (!CreateDialogPanel(125, kACCoupleDialog)) return;
  GetPanel()->SetText(IDC_LEVEL_READOUT, "");
  ActivatePanel();
}

bool CActionACCouple::Start(int32_t nStep, bool bHasInput) {
  CAction::Start(nStep, bHasInput);
  if (!bHasInput) {
    Warn("This module requires an input.");
    return false;
  }
  NotifyChange(1);
  return true;
}

bool CActionACCouple::Process(int32_t, int32_t) {
  CDspRecordRef in;
  // An empty queue is no failure: returning true keeps the run going.
  if (!GetInput(in)) return true;
  if (in->m_nType != dspDOUBLE) {
    Warn("The control requires a DSP DOUBLE data.");
    return false;
  }
  CDspRecordRef out;
  out.NewRecord();
  if (!out->AllocateLike(in)) return true;
  const double* x = in->Doubles();
  double* y = out->Doubles();
  double dc = m_dDCEstimate;
  for (int32_t i = 0; i < in->m_nCount; ++i) {
    // Moves a thousandth of the way to each sample: from 0, an input of 100 gives dc 0.1 and
    // output 99.9.
    dc = dc + (x[i] - dc) * 0.001;
    y[i] = x[i] - dc;
  }
  // Carried into the next record, so the output does not jump where records meet.
  m_dDCEstimate = dc;
  out->m_nCount = in->m_nCount;
  SetItemPrintf(IDC_LEVEL_READOUT, "Input DC Level: %4.1f", m_dDCEstimate);
  PutOutput(out);
  return true;
}

void CActionACCouple::Serialize(CArchive& ar) {
  CAction::Serialize(ar);
  if (ar.IsLoading()) NotifyChange(1);
}
