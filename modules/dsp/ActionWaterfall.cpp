/*
 * Feeds incoming sample records to a spectrum analyser and turns its spectra into the lines of a
 * scrolling display, while the record itself goes on to the output. The settings, the analyser and
 * the display are shared: the display is given pointers to the first two, so a change is made in
 * the settings, carried to the analyser and then shown by a refresh. Panel input arrives in
 * OnCommand; list and button changes mostly end in ApplySettings, typed numbers in OnEdit.
 * m_bUpdatingPanel is set while the code itself writes to the panel, so that those writes are not
 * taken for user input.
 */
#include "modules/dsp/ActionWaterfall.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iterator>

#include "engine/SameStream.h"
#include "framework/Archive.h"
#include "framework/Format.h"
#include "modules/dsp/WaterfallDialog.h"

namespace {
// A number typed into an edit box: FALSE while it is not one yet ("", "-").
bool ParseNumber(const std::string& str, double& d) {
  const char* p = str.c_str();
  char* pEnd = nullptr;
  errno = 0;
  const double v = std::strtod(p, &pEnd);
  // Text without digits, an overflow such as "1e999", and "inf" or "nan", which strtod accepts,
  // are all refused with d left as it was.
  if (pEnd == p || errno == ERANGE || !std::isfinite(v)) return false;
  while (*pEnd == ' ') ++pEnd;
  // Blanks may follow the number but nothing else may: "50 " is taken, "50 Hz" is not.
  if (*pEnd != '\0') return false;
  d = v;
  return true;
}

int IndexOfSize(int32_t n) {
  for (int i = 0; i < static_cast<int>(std::size(kWaterfallSizes)); ++i)
    if (std::atoi(kWaterfallSizes[i]) == n) return i;
  return -1;
}
}  // namespace

CActionWaterfall::CActionWaterfall() {
  m_strName = "Waterfall";
  m_strDescription =
      "This module shows a scrolling spectrogram of the incoming DSP records, with their spectrum above it. The "
      "module's output is the same as its input.";
  m_rcPanel = CRect(100, 100, 740, 560);
  // The display gets its settings and analyser here because Process can add lines to it before a
  // panel has been created.
  m_wndWaterfall.Create(this, &m_settings, &m_analyser, m_pPalette);
  Reconfigure(kDefaultRate);
}

CActionWaterfall::~CActionWaterfall() {
  // The frame shows the display: it goes first.
  DestroyPanelWindow();
}

// Brings the analyser in line with the settings for a rate and empties the history, as well as the
// fraction of a line still due. Use it only when the bins change, since the picture is lost.
void CActionWaterfall::Reconfigure(double dRate) {
  m_analyser.Configure(m_settings.nFFTSize, m_settings.nWindow, dRate);
  m_analyser.SetAveraging(m_settings.nAveraging);
  m_analyser.SetPeakHold(m_settings.nPeakHold != 0);
  m_dLinesDue = 0.0;
  m_wndWaterfall.ClearHistory();
}

void CActionWaterfall::ApplySettings(const CWaterfallSettings& sIn) {
  CWaterfallSettings s = sIn;
  s.Normalise();
  // Compared before m_settings is overwritten, and after Normalise, so that a value brought back
  // to the current one does not cost the history.
  const bool bNewBins = s.nFFTSize != m_settings.nFFTSize || s.nWindow != m_settings.nWindow;
  const bool bNewAverage = s.nAveraging != m_settings.nAveraging;
  m_settings = s;
  if (bNewBins)
    Reconfigure(m_analyser.GetRate());
  else if (bNewAverage)
    m_analyser.SetAveraging(m_settings.nAveraging);
  // Asks the analyser rather than the old settings, so nothing is set twice after Reconfigure,
  // which has already passed on the peak hold.
  if ((m_settings.nPeakHold != 0) != m_analyser.GetPeakHold()) m_analyser.SetPeakHold(m_settings.nPeakHold != 0);
  m_wndWaterfall.Refresh();
  RefreshPanel();
}

void CActionWaterfall::SetLinesPerSecond(double d) {
  // Zero, negative and non-finite speeds are ignored and the previous one stays; anything above
  // 1000 becomes 1000.
  if (std::isfinite(d) && d > 0.0) m_dLinesPerSecond = std::min(d, 1000.0);
}

void CActionWaterfall::CreatePanel() {
  if (!HasWindow()) {
    if (!Create(m_strName, true, m_rcPanel, IDI_WATERFALL, m_pPalette)) return;
    CDialogModel* p = CreatePanelBar(kWaterfallDialog, true, m_pPalette);
    if (!p) {
      // Without its bar the frame is taken down again rather than left half built, as a later call
      // fills the panel only when there is no window.
      DestroyPanelWindow();
      return;
    }
    // The lists are filled in table order because the handlers use the selected index to look up
    // the size and speed, and as the setting itself for window and markers.
    for (const char* psz : kWaterfallSizes) p->AddString(IDC_WATERFALL_SIZE, psz);
    for (const char* psz : kWaterfallWindows) p->AddString(IDC_WATERFALL_WINDOW, psz);
    for (const char* psz : kWaterfallSpeeds) p->AddString(IDC_WATERFALL_SPEED, psz);
    for (const char* psz : kWaterfallMarkerSets) p->AddString(IDC_WATERFALL_MARKERS, psz);
    p->SetToolTip(IDC_WATERFALL_AVERAGE, "Spectra averaged: 0 for none, 2 to 100");
    p->SetToolTip(IDC_WATERFALL_SPAN, "Hz shown across the display; 0 for the whole band");
    p->SetToolTip(IDC_WATERFALL_FULL, "Show the whole band");
    p->SetToolTip(IDC_WATERFALL_CLEAR, "Remove the markers placed with a double click");
    // The palette is known now: the colour map is made of its entries.
    m_wndWaterfall.Create(this, &m_settings, &m_analyser, m_pPalette);
    RefreshPanel();
    GetPanelWindow()->SetClientWindow(&m_wndWaterfall);
  }
  UpdateTitle();
  ActivatePanel();
}

void CActionWaterfall::RefreshPanel() {
  CDialogModel* p = GetPanel();
  if (!p) return;
  m_bUpdatingPanel = true;
  p->SetCurSel(IDC_WATERFALL_SIZE, IndexOfSize(m_settings.nFFTSize));
  p->SetCurSel(IDC_WATERFALL_WINDOW, m_settings.nWindow);
  p->SetText(IDC_WATERFALL_AVERAGE, FormatLimited(15, "%d", static_cast<int>(m_settings.nAveraging)));
  p->SetCheck(IDC_WATERFALL_PEAK, m_settings.nPeakHold != 0);
  p->SetCheck(IDC_WATERFALL_TRACE, m_wndWaterfall.IsTraceShown());
  // Picks the last entry not above the current speed, which relies on a table in ascending order.
  // A speed below every entry shows the first.
  int nSpeed = 0;
  for (int i = 0; i < static_cast<int>(std::size(kWaterfallSpeedValues)); ++i)
    if (kWaterfallSpeedValues[i] <= m_dLinesPerSecond) nSpeed = i;
  p->SetCurSel(IDC_WATERFALL_SPEED, nSpeed);
  p->SetCheck(IDC_WATERFALL_AUTO, m_settings.nAutoLevels != 0);
  p->SetCurSel(IDC_WATERFALL_MARKERS, m_settings.nMarkerPreset);
  p->Enable(IDC_WATERFALL_CLEAR, !m_settings.userMarkers.empty());
  // Cleared before the two calls below, which set and clear the flag themselves: it is a plain
  // bool and does not nest.
  m_bUpdatingPanel = false;
  RefreshLevelFields();
  RefreshViewFields();
}

void CActionWaterfall::RefreshViewFields() {
  CDialogModel* p = GetPanel();
  if (!p) return;
  m_bUpdatingPanel = true;
  const CFrequencyView v = m_wndWaterfall.GetView();
  p->SetText(IDC_WATERFALL_SPAN, m_settings.dSpanHz > 0.0 ? FormatLimited(31, "%.0f", v.Span()) : "0");
  p->SetText(IDC_WATERFALL_CENTRE, FormatLimited(31, "%.0f", v.Centre()));
  p->Enable(IDC_WATERFALL_CENTRE, m_settings.dSpanHz > 0.0);
  m_bUpdatingPanel = false;
}

void CActionWaterfall::RefreshLevelFields() {
  CDialogModel* p = GetPanel();
  if (!p) return;
  m_bUpdatingPanel = true;
  // The levels written to the boxes are remembered, so Process can tell when automatic levels have
  // moved and leave the boxes alone otherwise.
  m_dShownFloor = m_wndWaterfall.GetFloorDb();
  m_dShownRange = m_wndWaterfall.GetRangeDb();
  p->SetText(IDC_WATERFALL_FLOOR, FormatLimited(31, "%.0f", m_dShownFloor));
  p->SetText(IDC_WATERFALL_RANGE, FormatLimited(31, "%.0f", m_dShownRange));
  // Automatic levels show what they chose; the boxes take input when off.
  p->Enable(IDC_WATERFALL_FLOOR, m_settings.nAutoLevels == 0);
  p->Enable(IDC_WATERFALL_RANGE, m_settings.nAutoLevels == 0);
  m_bUpdatingPanel = false;
}

bool CActionWaterfall::Start(int32_t nStep, bool bHasInput) {
  CAction::Start(nStep, bHasInput);
  if (!bHasInput) {
    Warn("This module requires an input.");
    return false;
  }
  // A new run is a new stream: no block straddles the gap.
  m_analyser.Reset();
  m_dLinesDue = 0.0;
  m_wndWaterfall.Refresh();
  return true;
}

bool CActionWaterfall::Process(int32_t, int32_t) {
  CDspRecordRef in;
  if (!GetInput(in)) return true;
  // Pictures pass undrawn; samples are analysed whatever the record's length.
  if (in->m_nType == dspDOUBLE && in->m_nCount > 0 && in->Doubles()) {
    double dRate = in->m_dSampleRate;
    // A missing or senseless rate would spoil the division by dRate below, so the default stands
    // in for it.
    if (!std::isfinite(dRate) || dRate <= 0.0) dRate = kDefaultRate;
    // A sound card's wandering measured rate keeps the history.
    if (!IsSameStream(m_analyser.GetRate(), dRate)) Reconfigure(dRate);
    const double* pSamples = in->Doubles();
    int32_t nLeft = std::min(in->m_nCount, in->m_nSize);
    bool bAny = false;
    while (nLeft > 0) {
      // Feed may take only part of the samples and reports how many, so the loop asks for a new
      // spectrum after each portion.
      const int32_t nUsed = m_analyser.Feed(pSamples, nLeft);
      pSamples += nUsed;
      nLeft -= nUsed;
      if (!m_analyser.HasNewSpectrum()) continue;
      bAny = true;
      // Lines follow time: a spectrum may make none, one or several.
      m_dLinesDue += m_analyser.GetHop() / dRate * m_dLinesPerSecond;
      int nLines = 0;
      // With a hop of 1024 at 48000 Hz and 20 lines per second, each spectrum adds about 0.43: the
      // third reaches 1.28, draws one line and carries 0.28 over.
      while (m_dLinesDue >= 1.0 && nLines < kMaxLinesPerSpectrum) {
        m_wndWaterfall.AddLine(m_analyser);
        m_dLinesDue -= 1.0;
        ++nLines;
      }
      // When the loop stops at its limit, the backlog is dropped down to one line: of 5.5 still
      // due, 4.5 are forgotten, so it cannot grow from spectrum to spectrum.
      m_dLinesDue = std::min(m_dLinesDue, 1.0);
    }
    // One redraw per record is enough, however many spectra it completed.
    if (bAny) {
      m_wndWaterfall.Refresh();
      if (m_settings.nAutoLevels &&
          (m_wndWaterfall.GetFloorDb() != m_dShownFloor || m_wndWaterfall.GetRangeDb() != m_dShownRange))
        RefreshLevelFields();
    }
  }
  PutOutput(in);
  return true;
}

void CActionWaterfall::OnWaterfallViewChanged() { RefreshViewFields(); }

void CActionWaterfall::OnWaterfallMarkersChanged() {
  if (CDialogModel* p = GetPanel()) p->Enable(IDC_WATERFALL_CLEAR, !m_settings.userMarkers.empty());
}

// Runs on every change of the text, so unfinished input just returns. It does not go through
// ApplySettings, whose RefreshPanel would rewrite the box under the user's cursor.
void CActionWaterfall::OnEdit(int nID) {
  CDialogModel* p = GetPanel();
  double d = 0.0;
  if (!p || !ParseNumber(p->GetText(nID), d)) return;
  CWaterfallSettings s = m_settings;
  switch (nID) {
    case IDC_WATERFALL_AVERAGE:
      // Clamped while still a double, because converting a value outside the int32_t range is
      // undefined.
      s.nAveraging = static_cast<int32_t>(std::clamp(d, 0.0, 1000.0));
      break;
    case IDC_WATERFALL_FLOOR:
      s.dFloorDb = d;
      break;
    case IDC_WATERFALL_RANGE:
      s.dRangeDb = d;
      break;
    case IDC_WATERFALL_SPAN:
      s.dSpanHz = d;
      // A span from the whole band keeps the band's middle.
      if (m_settings.dSpanHz <= 0.0) s.dCentreHz = m_wndWaterfall.GetView().Centre();
      break;
    case IDC_WATERFALL_CENTRE:
      s.dCentreHz = d;
      break;
    default:
      return;
  }
  s.Normalise();
  // Typing "100.0" after "100" changes the text but not the settings, and ends here.
  if (s == m_settings) return;
  const bool bNewAverage = s.nAveraging != m_settings.nAveraging;
  m_settings = s;
  // No box edited here alters the size or window, so the bins and the history stay.
  if (bNewAverage) m_analyser.SetAveraging(m_settings.nAveraging);
  m_wndWaterfall.Refresh();
  // The box being typed in keeps its text; the other one follows the view.
  m_bUpdatingPanel = true;
  const CFrequencyView v = m_wndWaterfall.GetView();
  if (nID == IDC_WATERFALL_SPAN) {
    p->SetText(IDC_WATERFALL_CENTRE, FormatLimited(31, "%.0f", v.Centre()));
    p->Enable(IDC_WATERFALL_CENTRE, m_settings.dSpanHz > 0.0);
  }
  m_bUpdatingPanel = false;
}

void CActionWaterfall::OnCommand(int nID, int nCode) {
  CAction::OnCommand(nID, nCode);
  CDialogModel* p = GetPanel();
  if (!p || m_bUpdatingPanel) return;
  // Changes are made to a copy that ApplySettings compares with the current settings; the cases
  // that return have nothing to hand over.
  CWaterfallSettings s = m_settings;
  switch (nID) {
    case IDC_WATERFALL_AVERAGE:
    case IDC_WATERFALL_FLOOR:
    case IDC_WATERFALL_RANGE:
    case IDC_WATERFALL_SPAN:
    case IDC_WATERFALL_CENTRE:
      if (nCode == EN_CHANGE) OnEdit(nID);
      return;
    case IDC_WATERFALL_SIZE:
      if (nCode != CBN_SELCHANGE) return;
      if (int i = p->GetCurSel(nID); i >= 0 && i < static_cast<int>(std::size(kWaterfallSizes)))
        s.nFFTSize = std::atoi(kWaterfallSizes[i]);
      break;
    case IDC_WATERFALL_WINDOW:
      if (nCode != CBN_SELCHANGE) return;
      // The index is not checked here, unlike the size above; it is left to Normalise in
      // ApplySettings.
      s.nWindow = p->GetCurSel(nID);
      break;
    case IDC_WATERFALL_MARKERS:
      if (nCode != CBN_SELCHANGE) return;
      s.nMarkerPreset = p->GetCurSel(nID);
      break;
    case IDC_WATERFALL_SPEED:
      if (nCode != CBN_SELCHANGE) return;
      if (int i = p->GetCurSel(nID); i >= 0 && i < static_cast<int>(std::size(kWaterfallSpeedValues)))
        SetLinesPerSecond(kWaterfallSpeedValues[i]);
      return;
    case IDC_WATERFALL_PEAK:
      if (nCode != BN_CLICKED) return;
      s.nPeakHold = p->GetCheck(nID) != 0;
      break;
    case IDC_WATERFALL_TRACE:
      if (nCode != BN_CLICKED) return;
      m_wndWaterfall.ShowTrace(p->GetCheck(nID) != 0);
      return;
    case IDC_WATERFALL_AUTO:
      if (nCode != BN_CLICKED) return;
      s.nAutoLevels = p->GetCheck(nID) != 0;
      // Levels chosen automatically stay where they are when the user takes over.
      if (!s.nAutoLevels) {
        s.dFloorDb = m_wndWaterfall.GetFloorDb();
        s.dRangeDb = m_wndWaterfall.GetRangeDb();
      }
      break;
    case IDC_WATERFALL_FULL:
      if (nCode != BN_CLICKED) return;
      // A span of 0 stands for the whole band; the centre is left alone.
      s.dSpanHz = 0.0;
      break;
    case IDC_WATERFALL_CLEAR:
      if (nCode != BN_CLICKED) return;
      s.userMarkers.clear();
      break;
    default:
      return;
  }
  ApplySettings(s);
}

void CActionWaterfall::Serialize(CArchive& ar) {
  CAction::Serialize(ar);
  CWaterfallSettings& s = m_settings;
  if (ar.IsStoring()) {
    // This order is the file format, and the reading below must follow it field by field.
    ar << s.nFFTSize << s.nWindow << s.dFloorDb << s.dRangeDb << s.nAutoLevels << s.nAveraging << s.nPeakHold
       << s.dSpanHz << s.dCentreHz << s.nMarkerPreset << static_cast<int32_t>(s.userMarkers.size());
    for (double f : s.userMarkers) ar << f;
    return;
  }
  // Read into a fresh object, so a failed load leaves the current settings untouched.
  CWaterfallSettings r;
  int32_t nMarkers = 0;
  ar >> r.nFFTSize >> r.nWindow >> r.dFloorDb >> r.dRangeDb >> r.nAutoLevels >> r.nAveraging >> r.nPeakHold >>
      r.dSpanHz >> r.dCentreHz >> r.nMarkerPreset >> nMarkers;
  // The count is checked against what the file holds before anything is read.
  if (ar.Failed() || nMarkers < 0 || static_cast<uint64_t>(nMarkers) * 8 > ar.Remaining()) {
    // Three markers need 24 bytes, so a count of 3 with 20 bytes left fails. The product is formed
    // in 64 bits because a large count times 8 would overflow int32_t.
    ar.Fail();
    return;
  }
  r.userMarkers.clear();
  for (int32_t i = 0; i < nMarkers; ++i) {
    double f = 0.0;
    ar >> f;
    // Markers beyond the limit are still read, which leaves the archive positioned after them, but
    // are not kept.
    if (r.userMarkers.size() < CWaterfallSettings::kMaxUserMarkers) r.userMarkers.push_back(f);
  }
  if (ar.Failed()) return;
  // Loaded values take the same path as user changes, so they are normalised and the analyser is
  // reconfigured if the bins differ.
  ApplySettings(r);
}
