/*
 * Turns a stream of brightness samples into grey picture lines by averaging the samples of each
 * pixel period. Recompute derives the line length, pixel rate and sample rate from the settings
 * and has to follow every change to them. Start clears the counters and prepares the grey table,
 * Process passes records to Convert, and Convert opens a line with StartLine and puts it out when
 * m_nLeft reaches 0. The counters and the open line live in members, so pixels and lines may span
 * input records. Stop completes and sends a line that is still open.
 */
#include "modules/imaging/ActionFAX.h"

#include <cmath>
#include <limits>

#include "framework/AppPalette.h"
#include "controls/RotaryCtl.h"
#include "framework/Archive.h"
#include "framework/Format.h"
#include "modules/imaging/ActionSSTV.h"
#include "modules/imaging/FAXDialog.h"

namespace {

// Truncation toward zero of a value that must fit a 32-bit integer; 0 for
// one that does not (or is not a number), which no setting may give.
int32_t TruncOrZero(double d) {
  // Written as a negated range test because comparisons with NaN are false; NaN would slip past
  // the opposite test into a cast with no defined result.
  if (!(d > -2147483648.0 && d < 2147483648.0)) return 0;
  return static_cast<int32_t>(d);
}

// The palette pictures are shown with, or null on a display without one.
const CAppPalette* ScreenPalette(const CAppPalette* pOwn) {
  // The module's own palette goes before the application's. One with any other number of entries
  // counts as none.
  const CAppPalette* p = pOwn ? pOwn : QuibHost().GetAppPalette();
  return p && p->GetEntryCount() == CAppPalette::kNumEntries ? p : nullptr;
}

}  // namespace

CActionFAX::CActionFAX() {
  m_strName = "FAX Image Converter";
  m_strDescription =
      "This performs conversion of a DSP waveform containing baseband video data to DSP records containing video "
      "data.";
  Recompute();
}

const char* CActionFAX::GetTitle() { return "FAX Image Converter"; }

CRotaryCtl* CActionFAX::FindKnob() const {
  CDialogModel* p = GetPanel();
  return p ? dynamic_cast<CRotaryCtl*>(p->GetCustom(IDC_FAX_SKEW)) : nullptr;
}

// The order matters, as the pixel rate uses the truncated line length. The defaults give 48 * 18 =
// 864 pixels per line, 120 * 864 = 103680 per minute and 11025 samples per second.
void CActionFAX::Recompute() {
  m_nPixelsPerLine = TruncOrZero(m_dLinesPerInch * 18.0);
  m_nPixelsPerMinute = TruncOrZero(m_dLinesPerMinute * m_nPixelsPerLine);
  m_dRate = m_dSkew * 11025.0;
}

// PixelSample divides by m_nPixelsPerMinute, so Start asks this before its first call.
bool CActionFAX::HasPixelPeriod() const {
  return m_nPixelsPerLine > 0 && m_nPixelsPerMinute > 0 && m_dRate > 0.0 && std::isfinite(m_dRate);
}

// Worked out from k each time rather than by adding a period, so rounding errors do not build up
// along the picture. The defaults give 6.38 samples per pixel, so pixels 0, 1 and 2 fall due at
// samples 6, 13 and 19.
int32_t CActionFAX::PixelSample(int32_t k) const {
  const double d = m_dRate / m_nPixelsPerMinute * (static_cast<double>(k) + 1.0) * 60 + 0.5;
  // Beyond the sample counter's range the pixel is never due.
  if (!(d < 2147483647.0)) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(d);
}

// Any rate other than 120 or 240 shows as variable, and any resolution other than 48 shows as 96.
void CActionFAX::SelectRadios() {
  SetRadio(IDC_FAX_LPM_120, IDC_FAX_LPM_VAR,
           m_dLinesPerMinute == 120.0   ? IDC_FAX_LPM_120
           : m_dLinesPerMinute == 240.0 ? IDC_FAX_LPM_240
                                        : IDC_FAX_LPM_VAR);
  SetRadio(IDC_FAX_LPI_48, IDC_FAX_LPI_96, m_dLinesPerInch == 48.0 ? IDC_FAX_LPI_48 : IDC_FAX_LPI_96);
}

void CActionFAX::CreatePanel() {
  if (!CreateDialogPanel(115, kFAXDialog)) return;
  SelectRadios();
  SetItemDouble(IDC_FAX_LPM_EDIT, "%7.3f", m_dLinesPerMinute);
  if (CRotaryCtl* pKnob = FindKnob()) {
    pKnob->SetRange(0, 100);
    pKnob->SetPos(CActionSSTV::PosFromSkew(m_dSkew));
  }
  if (CDialogModel* p = GetPanel()) {
    p->SetCheck(IDC_FAX_INVERT, m_bInvert ? BST_CHECKED : BST_UNCHECKED);
    if (ScreenPalette(m_pPalette)) {
      p->Enable(IDC_FAX_USEPALETTE, true);
      p->SetCheck(IDC_FAX_USEPALETTE, m_bUsePalette ? BST_CHECKED : BST_UNCHECKED);
    } else {
      p->Enable(IDC_FAX_USEPALETTE, false);
      p->SetCheck(IDC_FAX_USEPALETTE, BST_INDETERMINATE);
      // The setting is cleared too, so that it agrees with the disabled box and the lines go out
      // as colours.
      m_bUsePalette = 0;
    }
  }
  ActivatePanel();
}

// The write pointers lead into the record's data and must go with it. With m_nLeft at 0, Convert
// opens a new line at the next pixel.
void CActionFAX::ReleaseLine() {
  m_line.Set(nullptr);
  m_pNextQuad = nullptr;
  m_pNextIndex = nullptr;
  m_nLeft = 0;
}

// An unfinished line is discarded here, whereas Stop sends it.
void CActionFAX::SetStep(int32_t nStep) {
  CAction::SetStep(nStep);
  ReleaseLine();
}

bool CActionFAX::Start(int32_t nStep, bool bHasInput) {
  CAction::Start(nStep, bHasInput);
  if (!bHasInput) {
    Warn("This module requires an input.");
    return false;
  }
  // Once per run, so that no pixel needs a palette search.
  const CAppPalette* pPalette = ScreenPalette(m_pPalette);
  // Without a palette the table maps each grey to itself.
  for (int i = 0; i < 256; ++i) {
    const uint8_t v = static_cast<uint8_t>(i);
    m_anGreyIndex[i] = pPalette ? pPalette->GetNearestPaletteIndex(v, v, v) : i;
  }
  m_nSampleIndex = 0;
  m_nPixelIndex = 0;
  m_nAccCount = 0;
  m_dAccSum = 0.0;
  Recompute();
  // Only a damaged document holds such settings; the panel refuses them.
  if (!HasPixelPeriod()) {
    Warn(FormatLimited(255, "The FAX Image Converter cannot run at %.3f lines per minute and %.3f lines per inch.",
                       m_dLinesPerMinute, m_dLinesPerInch));
    return false;
  }
  m_nNextPixelSample = PixelSample(0);
  return true;
}

// The box is read at the start of each line, so a click during a run takes effect with the next
// line and never changes the type of an open record.
void CActionFAX::StartLine() {
  // Without a panel the stored setting holds.
  if (CDialogModel* p = GetPanel()) m_bUsePalette = p->GetCheck(IDC_FAX_USEPALETTE) == BST_CHECKED ? 1 : 0;
  m_pNextQuad = nullptr;
  m_pNextIndex = nullptr;
  m_line.NewRecord();
  if (!m_line->Allocate(m_nPixelsPerLine, m_bUsePalette ? dspPALETTEINDEX : dspRGBQUAD) || !m_line->m_pData) {
    m_line.Set(nullptr);
  } else if (m_bUsePalette) {
    m_pNextIndex = m_line->Indices();
  } else {
    m_pNextQuad = m_line->Quads();
  }
  // Set even when the allocation failed. The pixels of that line are then counted but not written,
  // and the next line still begins at the right place.
  m_nLeft = m_nPixelsPerLine;
}

void CActionFAX::Convert(const double* pX, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    m_dAccSum += pX[i];
    ++m_nAccCount;
    // The sample at the due index belongs to the pixel it completes. With the defaults pixel 0
    // averages samples 0 to 6, pixel 1 samples 7 to 13 and pixel 2 samples 14 to 19.
    if (m_nSampleIndex >= m_nNextPixelSample) {
      const int32_t k = m_nPixelIndex;
      m_nPixelIndex = k + 1;
      m_nNextPixelSample = PixelSample(k + 1);
      // The count is at least 1 here, since the current sample has just been added.
      double m = m_dAccSum / m_nAccCount;
      m_dAccSum = 0.0;
      m_nAccCount = 0;
      if (!(m >= 0.0)) m = 0.0;  // also a mean that is not a number
      if (m > 1.0) m = 1.0;
      if (m_bInvert) m = 1.0 - m;
      // Truncated, so a mean of 0.5 gives 127 and only a full 1.0 gives 255. The clamping above
      // keeps the result a valid index into the 256 greys.
      const int32_t g = static_cast<int32_t>(m * 255);
      if (m_nLeft == 0) StartLine();
      if (m_pNextIndex) {
        *m_pNextIndex++ = static_cast<uint32_t>(m_anGreyIndex[g]);
      } else if (m_pNextQuad) {
        const uint8_t v = static_cast<uint8_t>(g);
        *m_pNextQuad++ = RGBQUAD{v, v, v, 0};
      }
      if (--m_nLeft == 0) {
        if (m_line.Get()) {
          m_line->m_nCount = m_line->m_nSize;
          PutOutput(m_line);
        }
        ReleaseLine();
      }
    }
    if (m_nSampleIndex < std::numeric_limits<int32_t>::max()) ++m_nSampleIndex;
  }
}

// A step without input is no error and the run goes on. The count is limited to the allocated size
// before the samples are read.
bool CActionFAX::Process(int32_t, int32_t) {
  CDspRecordRef in;
  if (!GetInput(in)) return true;
  if (in->m_nType != dspDOUBLE) {
    Warn("The FAX Image Converter requires a DSP DOUBLE data.");
    return false;
  }
  const int32_t n = in->m_nCount < in->m_nSize ? in->m_nCount : in->m_nSize;
  if (n > 0 && in->m_pData) Convert(in->Doubles(), n);
  return true;
}

void CActionFAX::Stop() {
  // A line cut short goes out at full length, the rest blank paper, so that
  // a viewer does not take it for a picture of another width.
  CDspRecord* r = m_line.Get();
  // With 300 of 864 pixels written, the remaining 564 are filled with white, whatever the invert
  // setting. A line whose allocation failed has no record and is skipped.
  if (r && m_nLeft < r->m_nSize) {
    for (; m_nLeft > 0; --m_nLeft) {
      if (m_pNextIndex) {
        *m_pNextIndex++ = static_cast<uint32_t>(m_anGreyIndex[255]);
      } else if (m_pNextQuad) {
        *m_pNextQuad++ = RGBQUAD{255, 255, 255, 0};
      }
    }
    r->m_nCount = r->m_nSize;
    PutOutput(m_line);
  }
  ReleaseLine();
}

void CActionFAX::OnCommand(int nID, int nCode) {
  CAction::OnCommand(nID, nCode);
  if (nCode != BN_CLICKED) return;
  CDialogModel* p = GetPanel();
  switch (nID) {
    case IDC_FAX_LPM_120:
      m_dLinesPerMinute = 120.0;
      Recompute();
      break;
    case IDC_FAX_LPM_240:
      m_dLinesPerMinute = 240.0;
      Recompute();
      break;
    case IDC_FAX_LPM_VAR: {
      // The edit box is read only when this button is clicked, so typing alone changes nothing. At
      // 864 pixels per line, 0.001 lines per minute comes to 0.864 pixels per minute, truncates to
      // 0 and is refused.
      const double d = GetItemDouble(IDC_FAX_LPM_EDIT);
      // A rate that makes no whole pixel per minute has no pixel period.
      if (!(d > 0.0) || TruncOrZero(d * m_nPixelsPerLine) <= 0) {
        Warn("The line rate must be a number of lines per minute greater than 0.");
        // Moves the selection back to the rate still in force.
        SelectRadios();
        break;
      }
      m_dLinesPerMinute = d;
      Recompute();
      break;
    }
    case IDC_FAX_LPI_48:
      m_dLinesPerInch = 48.0;
      Recompute();
      break;
    case IDC_FAX_LPI_96:
      // Lines become 96 * 18 = 1728 pixels long. A line already open keeps its length, because
      // StartLine alone reads the new one.
      m_dLinesPerInch = 96.0;
      Recompute();
      break;
    case IDC_FAX_INVERT:
      if (p) m_bInvert = p->GetCheck(nID) == BST_CHECKED ? 1 : 0;
      break;
    case IDC_FAX_USEPALETTE:
      // Ticked and clear in turn; the indeterminate state is only shown.
      if (p && p->GetCheck(nID) == BST_INDETERMINATE) p->SetCheck(nID, BST_UNCHECKED);
      break;
  }
}

// The position comes from the knob itself, not from the message. During a run the pixel already
// scheduled keeps its due sample, and later ones use the new rate.
void CActionFAX::OnHScroll(int, int, int nCtrlID) {
  if (nCtrlID != IDC_FAX_SKEW) return;
  CRotaryCtl* pKnob = FindKnob();
  if (!pKnob) return;
  m_dSkew = CActionSSTV::SkewFromPos(pKnob->GetPos());
  Recompute();
}

void CActionFAX::Serialize(CArchive& ar) {
  CAction::Serialize(ar);
  if (ar.IsStoring()) {
    ar << m_dLinesPerMinute << m_dLinesPerInch << m_dSkew << m_bUsePalette << m_bInvert;
  } else {
    ar >> m_dLinesPerMinute >> m_dLinesPerInch >> m_dSkew >> m_bUsePalette >> m_bInvert;
    // The derived values are not stored, so they are rebuilt from the loaded settings.
    Recompute();
  }
}
