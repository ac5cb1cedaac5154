/*
 * Runs a facsimile receiver kernel, m_core, on the incoming samples and turns its events into
 * output records, a growing chart and saved pictures. Process configures the kernel at the first
 * record, after a settings change or when the sample rate changes, and then feeds it. TakeEvents
 * empties the kernel's event queue and has to follow each call that can begin, extend or end a
 * chart. The view is given a pointer into m_chart, so ShowView must run after the chart has grown.
 * m_bRunning covers the run, and m_bConfigured tells whether the kernel holds the current
 * settings.
 */
#include "modules/imaging/ActionFAXReceiver.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "controls/RotaryCtl.h"
#include "engine/SameStream.h"
#include "framework/Archive.h"
#include "framework/Format.h"
#include "modules/imaging/ClockKnob.h"
#include "modules/imaging/FAXReceiverDialog.h"
#include "pictures/PictureFiles.h"
#include "modules/imaging/ReceiverPanel.h"

namespace {

// The knob steps the clock by 20 ppm either side of 1 (+-0.1 %).
constexpr double kKnobStep = 0.00002;

}  // namespace

CActionFAXReceiver::CActionFAXReceiver() {
  m_strName = "FAX Receiver";
  m_strDescription =
      "This receives radio facsimile charts: it starts on the start tone, aligns the lines from the phasing "
      "signal, corrects the sample clock and saves each chart as a grey PNG picture.";
}

CActionFAXReceiver::~CActionFAXReceiver() {
  // The frame shows m_view: it goes first.
  DestroyPanelWindow();
}

const char* CActionFAXReceiver::GetTitle() { return "FAX Receiver"; }

namespace {
// The Lines/Min. buttons and the rates they set.
constexpr std::pair<int, int32_t> kLpmButtons[] = {
    {IDC_FAXRX_LPM_60, 60},   {IDC_FAXRX_LPM_90, 90},   {IDC_FAXRX_LPM_100, 100},
    {IDC_FAXRX_LPM_120, 120}, {IDC_FAXRX_LPM_240, 240}, {IDC_FAXRX_LPM_AUTO, 0},
};
}  // namespace

// Translates the stored integers into the kernel's settings. A line rate or IOC of 0 is passed on
// as it is and leaves the choice to the signal.
CFaxSettings CActionFAXReceiver::Settings() const {
  CFaxSettings s;
  s.nLinesPerMinute = m_nLinesPerMinute;
  s.nIoc = m_nIoc;
  s.bAutoStartStop = m_bAutoStartStop != 0;
  s.bPhasing = m_bPhasing != 0;
  s.bAutoSlant = m_bAutoSlant != 0;
  s.dCentreHz = m_dCentre;
  s.dShiftHz = m_dShift;
  s.dClock = m_dClock;
  return s;
}

// An empty string means the settings are accepted. Start uses this before the sample rate is known
// and Process again with the real one, so both give the same wording.
std::string CActionFAXReceiver::SettingsMessage(const CFaxSettings& s, double dRate) {
  switch (CFaxReceiverCore::CheckSettings(s, dRate)) {
    case EFaxSettingsError::None: return std::string();
    case EFaxSettingsError::LinesPerMinute:
      return FormatLimited(255,
                           "The FAX Receiver takes 60, 90, 100, 120 or 240 lines per minute (0: from the phasing), "
                           "not %d.",
                           static_cast<int>(s.nLinesPerMinute));
    case EFaxSettingsError::Ioc:
      return FormatLimited(255, "The FAX Receiver takes an IOC of 576 or 288 (0: from the start tone), not %d.",
                           static_cast<int>(s.nIoc));
    case EFaxSettingsError::Clock: return "The FAX Receiver's clock factor must lie between 0.99 and 1.01.";
    case EFaxSettingsError::Rate:
      return FormatLimited(255, "The FAX Receiver cannot work at %.0f samples per second.", dRate);
    case EFaxSettingsError::Carrier:
      return FormatLimited(255,
                           "The FAX Receiver cannot use a carrier of %.1f Hz with a shift of %.1f Hz at %.0f "
                           "samples per second.",
                           s.dCentreHz, s.dShiftHz, dRate);
    case EFaxSettingsError::NoPhasing:
      return "The FAX Receiver can take the lines per minute from the phasing only with phasing on.";
  }
  return std::string();
}

// Rate 0 finds the Auto button. A rate outside the table falls back to the 120 button, so that one
// button is always ticked.
int CActionFAXReceiver::LpmButton(int32_t nLpm) {
  for (const auto& [nID, n] : kLpmButtons)
    if (n == nLpm) return nID;
  return IDC_FAXRX_LPM_120;
}

// Linear between the two limits and clamped outside them, so a ratio halfway between gives 0.5.
double CActionFAXReceiver::SyncQuality(double dSnrDb) {
  // No subcarrier below the demodulator's floor; a clean one well above 25 dB.
  return std::clamp((dSnrDb - CFaxDemodulator::kSignalDb) / (kCleanSnrDb - CFaxDemodulator::kSignalDb), 0.0, 1.0);
}

// Null without a panel, or when the control is not a rotary knob; the callers test for both.
CRotaryCtl* CActionFAXReceiver::FindKnob() const {
  CDialogModel* p = GetPanel();
  return p ? dynamic_cast<CRotaryCtl*>(p->GetCustom(IDC_FAXRX_CLOCK)) : nullptr;
}

void CActionFAXReceiver::CreatePanel() {
  if (!CreateReceiverPanel(*this, m_rcPanel, 141, kFAXReceiverDialog, m_view, "FAX Receiver")) return;
  UpdateTitle();
  ShowSettings();
  ShowState();
  ActivatePanel();
}

void CActionFAXReceiver::ShowSettings() {
  CDialogModel* p = GetPanel();
  if (!p) return;
  // Every rate the receiver takes has its button; a stored one it does not
  // take shows as 120, the rate it then uses.
  const int nLpmID = LpmButton(m_nLinesPerMinute);
  for (const auto& [nID, nLpm] : kLpmButtons) p->SetCheck(nID, nID == nLpmID ? BST_CHECKED : BST_UNCHECKED);
  // Any stored IOC other than 288 or 0 shows as 576.
  SetRadio(IDC_FAXRX_IOC_576, IDC_FAXRX_IOC_AUTO,
           m_nIoc == 288 ? IDC_FAXRX_IOC_288 : m_nIoc == 0 ? IDC_FAXRX_IOC_AUTO : IDC_FAXRX_IOC_576);
  p->SetCheck(IDC_FAXRX_AUTOSTART, m_bAutoStartStop ? BST_CHECKED : BST_UNCHECKED);
  p->SetCheck(IDC_FAXRX_PHASING, m_bPhasing ? BST_CHECKED : BST_UNCHECKED);
  p->SetCheck(IDC_FAXRX_AUTOSLANT, m_bAutoSlant ? BST_CHECKED : BST_UNCHECKED);
  p->SetCheck(IDC_FAXRX_AUTOSAVE, m_bAutoSave ? BST_CHECKED : BST_UNCHECKED);
  // Written only when it differs, because a change in this box comes back through OnCommand as a
  // new folder.
  if (p->GetText(IDC_FAXRX_FOLDER) != m_strSaveFolder) p->SetText(IDC_FAXRX_FOLDER, m_strSaveFolder);
  ShowClock();
}

// The knob spans 50 steps of 0.00002 on either side of 1, while the edit box takes 0.99 to 1.01.
// The box therefore shows the exact factor even where the knob cannot reach it.
void CActionFAXReceiver::ShowClock() {
  if (CRotaryCtl* pKnob = FindKnob()) {
    pKnob->SetRange(0, 100);
    pKnob->SetPos(KnobPosFromClock(m_dClock, kKnobStep));
  }
  SetItemDouble(IDC_FAXRX_CLOCK_EDIT, "%.6f", m_dClock);
}

// Rewrites the panel's texts only when the state line has changed. The line number is part of it,
// so each received line refreshes the clock and offset as well. Code that changes something the
// state line does not show must clear m_strShownState first.
void CActionFAXReceiver::ShowState() {
  CDialogModel* p = GetPanel();
  if (!p) return;
  std::string strState = "Stopped";
  if (m_bRunning && m_bConfigured) {
    switch (m_core.GetState()) {
      case EFaxState::Waiting: strState = "Waiting for start tone"; break;
      case EFaxState::StartTone: strState = "Start tone"; break;
      case EFaxState::Phasing: strState = "Phasing"; break;
      case EFaxState::Receiving: strState = FormatLimited(63, "Receiving line %d", static_cast<int>(m_nChartLines)); break;
      case EFaxState::Stopped: break;
    }
  } else if (m_bRunning) {
    // Before the first record the kernel is not configured and has no state to ask for, so the
    // text follows from the auto-start setting.
    strState = m_bAutoStartStop ? "Waiting for start tone" : "Receiving line 0";
  }
  if (strState == m_strShownState) return;
  m_strShownState = strState;
  p->SetText(IDC_FAXRX_STATE, strState);
  // After a run the panel keeps showing what the last one measured.
  const bool bCore = m_bCoreUsed;
  // The line rate the phasing showed once a chart has begun, else the one set.
  const int nLpm = bCore && m_bIocKnown && m_nChartLpm > 0 ? static_cast<int>(m_nChartLpm)
                                                           : static_cast<int>(m_nLinesPerMinute);
  const std::string strLpm = nLpm > 0 ? FormatLimited(31, "%d lines/min", nLpm) : "lines/min auto";
  // With the IOC on automatic, this reads "IOC auto, 120 lines/min" until a chart has begun and
  // then, for example, "IOC 576, 120 lines/min".
  p->SetText(IDC_FAXRX_MODE, m_nIoc == 0 && !(bCore && m_bIocKnown)
                                 ? "IOC auto, " + strLpm
                                 : FormatLimited(31, "IOC %d, ", static_cast<int>(bCore ? m_core.GetIoc() : m_nIoc)) +
                                       strLpm);
  const bool bMeasured = bCore && m_core.IsClockMeasured();
  p->SetText(IDC_FAXRX_MEASURED, FormatLimited(95, "Clock %.6f (%s), offset %+.1f Hz",
                                               bCore ? m_core.GetClock() : m_dClock,
                                               bMeasured ? "measured" : "manual", ShownOffsetHz(bCore ? m_core.GetOffsetHz() : 0.0)));
}

// The chart stays on view after a rewind; it is cleared when the next chart begins.
void CActionFAXReceiver::SetStep(int32_t nStep) { CAction::SetStep(nStep); }

bool CActionFAXReceiver::Start(int32_t nStep, bool bHasInput) {
  CAction::Start(nStep, bHasInput);
  if (!bHasInput) {
    Warn("This module requires an input.");
    return false;
  }
  // The rate is known with the first record; what does not depend on it is
  // checked now, so that the run does not begin with settings it cannot use.
  const std::string strError = SettingsMessage(Settings(), 400000.0);
  if (!strError.empty()) {
    Warn(strError);
    return false;
  }
  // Checked before the run, so that a folder that cannot be used is reported before a chart has
  // been received. With automatic saving off the folder is not looked at.
  if (const std::string strError = m_bAutoSave ? PrepareSaveFolder(m_strSaveFolder, "chart") : ""; !strError.empty()) {
    Warn(strError);
    return false;
  }
  // Clearing m_bConfigured makes the first record configure the kernel, and clearing m_bFinished
  // lets the end of this run flush it once. m_bCoreUsed is left alone, so the last measurements
  // stay on the panel.
  m_bRunning = true;
  m_bConfigured = false;
  m_bFinished = false;
  m_dLevelDb = -200.0;
  m_strShownState.clear();
  ShowState();
  ShowView();
  return true;
}

// Returns true without input, so the run simply waits. Records of any other type than double end
// it.
bool CActionFAXReceiver::Process(int32_t, int32_t) {
  CDspRecordRef in;
  if (!GetInput(in)) return true;
  if (in->m_nType != dspDOUBLE) {
    Warn("The FAX Receiver requires a DSP DOUBLE data.");
    return false;
  }
  const double dRate = in->m_dSampleRate;
  // The phasing measures the true clock: only a real change of rate starts the kernel again.
  if (!m_bConfigured || !IsSameStream(m_core.GetRate(), dRate)) {
    if (m_bConfigured) {
      // The chart in progress is closed at the old rate, and its events are taken before
      // Configure, so that its last lines are stored and it can be saved.
      m_core.Finish();
      TakeEvents();
    }
    // A rate it cannot receive at ends the run as a failure: nothing would be received.
    const std::string strError = SettingsMessage(Settings(), dRate);
    if (!strError.empty()) return FailRun(strError);
    m_core.Configure(Settings(), dRate);
    m_bConfigured = true;
    m_bCoreUsed = true;
    // Until the new kernel reports a chart, the IOC and line rate on the panel come from the
    // settings again.
    m_bIocKnown = false;
    TakeEvents();
  }
  const int32_t n = in->m_nCount < in->m_nSize ? in->m_nCount : in->m_nSize;
  if (n > 0 && in->m_pData) {
    // The previous level goes in as well, so the meter value carries over from record to record.
    m_dLevelDb = MeterLevelDb(m_dLevelDb, SignalLevelDb(in->Doubles(), n));
    m_core.Process(in->Doubles(), n);
  }
  TakeEvents();
  ShowState();
  ShowView();
  return true;
}

// Flushes the kernel once when the input has ended, then returns true as long as output records
// are queued. m_bFinished keeps repeated calls, and Stop after them, from finishing the kernel
// again.
bool CActionFAXReceiver::Finishing() {
  if (m_bRunning && m_bConfigured && !m_bFinished) {
    m_core.Finish();
    TakeEvents();
    m_bFinished = true;
    ShowState();
  }
  return !m_qOut.IsEmpty();
}

void CActionFAXReceiver::Stop() {
  // A run that ends without Finishing is flushed here, so a chart cut short still gets its end
  // event and can be saved.
  if (m_bRunning && m_bConfigured && !m_bFinished) {
    m_core.Finish();
    TakeEvents();
  }
  m_bRunning = false;
  m_bConfigured = false;
  // Comes after the flags are cleared, since ShowState derives "Stopped" from them.
  ShowState();
  ShowView();
}

void CActionFAXReceiver::TakeEvents() {
  CFaxEvent e;
  while (m_core.PopEvent(e)) {
    switch (e.eKind) {
      // The width and line rate are taken once for the whole chart, and the time of its beginning
      // is kept for saving. m_bChartSaved starts false so that the new chart can be saved when it
      // ends.
      case CFaxEvent::ChartBegun:
        m_chart.clear();
        m_nChartWidth = m_core.GetPixels();
        m_nChartLpm = m_core.GetLinesPerMinute();
        m_bIocKnown = true;
        m_nChartLines = 0;
        m_bChartSaved = false;
        m_tChartBegun = std::time(nullptr);
        break;
      case CFaxEvent::Line: {
        const int32_t nWidth = static_cast<int32_t>(e.pixels.size());
        CDspRecordRef r;
        r.NewRecord();
        // A failed allocation costs only the output record; the line is still added to the chart
        // below.
        if (r->Allocate(nWidth, dspRGBQUAD) && r->m_pData) {
          RGBQUAD* q = r->Quads();
          for (int32_t i = 0; i < nWidth; ++i) q[i] = RGBQUAD{e.pixels[static_cast<size_t>(i)], e.pixels[static_cast<size_t>(i)], e.pixels[static_cast<size_t>(i)], 0};
          r->m_nCount = nWidth;
          PutOutput(r);
        }
        // m_chart is a plain array of equally long rows, so a line of another width would shift
        // every row after it. Such a line goes out as a record but is left out of the chart.
        if (nWidth == m_nChartWidth) {
          m_chart.insert(m_chart.end(), e.pixels.begin(), e.pixels.end());
          ++m_nChartLines;
        }
        break;
      }
      case CFaxEvent::ChartEnded:
        // Empty charts are not saved, nor is one already marked as saved.
        if (m_bAutoSave && m_nChartLines > 0 && !m_bChartSaved) SaveChart(true);
        break;
    }
  }
  // The chart may have moved in memory: the view is told at once.
  ShowView();
}

void CActionFAXReceiver::ShowView() {
  CDialogModel* p = GetPanel();
  if (!p) return;
  // The view reads width times lines bytes through the pointer, so the chart must hold that many:
  // 200 lines of 1000 pixels need 200000.
  if (m_nChartLines > 0 && m_nChartWidth > 0 &&
      m_chart.size() >= static_cast<size_t>(m_nChartWidth) * static_cast<size_t>(m_nChartLines))
    m_view.SetPicture(CColorPictureView{m_chart.data(), m_nChartWidth, m_nChartLines, m_nChartWidth, 1}, nullptr,
                      m_bRunning && m_bConfigured && m_core.GetState() == EFaxState::Receiving);
  else
    m_view.ClearPicture();
  CReceiveView::SStatus st;
  // Read back from the panel, so the view repeats what ShowState last wrote there.
  st.strMode = p->GetText(IDC_FAXRX_STATE);
  st.strLines = p->GetText(IDC_FAXRX_MODE);
  st.dLevelDb = m_bRunning ? m_dLevelDb : -200.0;
  // A value of -1 stands for no measurement, as distinct from 0, which is a measured but poor
  // signal.
  st.dSync = m_bRunning && m_bConfigured ? SyncQuality(m_core.GetSnrDb()) : -1.0;
  m_view.SetStatus(st);
  m_view.SetGalleryFolder(SaveFolder());
}

std::string CActionFAXReceiver::SaveFolder() const { return SaveFolderOrHome(m_strSaveFolder); }

std::string CActionFAXReceiver::ChartFileName(const std::string& strFolder, std::time_t t) {
  return UniquePictureName(strFolder, t, "FAX");
}

// Writes the lines received so far, so it also works in the middle of a chart. The two callbacks
// let the saving code either end the run or only warn.
bool CActionFAXReceiver::SaveChart(bool bAuto) {
  if (m_nChartLines <= 0 || m_nChartWidth <= 0) {
    Warn("There is no chart to save.");
    return false;
  }
  const SPictureSaved saved = SaveReceivedPicture(
      {"chart", m_strSaveFolder, m_tChartBegun, "FAX", bAuto},
      CPngPicture{m_nChartWidth, m_nChartLines, 1, m_chart}, [this](const std::string& str) { FailRun(str); },
      [this](const std::string& str) { Warn(str); });
  if (!saved.strError.empty()) {
    // m_bChartSaved stays as it was, so a failed save does not mark the chart as saved.
    if (CDialogModel* p = GetPanel()) p->SetText(IDC_FAXRX_SAVED, saved.strError);
    return false;
  }
  m_bChartSaved = true;
  m_strLastSaved = saved.strPath;
  m_view.RescanGallery();
  if (CDialogModel* p = GetPanel()) p->SetText(IDC_FAXRX_SAVED, "Saved " + FileNameOf(saved.strPath));
  QuibHost().ShowStatus(FormatLimited(1023, "FAX Receiver: saved %s (%d lines)", saved.strPath.c_str(),
                                      static_cast<int>(m_nChartLines)));
  return true;
}

// Without a configured kernel only the display changes, because the settings are read afresh when
// the next record configures it.
void CActionFAXReceiver::SettingsChanged() {
  // The kernel starts again with the new settings at the next record; a
  // chart being received ends (and is saved when asked) first.
  if (m_bRunning && m_bConfigured) {
    m_core.Finish();
    TakeEvents();
    // Cleared only after the events are taken; Process sees it and configures the kernel anew.
    m_bConfigured = false;
  }
  m_strShownState.clear();
  ShowState();
}

void CActionFAXReceiver::OnCommand(int nID, int nCode) {
  CAction::OnCommand(nID, nCode);
  CDialogModel* p = GetPanel();
  if (!p) return;
  if (nID == IDC_FAXRX_FOLDER) {
    // Followed keystroke by keystroke, so half-typed folders pass through here. The folder is
    // prepared in Start, not at this point.
    if (nCode == EN_CHANGE) m_strSaveFolder = p->GetText(IDC_FAXRX_FOLDER);
    return;
  }
  if (nCode != BN_CLICKED) return;
  auto checked = [&](int id) { return p->GetCheck(id) == BST_CHECKED ? 1 : 0; };
  switch (nID) {
    // The six buttons share the table kLpmButtons, where Auto stands for 0. A new rate needs an
    // entry there as well as a case here.
    case IDC_FAXRX_LPM_60:
    case IDC_FAXRX_LPM_90:
    case IDC_FAXRX_LPM_100:
    case IDC_FAXRX_LPM_120:
    case IDC_FAXRX_LPM_240:
    case IDC_FAXRX_LPM_AUTO:
      for (const auto& [nButton, nLpm] : kLpmButtons)
        if (nButton == nID) m_nLinesPerMinute = nLpm;
      SettingsChanged();
      break;
    case IDC_FAXRX_IOC_576: m_nIoc = 576; SettingsChanged(); break;
    case IDC_FAXRX_IOC_288: m_nIoc = 288; SettingsChanged(); break;
    case IDC_FAXRX_IOC_AUTO: m_nIoc = 0; SettingsChanged(); break;
    case IDC_FAXRX_AUTOSTART: m_bAutoStartStop = checked(nID); SettingsChanged(); break;
    case IDC_FAXRX_PHASING: m_bPhasing = checked(nID); SettingsChanged(); break;
    case IDC_FAXRX_AUTOSLANT: m_bAutoSlant = checked(nID); SettingsChanged(); break;
    // Not a kernel setting, so the chart in progress is not interrupted. The flag is read when the
    // chart ends.
    case IDC_FAXRX_AUTOSAVE: m_bAutoSave = checked(nID); break;
    case IDC_FAXRX_START:
      // Before the first record there is no configured kernel, and the button does nothing.
      if (m_bRunning && m_bConfigured) {
        m_core.StartChart();
        TakeEvents();
        ShowState();
      }
      break;
    case IDC_FAXRX_STOP:
      if (m_bRunning && m_bConfigured) {
        m_core.StopChart();
        TakeEvents();
        ShowState();
      }
      break;
    case IDC_FAXRX_SAVE: SaveChart(); break;
    case IDC_FAXRX_CLOCK_SET: {
      const double d = GetItemDouble(IDC_FAXRX_CLOCK_EDIT);
      // The negated test also refuses a value that is not a number.
      if (!(d >= 0.99 && d <= 1.01)) {
        Warn("The clock factor must be a number from 0.99 to 1.01.");
      } else {
        m_dClock = d;
        // The factor is handed to the running kernel directly, without SettingsChanged, so the
        // current chart is not ended.
        if (m_bConfigured) m_core.SetClock(d);
      }
      // Runs after a refusal too, and then puts the old factor back into the box.
      ShowClock();
      m_strShownState.clear();
      ShowState();
      break;
    }
  }
}

// Only the edit box is updated, as the knob already stands where the user put it. The state text
// does not depend on the clock, so it is cleared to make ShowState write the new factor.
void CActionFAXReceiver::OnHScroll(int, int, int nCtrlID) {
  if (nCtrlID != IDC_FAXRX_CLOCK) return;
  CRotaryCtl* pKnob = FindKnob();
  if (!pKnob) return;
  m_dClock = ClockFromKnobPos(pKnob->GetPos(), kKnobStep);
  if (m_bConfigured) m_core.SetClock(m_dClock);
  SetItemDouble(IDC_FAXRX_CLOCK_EDIT, "%.6f", m_dClock);
  m_strShownState.clear();
  ShowState();
}

// Both branches must list the fields in the same order. Loaded values are not checked here; Start
// passes them through SettingsMessage before a run begins.
void CActionFAXReceiver::Serialize(CArchive& ar) {
  CAction::Serialize(ar);
  if (ar.IsStoring()) {
    ar << m_nLinesPerMinute << m_nIoc << m_bAutoStartStop << m_bPhasing << m_bAutoSlant << m_bAutoSave
       << m_strSaveFolder << m_dCentre << m_dShift << m_dClock;
  } else {
    ar >> m_nLinesPerMinute >> m_nIoc >> m_bAutoStartStop >> m_bPhasing >> m_bAutoSlant >> m_bAutoSave >>
        m_strSaveFolder >> m_dCentre >> m_dShift >> m_dClock;
  }
}
