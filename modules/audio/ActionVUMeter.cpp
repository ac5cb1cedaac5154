#include "modules/audio/ActionVUMeter.h"

#include <algorithm>

CActionVUMeter::CActionVUMeter() {
  m_strName = "Wave VU Meter";
  m_strDescription = "This shows the signal level of a waveform object. It's output is the same as its input.";
}

CActionVUMeter::~CActionVUMeter() {
  // The frame shows m_wndMeter: it goes first.
  DestroyPanelWindow();
}

const char* CActionVUMeter::GetTitle() { return "VU meter"; }

void CActionVUMeter::CreatePanel() {
  if (!HasWindow()) {
    if (!Create(m_strName, true, m_rcPanel, 136, m_pPalette)) return;
    // The frame's client size follows through OnSize once it is shown.
    m_wndMeter.CreateVU("VU", CRect(0, 0, m_rcPanel.Width(), m_rcPanel.Height()), 1, m_pPalette);
    m_wndMeter.SetLevels(0, 0);
    GetPanelWindow()->SetClientWindow(&m_wndMeter);
  }
  UpdateTitle();
  ActivatePanel();
}

bool CActionVUMeter::Start(int32_t nStep, bool bHasInput) {
  CAction::Start(nStep, bHasInput);
  if (!bHasInput) {
    Warn("This module requires an input.");
    return false;
  }
  return true;
}

int32_t CActionVUMeter::PeakLevel(const CDspRecord& r) {
  double p = 0.0;
  const int32_t n = std::min(r.m_nCount, r.m_nSize);
  if (r.m_nType == dspDOUBLE && r.m_pData)
    for (const double* x = r.Doubles(); x < r.Doubles() + n; ++x)
      if (*x > p) p = *x;
  // Above full scale the level goes on rising, as far as it can be held.
  const double d = p * 32767.0;
  return d < 2147483647.0 ? static_cast<int32_t>(d) : 2147483647;
}

bool CActionVUMeter::Process(int32_t, int32_t) {
  CDspRecordRef in;
  if (!GetInput(in)) return true;
  // Only sound has a level; pictures pass without moving the needles.
  if (in->m_nType == dspDOUBLE) {
    const int32_t nLevel = PeakLevel(*in.Get());
    m_wndMeter.SetLevels(nLevel, nLevel);
  }
  PutOutput(in);
  return true;
}

void CActionVUMeter::Stop() { m_wndMeter.SetLevels(0, 0); }
