/*
 * Gates DSP records by level: Process searches a record for a sample that reaches m_dLevel and
 * either hands on the same record or drops it. The knob and the archive set the level, which takes
 * effect from the next record. The LED follows each decision and goes dark when no record is
 * waiting or the run stops.
 */
#include "modules/dsp/ActionSquelch.h"

#include <cmath>

#include "controls/LedCtl.h"
#include "controls/RotaryCtl.h"
#include "framework/Archive.h"
#include "modules/dsp/LevelPanels.h"

CActionSquelch::CActionSquelch() {
  m_strName = "Squelch control";
  m_strDescription = "This control passes DSP records only if their peak value exceeds the squelch level.";
}

double CActionSquelch::LevelFromPos(int32_t nPos) { return nPos * 0.01; }

// Part steps are dropped: a level of 0.256 gives position 25.
int32_t CActionSquelch::PosFromLevel(double dLevel) { return KnobPosition(std::trunc(100.0 * dLevel)); }

const char* CActionSquelch::GetTitle() { return "Squelch Control"; }

void CActionSquelch::SetLed(bool bPassing) {
  if (CLedCtl* pLed = FindLed(GetPanel())) pLed->SetColour(bPassing ? PALETTERGB(0, 255, 0) : PALETTERGB(76, 76, 76));
}

void CActionSquelch::CreatePanel() {
  if (!CreateDialogPanel(122, kSquelchDialog)) return;
  if (CRotaryCtl* pKnob = FindKnob(GetPanel())) {
    pKnob->SetRange(0, 100);
    pKnob->SetPos(PosFromLevel(m_dLevel));
  }
  SetLed(false);
  ActivatePanel();
}

bool CActionSquelch::Start(int32_t nStep, bool bHasInput) { return StartWithInput(nStep, bHasInput); }

bool CActionSquelch::Process(int32_t, int32_t) {
  CDspRecordRef in;
  ETake e = TakeDouble(in, "The Squelch Control requires a DSP DOUBLE data.");
  if (e == takeNone) {
    SetLed(false);
    return true;
  }
  if (e == takeWrongType) return false;
  // Signed: a negative excursion never opens a positive level.
  bool bPass = false;
  const double* x = in->Doubles();
  // The search ends at the first sample that reaches the level. At a level of 0.5 the samples 0.2,
  // -0.9, 0.5 pass, by the third. An empty record never passes, even at level 0.
  for (int32_t i = 0; i < in->m_nCount && !bPass; ++i) bPass = x[i] >= m_dLevel;
  SetLed(bPass);
  if (bPass) PutOutput(in);
  return true;
}

void CActionSquelch::Stop() { SetLed(false); }

void CActionSquelch::OnHScroll(int, int, int nCtrlID) {
  if (nCtrlID != IDC_LEVEL_KNOB) return;
  if (CRotaryCtl* pKnob = FindKnob(GetPanel())) m_dLevel = LevelFromPos(pKnob->GetPos());
}

void CActionSquelch::Serialize(CArchive& ar) {
  CAction::Serialize(ar);
  if (ar.IsStoring())
    ar << m_dLevel;
  else
    ar >> m_dLevel;
}
