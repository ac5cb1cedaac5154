/*
 * Moves the pixels within each picture line without looking at their colours. The knob and the
 * Reverse box write m_nShift and m_bReverse, and Process reads both for each record, so a change
 * shows from the next line on. Process in turn rescales the shift and the knob when the line width
 * changes, which makes m_nLineWidth the width that m_nShift belongs to. With no panel open it
 * works from m_nShift alone.
 */
#include "modules/imaging/ActionImageShift.h"

#include <algorithm>

#include "controls/RotaryCtl.h"
#include "framework/Archive.h"
#include "framework/Format.h"
#include "modules/imaging/ImageShiftDialog.h"

CActionImageShift::CActionImageShift() {
  m_strName = "Image Shifter";
  m_strDescription = "This shifts the pixels of DSP RGBQUAD or DSP PALETTEINDEX objects.";
}

const char* CActionImageShift::GetTitle() {
  // Worked in 64 bits because the shift times 100 can exceed 32 bits. A shift of 128 in a line of
  // 512 gives 25 %.
  const int64_t nPercent = m_nLineWidth > 0 ? static_cast<int64_t>(m_nShift) * 100 / m_nLineWidth : 0;
  m_strTitle = FormatLimited(127, "Shift %d %% (%c)", static_cast<int>(nPercent), m_bReverse ? 'R' : 'N');
  return m_strTitle.c_str();
}

CRotaryCtl* CActionImageShift::FindKnob() const {
  CDialogModel* p = GetPanel();
  return p ? dynamic_cast<CRotaryCtl*>(p->GetCustom(IDC_SHIFT_KNOB)) : nullptr;
}

void CActionImageShift::CreatePanel() {
  if (!CreateDialogPanel(IDI_IMAGESHIFT, kImageShiftDialog)) return;
  if (CRotaryCtl* pKnob = FindKnob()) {
    pKnob->SetRange(0, m_nLineWidth);
    pKnob->SetPos(m_nShift);
  }
  if (CDialogModel* p = GetPanel()) p->SetCheck(IDC_SHIFT_REVERSE, m_bReverse ? BST_CHECKED : BST_UNCHECKED);
  ActivatePanel();
}

void CActionImageShift::OnCommand(int nID, int nCode) {
  CAction::OnCommand(nID, nCode);
  if (nID != IDC_SHIFT_REVERSE || nCode != BN_CLICKED) return;
  CDialogModel* p = GetPanel();
  if (!p) return;
  m_bReverse = p->GetCheck(IDC_SHIFT_REVERSE) == BST_CHECKED ? 1 : 0;
  NotifyChange(1);
}

void CActionImageShift::OnHScroll(int, int, int nCtrlID) {
  if (nCtrlID != IDC_SHIFT_KNOB) return;
  CRotaryCtl* pKnob = FindKnob();
  if (!pKnob) return;
  m_nShift = pKnob->GetPos();
  NotifyChange(1);
}

bool CActionImageShift::Start(int32_t nStep, bool bHasInput) {
  CAction::Start(nStep, bHasInput);
  if (!bHasInput) {
    Warn("This module requires an input.");
    return false;
  }
  return true;
}

bool CActionImageShift::Process(int32_t, int32_t) {
  CDspRecordRef in;
  if (!GetInput(in)) return true;
  if (in->m_nType != dspRGBQUAD && in->m_nType != dspPALETTEINDEX) {
    Warn("This process needs a DSP image for its input.");
    return false;
  }
  const int32_t n = in->m_nCount;
  // An empty line has nothing to shift; the width keeps its last real value.
  if (n <= 0) {
    PutOutput(in);
    return true;
  }
  if (n != m_nLineWidth) {
    // The shift keeps its share of the line.
    CRotaryCtl* pKnob = FindKnob();
    // The position is read before the range changes, and m_nLineWidth is still the old width until
    // the end of this block: a shift of 128 in 512 becomes 256 when lines of 1024 arrive. The
    // divisor stays above zero because the width starts at 512, is mended on load and is replaced
    // here only by a count above zero.
    const int64_t p = pKnob ? pKnob->GetPos() : m_nShift;
    if (pKnob) pKnob->SetRange(0, n - 1);
    m_nShift = static_cast<int32_t>(std::clamp<int64_t>(p * n / m_nLineWidth, 0, n));
    if (pKnob) pKnob->SetPos(m_nShift);
    m_nLineWidth = n;
  }
  if (!m_bReverse && m_nShift == 0) {
    PutOutput(in);
    return true;
  }
  CDspRecordRef out;
  out.NewRecord();
  if (!out->AllocateLike(in)) return true;
  out->m_nCount = n;
  // Elements are opaque 4-byte values, whichever picture type.
  const uint32_t* x = static_cast<const uint32_t*>(in->m_pData);
  uint32_t* y = static_cast<uint32_t*>(out->m_pData);
  const int32_t s = std::clamp(m_nShift, 0, n);
  for (int32_t i = 0; i < n; ++i) {
    // Rotation by s: with n = 8 and s = 3, places 0 to 4 take inputs 3 to 7 and places 5 to 7 take
    // inputs 0 to 2. Reverse fills the same sequence from the far end, so input 3 lands in place
    // 7.
    const int32_t nFrom = i < n - s ? i + s : i - (n - s);
    y[m_bReverse ? n - 1 - i : i] = x[nFrom];
  }
  PutOutput(out);
  return true;
}

void CActionImageShift::Serialize(CArchive& ar) {
  CAction::Serialize(ar);
  if (ar.IsStoring()) {
    ar << m_nShift << m_bReverse << m_nLineWidth;
  } else {
    ar >> m_nShift >> m_bReverse >> m_nLineWidth;
    // A damaged document: the knob needs a scale, and the shift lies on it.
    if (m_nLineWidth < 1) m_nLineWidth = 512;
    m_nShift = std::clamp(m_nShift, 0, m_nLineWidth);
  }
}
