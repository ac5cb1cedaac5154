/*
 * Turns a stream of frequency samples in kHz into picture lines, with a panel that picks the mode
 * and trims the clock. Process takes the sample period from each record and hands the samples to
 * Decode, a state machine that waits for one sync pulse and then counts out pixels by time. The
 * clock, the running sum and the line in hand are members, so a pixel or a line may span records.
 * SetupMode must fill the timing fields before a run decodes; Start, the panel handlers and
 * loading run it.
 */
#include "modules/imaging/ActionSSTV.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "controls/RotaryCtl.h"
#include "controls/UpDnCtl.h"
#include "framework/Archive.h"
#include "framework/Format.h"
#include "modules/imaging/SSTVDialog.h"

namespace {

struct CSSTVMode {
  int32_t nPixelsPerLine;
  double dLineTime;   // ms
  // What the porch leaves of the line, shared among the pixels: (430 - 5) / (3 x 340) = 0.41667
  // for mode 1. The test modes take no porch off: 430 / 1024 = 0.41992.
  double dPixelTime;  // ms
  double dPorch;      // ms
  int32_t nScanKind;  // 1: red, green, blue scans; 2: one grey scan
};

// Modes 1 to 4. A colour line is the porch and three scans of 340 pixels; a
// test line is 1024 pixels over the whole line period.
constexpr CSSTVMode kModes[4] = {
    {340, 430.0, 0.41666666666666663, 5.0, 1},   // "Scottie 1"
    {340, 277.7, 0.26245098039215686, 10.0, 1},  // "Scottie 2"
    {1024, 430.0, 0.419921875, 5.0, 2},          // "Sc 1 (Test)"
    {1024, 277.7, 0.27119140625, 5.0, 2},        // "Sc 2 (Test)"
};

// Same order as kModes: the selector's index plus one becomes m_nMode.
constexpr const char* kModeList = "Scottie 1|Scottie 2|Sc 1 (Test)|Sc 2 (Test)";

// Brightness of a pixel's mean frequency: 1.5 .. 2.3 kHz to 0 .. 254.
inline uint8_t Brightness(double m) {
  if (!(m >= 1.5)) m = 1.5;  // also a mean that is not a number
  if (m > 2.3) m = 2.3;
  // The cast cuts the fraction: 1.9 kHz gives 127.5 and so 127. In binary 2.3 - 1.5 falls just
  // short of 0.8, so the top is 254 and not 255.
  return static_cast<uint8_t>(static_cast<int32_t>((m - 1.5) * 318.75));
}

}  // namespace

CActionSSTV::CActionSSTV() {
  m_strName = "SSTV Image Converter";
  m_strDescription =
      "This performs conversion of a DSP waveform containing baseband video data to DSP records containing video "
      "data.";
}

// Undoes SkewFromPos: 0.00002 a step is 50000 steps a unit. A skew of 1.00051 gives 25.5, cut to
// 25, and position 75.
int32_t CActionSSTV::PosFromSkew(double dSkew) {
  // A stored skew is used unchecked; keep the position within an integer.
  double d = std::trunc((dSkew - 1.0) * 50000.0);
  if (std::isnan(d)) return 50;
  if (d < -1e9) d = -1e9;
  if (d > 1e9) d = 1e9;
  return static_cast<int32_t>(d) + 50;
}

CRotaryCtl* CActionSSTV::FindKnob() const {
  CDialogModel* p = GetPanel();
  return p ? dynamic_cast<CRotaryCtl*>(p->GetCustom(IDC_SSTV_SKEW)) : nullptr;
}

CUpDnCtl* CActionSSTV::FindSelector() const {
  CDialogModel* p = GetPanel();
  return p ? dynamic_cast<CUpDnCtl*>(p->GetCustom(IDC_SSTV_MODE)) : nullptr;
}

// The returned pointer is into m_strTitle, which the next call writes again. Modes share a title
// by line period: 430 ms for 1 and 3, 277.7 ms for 2 and 4.
const char* CActionSSTV::GetTitle() {
  switch (m_nMode) {
    case 1:
    case 3:
      m_strTitle = "SSTV - Scottie1";
      break;
    case 2:
    case 4:
      m_strTitle = "SSTV - Scottie2";
      break;
    default:
      m_strTitle = "SSTV - Barf!";
      break;
  }
  return m_strTitle.c_str();
}

void CActionSSTV::CreatePanel() {
  if (!CreateDialogPanel(118, kSSTVDialog)) return;
  if (CRotaryCtl* pKnob = FindKnob()) pKnob->SetRange(0, 100);
  if (CUpDnCtl* pSel = FindSelector()) {
    pSel->SetButtonText("Prev", "Next");
    pSel->SetList(kModeList);
  }
  RefreshPanel();
  ActivatePanel();
}

void CActionSSTV::RefreshPanel() {
  if (CRotaryCtl* pKnob = FindKnob()) pKnob->SetPos(PosFromSkew(m_dSkew));
  // Selecting the item notifies this module, as a click would.
  if (m_nMode >= 1 && m_nMode <= 4)
    if (CUpDnCtl* pSel = FindSelector()) pSel->SetIndex(m_nMode - 1);
  SetItemPrintf(IDC_SSTV_RATE, "Sample Rate: %6.3f kHz", m_dRate / 1000);
  if (CDialogModel* p = GetPanel()) {
    p->SetCheck(IDC_SSTV_FRAMESYNC, m_bWaitFrameSync != 0);
    p->SetCheck(IDC_SSTV_LINESYNC, m_bWaitLineSync != 0);
    p->SetCheck(IDC_SSTV_STOPATLAST, m_bStopAtLastLine != 0);
    p->SetCheck(IDC_SSTV_USEPALETTE, m_bUsePalette != 0);
  }
}

void CActionSSTV::SetupMode() {
  m_dRate = m_dSkew * 11025.0;
  m_dMsPerSample = 1000 / m_dRate;
  // A mode outside 1 to 4 (only a damaged document holds one) keeps its value
  // and its title, and is decoded with the timing of mode 1.
  const CSSTVMode& mode = kModes[m_nMode >= 1 && m_nMode <= 4 ? m_nMode - 1 : 0];
  m_nPixelsPerLine = mode.nPixelsPerLine;
  m_dLineTime = mode.dLineTime;
  m_dPixelTime = mode.dPixelTime;
  m_dPorch = mode.dPorch;
  m_nScanKind = mode.nScanKind;
  NotifyChange(1);
}

// A scan state restarts only the pixel index, so the clock runs on through red, green and blue. A
// new search clears the clock and the sync times.
void CActionSSTV::SetState(int32_t nState) {
  m_nState = nState;
  if (nState == SyncSearch) {
    m_dClock = 0.0;
    m_dSyncLow = 0.0;
    m_dSyncHigh = 0.0;
  } else {
    m_nPixel = 0;
  }
}

void CActionSSTV::NewLine() {
  m_line.NewRecord();
  if (!m_line->Allocate(m_nPixelsPerLine, dspRGBQUAD)) {
    // Without memory m_line stays null; Decode then goes on counting time and pixels but stores
    // nothing.
    m_line.Set(nullptr);
    return;
  }
  m_line->m_nCount = m_nPixelsPerLine;
  // Pixels not reached stay black when a line goes out early.
  std::memset(m_line->m_pData, 0, static_cast<size_t>(m_nPixelsPerLine) * sizeof(RGBQUAD));
}

void CActionSSTV::EmitLine() {
  if (m_line.Get()) {
    PutOutput(m_line);
    m_line.Set(nullptr);
  }
  // Subtracting instead of zeroing keeps the line period exact. The last blue pixel of mode 1 is
  // due at 5 + 1019 x 0.41667 = 429.58 ms, so the clock goes on from about -0.42, and the next
  // line's first pixel, due at 5, comes 430 ms after this line's.
  m_dClock -= m_dLineTime;
  m_nPixel = 0;
}

void CActionSSTV::Resync() {
  EmitLine();
  SetState(SyncSearch);
}

void CActionSSTV::SetStep(int32_t nStep) {
  CAction::SetStep(nStep);
  m_line.Set(nullptr);
}

bool CActionSSTV::Start(int32_t nStep, bool bHasInput) {
  CAction::Start(nStep, bHasInput);
  if (!bHasInput) {
    Warn("This module requires an input.");
    return false;
  }
  m_nPixel = 0;
  m_nAccCount = 0;
  m_dAccSum = 0.0;
  SetupMode();
  if (CDialogModel* p = GetPanel()) p->SetText(IDC_SSTV_STATUS, "Running");
  SetState(SyncSearch);
  return true;
}

void CActionSSTV::Stop() {
  if (m_line.Get()) {
    PutOutput(m_line);
    m_line.Set(nullptr);
  }
  if (CDialogModel* p = GetPanel()) p->SetText(IDC_SSTV_STATUS, "Stopped");
}

bool CActionSSTV::Process(int32_t, int32_t) {
  CDspRecordRef in;
  if (!GetInput(in)) return true;
  if (in->m_nType != dspDOUBLE) {
    Warn("The SSTV Image Converter requires a DSP DOUBLE data.");
    return false;
  }
  m_dRate = m_dSkew * in->m_dSampleRate;
  // The same text for record after record: the panel is told only of a change.
  if (CDialogModel* p = GetPanel()) {
    std::string str = FormatLimited(1023, "Sample Rate: %6.3f kHz", m_dRate * 0.001);
    if (p->GetText(IDC_SSTV_RATE) != str) p->SetText(IDC_SSTV_RATE, str);
  }
  m_dMsPerSample = 1000 / m_dRate;
  int32_t n = in->m_nCount < in->m_nSize ? in->m_nCount : in->m_nSize;
  if (n > 0 && in->m_pData) Decode(in->Doubles(), n);
  return true;
}

void CActionSSTV::Decode(const double* pF, int32_t n) {
  const double dt = m_dMsPerSample;
  for (int32_t i = 0; i < n; ++i) {
    const double f = pF[i];
    if (m_nState == SyncSearch) {
      m_dClock = 0.0;
      if (f < 1.4) {
        m_dSyncLow += dt;
        if (m_dSyncLow > m_dPorch * 0.5) {
          // The pulse has now lasted half the porch, so the clock starts there and the first
          // colour pixel falls due at the porch's end. For mode 1 that is 2.5 ms, passed at the
          // 28th sample at 11025 Hz.
          m_dClock = m_dPorch * 0.5;
          NewLine();
          if (m_nScanKind == 1) {
            m_dNextPixel = m_dPorch;
            SetState(RedScan);
          } else {
            m_dNextPixel = m_dClock;
            SetState(GreyScan);
          }
        }
      } else {
        // Brief high tones early in a search (up to a fifth of the porch in
        // total) do not break up a sync pulse; after that every one does.
        m_dSyncHigh += dt;
        if (m_dSyncHigh > m_dPorch * 0.2) m_dSyncLow = 0.0;
      }
      continue;
    }

    m_dClock += dt;
    ++m_nAccCount;
    m_dAccSum += f;
    if (m_dClock < m_dNextPixel) continue;

    // A pixel: the mean of every sample since the previous one.
    m_dNextPixel += m_dPixelTime;
    const int32_t k = m_nPixel++;
    const double m = m_dAccSum / m_nAccCount;
    m_dAccSum = 0.0;
    m_nAccCount = 0;
    const uint8_t v = Brightness(m);
    // The index is checked against the record's own count, since the record may be missing or
    // narrower than the width now set.
    RGBQUAD* pLine = m_line.Get() && k < m_line->m_nCount ? m_line->Quads() : nullptr;
    switch (m_nState) {
      case RedScan:
        if (pLine) pLine[k].rgbRed = v;
        if (m_nPixel >= m_nPixelsPerLine) SetState(GreenScan);
        break;
      case GreenScan:
        if (pLine) pLine[k].rgbGreen = v;
        if (m_nPixel >= m_nPixelsPerLine) SetState(BlueScan);
        break;
      case BlueScan:
        if (pLine) pLine[k].rgbBlue = v;
        if (m_nPixel >= m_nPixelsPerLine) {
          // The order matters: EmitLine gives the record away and moves the clock back before
          // NewLine makes the next record and the due time is set on the moved clock. No sync is
          // looked for between lines.
          EmitLine();
          NewLine();
          m_dNextPixel = m_dPorch;
          SetState(RedScan);
        }
        break;
      default:  // GreyScan
        if (pLine) pLine[k].rgbRed = pLine[k].rgbGreen = pLine[k].rgbBlue = v;
        if (m_nPixel >= m_nPixelsPerLine) {
          EmitLine();
          NewLine();
          // Grey lines wait for no porch, so the very next sample makes a pixel.
          m_dNextPixel = m_dClock;
          SetState(GreyScan);
        }
        break;
    }
  }
}

void CActionSSTV::OnCommand(int nID, int nCode) {
  CAction::OnCommand(nID, nCode);
  CDialogModel* p = GetPanel();
  if (nID == IDC_SSTV_MODE && nCode == kUpDnSelChange) {
    CUpDnCtl* pSel = FindSelector();
    if (!pSel) return;
    m_nMode = pSel->GetIndex() + 1;
    NotifyChange(1);
    SetupMode();
    // The line in hand goes out at its old width, which its record keeps, and the new mode starts
    // with a fresh sync search.
    Resync();
    return;
  }
  if (nCode != BN_CLICKED) return;
  switch (nID) {
    case IDC_SSTV_RESYNC:
      Resync();
      break;
    case IDC_SSTV_FRAMESYNC:
      if (p) m_bWaitFrameSync = p->GetCheck(nID) ? 1 : 0;
      break;
    case IDC_SSTV_LINESYNC:
      if (p) m_bWaitLineSync = p->GetCheck(nID) ? 1 : 0;
      break;
    case IDC_SSTV_STOPATLAST:
      if (p) m_bStopAtLastLine = p->GetCheck(nID) ? 1 : 0;
      break;
    case IDC_SSTV_USEPALETTE:
      if (p) m_bUsePalette = p->GetCheck(nID) ? 1 : 0;
      break;
  }
}

void CActionSSTV::OnHScroll(int, int, int nCtrlID) {
  if (nCtrlID != IDC_SSTV_SKEW) return;
  CRotaryCtl* pKnob = FindKnob();
  if (!pKnob) return;
  // The position is read from the knob, not from the arguments: 75 gives 1.0005. Line, state and
  // clock are left alone, so trimming does not break the picture.
  m_dSkew = SkewFromPos(pKnob->GetPos());
  SetupMode();
}

void CActionSSTV::Serialize(CArchive& ar) {
  CAction::Serialize(ar);
  if (ar.IsStoring()) {
    ar << m_nMode << m_dSkew << m_bWaitFrameSync << m_bWaitLineSync << m_bStopAtLastLine << m_bUsePalette;
  } else {
    ar >> m_nMode >> m_dSkew >> m_bWaitFrameSync >> m_bWaitLineSync >> m_bStopAtLastLine >> m_bUsePalette;
    // Only the settings are stored; the timing is worked out again from them.
    SetupMode();
  }
}
