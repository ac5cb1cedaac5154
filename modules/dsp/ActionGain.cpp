/*
 * Scales DSP records by one factor, m_dGain, which the knob sets and the archive keeps. OnHScroll
 * turns the knob position into the factor, Process applies it to the records that follow, and
 * CreatePanel turns it back into a position. Start, a knob move and loading each call
 * NotifyChange.
 */
#include "modules/dsp/ActionGain.h"

#include <cmath>

#include "controls/RotaryCtl.h"
#include "framework/Archive.h"
#include "framework/Format.h"
#include "modules/dsp/LevelPanels.h"

CActionGain::CActionGain() {
  m_strName = "Gain Control";
  m_strDescription =
      "This multiplies DSP records by a fixed value. The value is adjustable from 0.01 to 100 on a log scale (-20dB to "
      "+20dB)";
}

// Position 200 gives 1, 0 gives 0.01 and 400 gives 100.
double CActionGain::GainFromPos(int32_t nPos) { return std::pow(10.0, (nPos - 200) * 0.01); }

// Part steps are cut towards the middle: a factor of 2 gives 30.1, so position 230.
int32_t CActionGain::PosFromGain(double dGain) { return KnobPosition(std::trunc(100.0 * std::log10(dGain)) + 200.0); }

const char* CActionGain::GetTitle() {
  m_strTitle = FormatLimited(127, "Gain - %6.2f", m_dGain);
  return m_strTitle.c_str();
}

void CActionGain::CreatePanel() {
  if (!CreateDialogPanel(124, kGainDialog)) return;
  if (CRotaryCtl* pKnob = FindKnob(GetPanel())) {
    pKnob->SetRange(0, 400);
    pKnob->SetPos(PosFromGain(m_dGain));
  }
  ActivatePanel();
}

bool CActionGain::Start(int32_t nStep, bool bHasInput) {
  if (!StartWithInput(nStep, bHasInput)) return false;
  NotifyChange(1);
  return true;
}

bool CActionGain::Process(int32_t, int32_t) {
  CDspRecordRef in;
  ETake e = TakeDouble(in, "The control requires a DSP DOUBLE data.");
  if (e != takeRecord) return e == takeNone;
  // The middle position gives exactly 1.0, so the record itself goes on without a mapping.
  if (m_dGain == 1.0) {
    PutOutput(in);
    return true;
  }
  const double dGain = m_dGain;
  PutMapped(in, [dGain](double x) { return x * dGain; });
  return true;
}

void CActionGain::OnHScroll(int, int, int nCtrlID) {
  if (nCtrlID != IDC_LEVEL_KNOB) return;
  CRotaryCtl* pKnob = FindKnob(GetPanel());
  if (!pKnob) return;
  m_dGain = GainFromPos(pKnob->GetPos());
  NotifyChange(1);
}

void CActionGain::Serialize(CArchive& ar) {
  CAction::Serialize(ar);
  if (ar.IsStoring()) {
    ar << m_dGain;
  } else {
    ar >> m_dGain;
    NotifyChange(1);
  }
}
