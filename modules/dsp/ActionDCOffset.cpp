/*
 * Adds one constant to every sample of a record. The knob, the title and the archive all work from
 * m_dOffset, and the two static knob laws convert between it and the knob's position.
 */
#include "modules/dsp/ActionDCOffset.h"

#include <cmath>

#include "controls/RotaryCtl.h"
#include "framework/Archive.h"
#include "framework/Format.h"
#include "modules/dsp/LevelPanels.h"

CActionDCOffset::CActionDCOffset() {
  m_strName = "DC offset control";
  m_strDescription = "This control adds a fixed offset to DSP records. The range is from -10.0 to +10.0";
}

// Position 0 gives -10.0, 100 gives 0 and 200 gives +10.0.
double CActionDCOffset::OffsetFromPos(int32_t nPos) { return (nPos - 100) * 0.1; }

// Truncation goes towards zero, so an offset between two steps takes the one nearer 0: 0.25 asks
// for position 102 and -0.25 for 98.
int32_t CActionDCOffset::PosFromOffset(double dOffset) { return KnobPosition(std::trunc(10.0 * dOffset) + 100.0); }

const char* CActionDCOffset::GetTitle() {
  // The returned pointer leads into m_strTitle, so it holds only until the next call rebuilds the
  // text.
  m_strTitle = FormatLimited(127, "DC Offset - %+4.1f", m_dOffset);
  return m_strTitle.c_str();
}

void CActionDCOffset::CreatePanel() {
  if (!CreateDialogPanel(123, kDCOffsetDialog)) return;
  if (CRotaryCtl* pKnob = FindKnob(GetPanel())) {
    pKnob->SetRange(0, 200);
    pKnob->SetPos(PosFromOffset(m_dOffset));
  }
  ActivatePanel();
}

bool CActionDCOffset::Start(int32_t nStep, bool bHasInput) {
  if (!StartWithInput(nStep, bHasInput)) return false;
  NotifyChange(1);
  return true;
}

bool CActionDCOffset::Process(int32_t, int32_t) {
  CDspRecordRef in;
  ETake e = TakeDouble(in, "The control requires a DSP DOUBLE data.");
  if (e != takeRecord) return e == takeNone;
  const double dOffset = m_dOffset;
  PutMapped(in, [dOffset](double x) { return x + dOffset; });
  return true;
}

void CActionDCOffset::OnHScroll(int, int, int nCtrlID) {
  if (nCtrlID != IDC_LEVEL_KNOB) return;
  CRotaryCtl* pKnob = FindKnob(GetPanel());
  if (!pKnob) return;
  // The position comes from the knob itself; the scroll arguments are ignored.
  m_dOffset = OffsetFromPos(pKnob->GetPos());
  NotifyChange(1);
}

void CActionDCOffset::Serialize(CArchive& ar) {
  CAction::Serialize(ar);
  if (ar.IsStoring()) {
    ar << m_dOffset;
  } else {
    ar >> m_dOffset;
    NotifyChange(1);
  }
}
