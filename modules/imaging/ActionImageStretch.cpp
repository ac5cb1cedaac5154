/*
 * Resizes a picture as it streams through, one line per Process call, without storing earlier
 * lines. m_nScale chooses the path: at 1024 the record passes unchanged, above it pixels and lines
 * are repeated, below it they are thinned out. The selector sets m_nScale through the text of its
 * chosen item, while m_nLineCount carries the row position from call to call and is reset by
 * Start.
 */
#include "modules/imaging/ActionImageStretch.h"

#include "controls/UpDnCtl.h"
#include "framework/Archive.h"
#include "framework/Format.h"
#include "modules/imaging/ImageStretchDialog.h"

namespace {
// Both lists must keep the same order, since a position in one is used as a position in the other:
// item 2 is 100 % and 1024. A new scale goes into both and into the count of 5 in IndexOfScale.
constexpr const char* kScaleList = "400 %|200 %|100 %|50 %|25 %";
constexpr int32_t kScales[] = {4096, 2048, 1024, 512, 256};

// The integer its leading digits make (blanks before them skipped), 0 if none.
int LeadingNumber(const char* psz) {
  while (*psz == ' ' || *psz == '\t') ++psz;
  int n = 0;
  // The bound admits nine digits at most, so n ends no higher than 999999999 and fits an int.
  for (; *psz >= '0' && *psz <= '9' && n < 100000000; ++psz) n = n * 10 + (*psz - '0');
  return n;
}
}  // namespace

CActionImageStretch::CActionImageStretch() {
  m_strName = "Image Stretcher";
  m_strDescription = "This stretches the pixels of DSP RGBQUAD or DSP PALETTEINDEX objects.";
}

const char* CActionImageStretch::GetTitle() {
  m_strTitle = FormatLimited(127, "Stretch - %d %%", static_cast<int>(static_cast<int64_t>(m_nScale) * 100 / 1024));
  return m_strTitle.c_str();
}

int CActionImageStretch::IndexOfScale(int32_t nScale) {
  for (int i = 0; i < 5; ++i)
    if (kScales[i] == nScale) return i;
  return -1;
}

CUpDnCtl* CActionImageStretch::FindSelector() const {
  CDialogModel* p = GetPanel();
  return p ? dynamic_cast<CUpDnCtl*>(p->GetCustom(IDC_STRETCH_SCALE)) : nullptr;
}

void CActionImageStretch::CreatePanel() {
  // Asked before CreateDialogPanel, since afterwards a new panel could not be told from one
  // already open.
  const bool bNew = !HasWindow();
  if (!CreateDialogPanel(IDI_IMAGESTRETCH, kImageStretchDialog)) return;
  CUpDnCtl* pSel = FindSelector();
  if (bNew && pSel) {
    // The selector starts at 100 %; that first selection must not replace a
    // scale read from the document.
    m_bFillingPanel = true;
    pSel->SetButtonText("In", "Out");
    pSel->SetList(kScaleList);
    pSel->SetIndex(2);
    m_bFillingPanel = false;
  }
  // A scale outside the list, which a document may hold, leaves the selector where it is and
  // m_nScale as read.
  const int nIndex = IndexOfScale(m_nScale);
  if (nIndex >= 0 && pSel) pSel->SetIndex(nIndex);
  ActivatePanel();
}

void CActionImageStretch::OnCommand(int nID, int nCode) {
  CAction::OnCommand(nID, nCode);
  if (nID != IDC_STRETCH_SCALE || nCode != kUpDnSelChange || m_bFillingPanel) return;
  CUpDnCtl* pSel = FindSelector();
  if (!pSel) return;
  char sz[32];
  pSel->GetWindowText(sz, sizeof sz);
  const int nPercent = LeadingNumber(sz);
  if (nPercent <= 0) return;
  // The listed percentages convert exactly: 25 gives 256 and 400 gives 4096, so IndexOfScale finds
  // them again.
  m_nScale = static_cast<int32_t>(static_cast<int64_t>(nPercent) * 1024 / 100);
  NotifyChange(1);
}

bool CActionImageStretch::Start(int32_t nStep, bool bHasInput) {
  CAction::Start(nStep, bHasInput);
  if (!bHasInput) {
    Warn("This module requires an input.");
    return false;
  }
  m_nLineCount = 0;
  return true;
}

bool CActionImageStretch::Process(int32_t, int32_t) {
  CDspRecordRef in;
  if (!GetInput(in)) return true;
  if (in->m_nType != dspRGBQUAD && in->m_nType != dspPALETTEINDEX) {
    Warn("This process needs a DSP image for its input.");
    return false;
  }
  const int32_t n = in->m_nCount;
  ++m_nLineCount;
  if (m_nScale == 1024) {
    PutOutput(in);
    return true;
  }
  // Elements are opaque 4-byte values, whichever picture type.
  const uint32_t* pIn = static_cast<const uint32_t*>(in->m_pData);
  if (m_nScale > 1024) {
    const int32_t k = m_nScale / 1024;
    const int64_t nOut = static_cast<int64_t>(n) * k;
    // A line whose enlarged width would not fit the 32-bit count is dropped, and the run goes on.
    if (nOut > INT32_MAX) return true;
    CDspRecordRef out;
    out.NewRecord();
    if (!out->Allocate(static_cast<int32_t>(nOut), in->m_nType)) return true;
    out->m_nCount = static_cast<int32_t>(nOut);
    uint32_t* pOut = static_cast<uint32_t*>(out->m_pData);
    for (int32_t i = 0; i < n; ++i)
      for (int32_t j = 0; j < k; ++j) pOut[static_cast<int64_t>(i) * k + j] = pIn[i];
    // One record, queued k times.
    for (int32_t j = 0; j < k; ++j) PutOutput(out);
    return true;
  }
  const int32_t k = 1024 / m_nScale;
  // With k = 4, three lines are swallowed and the fourth goes out. Testing for less than k rather
  // than for equality also copes with a count that has already passed k, as after a spell at 100
  // %.
  if (m_nLineCount < k) return true;
  m_nLineCount = 0;
  CDspRecordRef out;
  out.NewRecord();
  const int32_t nOut = n / k;
  if (!out->Allocate(nOut, in->m_nType)) return true;
  out->m_nCount = nOut;
  uint32_t* pOut = static_cast<uint32_t*>(out->m_pData);
  // Takes the first pixel of each full group of k: with n = 10 and k = 4 the output is inputs 0
  // and 4, and the leftover pixels 8 and 9 are dropped.
  for (int32_t j = 0; j < nOut; ++j) pOut[j] = pIn[static_cast<int64_t>(j) * k];
  PutOutput(out);
  return true;
}

void CActionImageStretch::Serialize(CArchive& ar) {
  CAction::Serialize(ar);
  if (ar.IsStoring()) {
    ar << m_nScale;
  } else {
    ar >> m_nScale;
    // A damaged document: a scale that cannot be applied shows the picture as it is.
    if (m_nScale < 1 || m_nScale > 4096) m_nScale = 1024;
  }
}
