/*
 * Follows the input's mean and passes on each sample less that mean. The estimate goes from record
 * to record through m_dDCEstimate, so the output does not jump where records meet.
 */
#include "modules/dsp/ActionACCouple.h"

#include "framework/Archive.h"
#include "modules/dsp/LevelPanels.h"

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
  if (!StartWithInput(nStep, bHasInput)) return false;
  NotifyChange(1);
  return true;
}

bool CActionACCouple::Process(int32_t, int32_t) {
  CDspRecordRef in;
  ETake e = TakeDouble(in, "The control requires a DSP DOUBLE data.");
  // Having no record counts as success; any other outcome but takeRecord returns false.
  if (e != takeRecord) return e == takeNone;
  double dc = m_dDCEstimate;
  PutMapped(in, [&dc](double x) {
    // The mean moves before it is subtracted: from 0, an input of 10 makes dc 0.01 and the output
    // 9.99.
    dc = dc + (x - dc) * 0.001;
    return x - dc;
  });
  m_dDCEstimate = dc;
  SetItemPrintf(IDC_LEVEL_READOUT, "Input DC Level: %4.1f", m_dDCEstimate);
  return true;
}

void CActionACCouple::Serialize(CArchive& ar) {
  CAction::Serialize(ar);
  if (ar.IsLoading()) NotifyChange(1);
}
