/*
 * Feeds audio records to an sstv::CReceiver and turns its events into line records, kept pictures
 * and PNG files, with a panel that mirrors the state. The kernel object is built by Process, from
 * a record's rate and Options(), and thrown away when the rate or a kernel setting changes or the
 * run stops. Its closing events live inside it, so Finish is followed by TakeEvents before the
 * object goes. ShowState comes after TakeEvents, because the texts are made from members that
 * TakeEvents sets.
 */
#include "modules/imaging/ActionSSTVReceiver.h"

#include <cmath>

#include "controls/RotaryCtl.h"
#include "engine/SameStream.h"
#include "framework/Archive.h"
#include "framework/Format.h"
#include "modules/imaging/ClockKnob.h"
#include "modules/imaging/SSTVReceiverDialog.h"
#include "pictures/PictureFiles.h"
#include "modules/imaging/ReceiverPanel.h"

namespace {

// The knob sets the manual clock within +-1 % in steps of 200 ppm.
constexpr double kKnobStep = 0.0002;

}  // namespace

CActionSSTVReceiver::CActionSSTVReceiver() {
  m_strName = "SSTV Receiver";
  m_strDescription =
      "This receives slow-scan television pictures from audio: it finds the mode from the VIS header or the "
      "line period, keeps the lines in sync, corrects the slant and the tuning, and saves each picture as PNG.";
}

CActionSSTVReceiver::~CActionSSTVReceiver() {
  // The frame shows m_view: it goes first.
  DestroyPanelWindow();
}

const char* CActionSSTVReceiver::GetTitle() { return "SSTV Receiver"; }

// Read only when a kernel is built, so a changed setting needs SettingsChanged to take effect. A
// stored code that no mode has falls back to automatic.
sstv::SReceiverOptions CActionSSTVReceiver::Options() const {
  sstv::SReceiverOptions o;
  o.nMode = sstv::FindMode(m_nMode) ? m_nMode : 0;
  o.bAutoSlant = m_bAutoSlant != 0;
  o.dClock = m_dClock;
  return o;
}

void CActionSSTVReceiver::CreatePanel() {
  if (!CreateReceiverPanel(*this, m_rcPanel, IDI_SSTVRX, kSSTVReceiverDialog, m_view, "SSTV Receiver")) return;
  UpdateTitle();
  if (CDialogModel* p = GetPanel()) {
    // Automatic is item 0, so the mode at index k is item k + 1; ShowSettings and OnCommand both
    // count on that shift. The list must be filled before ShowSettings selects from it.
    p->ResetContent(IDC_SSTVRX_MODE);
    p->AddString(IDC_SSTVRX_MODE, "Automatic");
    for (const sstv::SMode& m : sstv::Modes()) p->AddString(IDC_SSTVRX_MODE, m.pszName);
    p->SetToolTip(IDC_SSTVRX_MODE, "Automatic: the mode the VIS header or the line period tells");
    p->SetToolTip(IDC_SSTVRX_AUTOSLANT, "Measure the sound card's clock from the line syncs and straighten the picture");
    p->SetToolTip(IDC_SSTVRX_AUTOSAVE, "Save every finished picture as a PNG file in the save folder");
    p->SetToolTip(IDC_SSTVRX_FOLDER, "Folder for saved pictures (empty: your home folder; ~/ starts there, and is made when missing)");
    p->SetToolTip(IDC_SSTVRX_CLOCK, "Manual sample-clock factor, applied before auto slant");
    p->SetToolTip(IDC_SSTVRX_RESET, "End the picture being received and wait for the next one");
    p->SetToolTip(IDC_SSTVRX_SAVE, "Save the last picture now");
  }
  ShowSettings();
  m_shown = {};  // a new panel shows its own texts
  ShowState();
  ActivatePanel();
}

void CActionSSTVReceiver::SetIfChanged(int nID, const std::string& str) {
  CDialogModel* p = GetPanel();
  if (p && p->GetText(nID) != str) p->SetText(nID, str);
}

void CActionSSTVReceiver::ShowSettings() {
  CDialogModel* p = GetPanel();
  if (!p) return;
  int nSel = 0, i = 1;
  for (const sstv::SMode& m : sstv::Modes()) {
    if (m.nVis == m_nMode) nSel = i;
    ++i;
  }
  p->SetCurSel(IDC_SSTVRX_MODE, nSel);
  p->SetCheck(IDC_SSTVRX_AUTOSLANT, m_bAutoSlant ? BST_CHECKED : BST_UNCHECKED);
  p->SetCheck(IDC_SSTVRX_AUTOSAVE, m_bAutoSave ? BST_CHECKED : BST_UNCHECKED);
  SetIfChanged(IDC_SSTVRX_FOLDER, m_strSaveFolder);
  ShowClock();
}

void CActionSSTVReceiver::ShowClock() {
  if (CDialogModel* p = GetPanel())
    if (auto* pKnob = dynamic_cast<CRotaryCtl*>(p->GetCustom(IDC_SSTVRX_CLOCK))) {
      pKnob->SetRange(0, 100);
      pKnob->SetPos(KnobPosFromClock(m_dClock, kKnobStep));
    }
  SetItemDouble(IDC_SSTVRX_CLOCK_EDIT, "%.6f", m_dClock);
}

// A VIS code as the panel names it: 8, or both bytes of a 16-bit one.
std::string CActionSSTVReceiver::VisText(int32_t nVis) {
  // The low byte comes first: 0x4523 is shown as 0x23 0x45.
  if (sstv::IsWideVis(nVis)) return FormatLimited(31, "0x%02X 0x%02X", nVis & 0xFF, (nVis >> 8) & 0xFF);
  return FormatLimited(31, "%d", static_cast<int>(nVis));
}

void CActionSSTVReceiver::ShowState() {
  if (!GetPanel()) return;
  const sstv::CReceiver* rx = m_rx.get();
  // Records come many times a line: the texts are made again only when
  // what they show has changed.
  SShown shown{GetPanel(), m_bRunning, rx != nullptr, m_pMode, m_bFromVis, m_nMode, m_pLast.get(), m_pLastMode,
               m_nLastRows};
  if (rx) {
    shown.bInPicture = rx->InPicture();
    shown.nUnknownVis = rx->UnknownVis();
    shown.nRows = rx->RowsDone();
    shown.dClock = rx->ClockFactor();
    shown.dOffsetHz = rx->OffsetHz();
    shown.dQuality = rx->Quality();
  }
  if (shown == m_shown) {
    // The texts stand, but the picture's pixels and the input level may have changed since the
    // last record.
    ShowView();
    return;
  }
  m_shown = shown;
  if (!m_bRunning) {
    SetIfChanged(IDC_SSTVRX_STATE, "Stopped");
  } else if (rx && rx->InPicture() && m_pMode) {
    SetIfChanged(IDC_SSTVRX_STATE, FormatLimited(95, "%s (%s)", m_pMode->pszName,
                                                 m_bFromVis ? ("VIS " + VisText(m_pMode->nVis)).c_str()
                                                            : "from the line period"));
  } else if (rx && rx->UnknownVis() != 0) {
    SetIfChanged(IDC_SSTVRX_STATE, "VIS code " + VisText(rx->UnknownVis()) + " is not a mode this receiver knows");
  } else {
    SetIfChanged(IDC_SSTVRX_STATE, m_nMode != 0 && sstv::FindMode(m_nMode)
                                       ? FormatLimited(95, "Waiting for %s", sstv::FindMode(m_nMode)->pszName)
                                       : std::string("Waiting for a picture"));
  }
  if (rx && rx->InPicture() && m_pMode) {
    SetIfChanged(IDC_SSTVRX_LINES, FormatLimited(63, "Lines %d of %d", static_cast<int>(rx->RowsDone()),
                                                 static_cast<int>(m_pMode->nHeight)));
    SetIfChanged(IDC_SSTVRX_MEASURED, FormatLimited(95, "Clock %.6f, offset %+.1f Hz", rx->ClockFactor(),
                                                    ShownOffsetHz(rx->OffsetHz())));
    SetIfChanged(IDC_SSTVRX_QUALITY, FormatLimited(63, "Sync quality %d %%",
                                                   static_cast<int>(std::lround(100.0 * rx->Quality()))));
  } else if (m_pLast && m_pLastMode) {
    // Only the line count is replaced here; the clock, offset and quality texts keep what they
    // last showed.
    SetIfChanged(IDC_SSTVRX_LINES, FormatLimited(63, "Last: %s, %d of %d lines", m_pLastMode->pszName,
                                                 static_cast<int>(m_nLastRows), static_cast<int>(m_pLastMode->nHeight)));
  } else {
    SetIfChanged(IDC_SSTVRX_LINES, "");
    SetIfChanged(IDC_SSTVRX_MEASURED, "");
    SetIfChanged(IDC_SSTVRX_QUALITY, "");
  }
  ShowView();
}

void CActionSSTVReceiver::ShowView() {
  // The picture in hand: the one being received, else the last one.
  std::shared_ptr<const sstv::SPicture> pic;
  if (m_rx && m_rx->InPicture()) pic = m_rx->Picture();
  if (!pic) pic = m_pLast;
  // CColorPictureView gets a bare pointer into pic->rgb, with rows of nWidth x 3 bytes (960 for a
  // width of 320), so the shared pointer to the owner is passed along with it.
  if (pic && pic->nWidth > 0 && pic->nHeight > 0)
    m_view.SetPicture(CColorPictureView{pic->rgb.data(), pic->nWidth, pic->nHeight, pic->nWidth * 3, 3}, pic);
  else
    m_view.ClearPicture();
  CReceiveView::SStatus st;
  if (CDialogModel* p = GetPanel()) {
    // The view's status is copied from the panel's texts, which is why ShowState writes those
    // first.
    st.strMode = p->GetText(IDC_SSTVRX_STATE);
    st.strLines = p->GetText(IDC_SSTVRX_LINES);
  }
  st.dSync = m_bRunning ? (m_rx && m_rx->InPicture() ? m_rx->Quality() : 0.0) : -1.0;
  st.dLevelDb = m_bRunning ? m_dLevelDb : -200.0;
  m_view.SetStatus(st);
  m_view.SetGalleryFolder(SaveFolder());
}

bool CActionSSTVReceiver::Start(int32_t nStep, bool bHasInput) {
  CAction::Start(nStep, bHasInput);
  if (!bHasInput) {
    Warn("This module requires an input.");
    return false;
  }
  // Checked at the start, so that a folder that cannot be used stops the run at once and not after
  // the first picture is in.
  if (const std::string strError = m_bAutoSave ? PrepareSaveFolder(m_strSaveFolder, "picture") : ""; !strError.empty()) {
    Warn(strError);
    return false;
  }
  // The kernel waits for the first record, which alone tells the sample rate. m_pLast is left as
  // it is, so a picture from an earlier run can still be saved.
  m_rx.reset();
  m_pMode = nullptr;
  m_bRunning = true;
  m_dLevelDb = -200.0;
  m_bFinished = false;
  ShowState();
  return true;
}

bool CActionSSTVReceiver::Process(int32_t, int32_t) {
  CDspRecordRef in;
  if (!GetInput(in)) return true;
  if (in->m_nType != dspDOUBLE) {
    Warn("The SSTV Receiver requires a DSP DOUBLE data.");
    return false;
  }
  const double dRate = in->m_dSampleRate;
  // A rate it cannot receive at ends the run as a failure: nothing would be
  // received. The band reaches 2300 Hz and a little beyond; slower rates up
  // to 7500 the kernel takes up itself.
  if (!(dRate >= 5000.0 && dRate <= 400000.0))
    return FailRun(FormatLimited(255,
                                 "The SSTV Receiver cannot take a sample rate of %g samples per second: the SSTV band "
                                 "needs from 5000 to 400000.",
                                 dRate));
  // The first record, or a new rate: a kernel is made for one rate, so the old one ends its
  // picture and hands over its events before it is replaced.
  if (!m_rx || !IsSameStream(m_rx->Rate(), dRate)) {
    if (m_rx) {
      m_rx->Finish();
      TakeEvents();
    }
    m_rx = std::make_unique<sstv::CReceiver>(dRate, Options());
  }
  const int32_t n = in->m_nCount < in->m_nSize ? in->m_nCount : in->m_nSize;
  if (n > 0 && in->m_pData) {
    m_dLevelDb = MeterLevelDb(m_dLevelDb, SignalLevelDb(in->Doubles(), n));
    m_rx->Process(in->Doubles(), n);
  }
  TakeEvents();
  ShowState();
  return true;
}

// m_bFinished lets the kernel finish once, however often this is called, and tells Stop that it is
// done. The kernel itself stays until Stop. The result is true as long as records still wait in
// the output queue.
bool CActionSSTVReceiver::Finishing() {
  if (m_bRunning && m_rx && !m_bFinished) {
    m_rx->Finish();
    TakeEvents();
    m_bFinished = true;
    ShowState();
  }
  return !m_qOut.IsEmpty();
}

void CActionSSTVReceiver::Stop() {
  // True when the run is stopped before Finishing has ended the picture. The last events still
  // need the kernel, so its reset comes after them.
  if (m_bRunning && m_rx && !m_bFinished) {
    m_rx->Finish();
    TakeEvents();
  }
  m_bRunning = false;
  m_rx.reset();
  ShowState();
}

// Works through the events in the order the kernel left them. Start notes the mode and the time,
// Row becomes an output record, and End moves the picture to the m_pLast members.
void CActionSSTVReceiver::TakeEvents() {
  if (!m_rx) return;
  for (sstv::SReceiverEvent& e : m_rx->Events()) {
    switch (e.kind) {
      case sstv::SReceiverEvent::Start:
        m_pMode = e.pMode;
        m_bFromVis = e.bFromVis;
        m_tBegun = std::time(nullptr);
        break;
      case sstv::SReceiverEvent::Row: {
        const int32_t nWidth = static_cast<int32_t>(e.rgb.size() / 3);
        CDspRecordRef r;
        r.NewRecord();
        if (r->Allocate(nWidth, dspRGBQUAD) && r->m_pData) {
          RGBQUAD* q = r->Quads();
          for (int32_t i = 0; i < nWidth; ++i) {
            const uint8_t* p = &e.rgb[static_cast<size_t>(i) * 3];
            // RGBQUAD lists blue first while the kernel's bytes run red, green, blue, so 10, 20,
            // 30 becomes {30, 20, 10, 0}.
            q[i] = RGBQUAD{p[2], p[1], p[0], 0};
          }
          r->m_nCount = nWidth;
          PutOutput(r);
        }
        break;
      }
      case sstv::SReceiverEvent::End:
        // Each picture is kept whole; the next one never draws over it.
        ++m_nPictures;
        m_pLast = e.pic;
        m_pLastMode = e.pMode;
        // Copied because the next Start event overwrites m_tBegun, while this picture may be saved
        // by hand much later.
        m_tLastBegun = m_tBegun;
        m_nLastRows = e.nRows;
        m_bLastSaved = false;
        // Cleared before the save, so the call below takes the mode from the event.
        m_pMode = nullptr;
        if (m_bAutoSave && e.nRows > 0 && m_pLast)
          m_bLastSaved = SavePicture(*m_pLast, *e.pMode, m_tBegun, e.nRows, true);
        break;
    }
  }
  m_rx->Events().clear();
}

std::string CActionSSTVReceiver::SaveFolder() const { return SaveFolderOrHome(m_strSaveFolder); }

std::string CActionSSTVReceiver::PictureFileName(const std::string& strFolder, std::time_t t, const std::string& strTag) {
  return UniquePictureName(strFolder, t, strTag);
}

bool CActionSSTVReceiver::SavePicture(const sstv::SPicture& pic, const sstv::SMode& mode, std::time_t t,
                                      int32_t nRows, bool bAuto) {
  const SPictureSaved saved = SaveReceivedPicture(
      {"picture", m_strSaveFolder, t, mode.FileTag(), bAuto},
      CPngPicture{pic.nWidth, pic.nHeight, 3, pic.rgb}, [this](const std::string& str) { FailRun(str); },
      [this](const std::string& str) { Warn(str); });
  if (!saved.strError.empty()) {
    SetIfChanged(IDC_SSTVRX_SAVED, saved.strError);
    return false;
  }
  m_strLastSaved = saved.strPath;
  m_view.RescanGallery();
  SetIfChanged(IDC_SSTVRX_SAVED,
               FormatLimited(1023, "Saved %s (%d lines)", FileNameOf(saved.strPath).c_str(), static_cast<int>(nRows)));
  // A station's log tells each picture, and one cut short (the run ended,
  // the signal went) by its lines.
  QuibHost().ShowStatus(FormatLimited(1023, "SSTV Receiver: saved %s (%s, %d of %d lines)", saved.strPath.c_str(),
                                      mode.pszName, static_cast<int>(nRows), static_cast<int>(pic.nHeight)));
  return true;
}

// A picture still coming in is saved with the lines done so far and goes on being received;
// m_bLastSaved speaks of the finished one and is left alone in that case.
bool CActionSSTVReceiver::SaveLastPicture() {
  // The picture being received, if any, else the last one finished.
  if (m_rx && m_rx->InPicture() && m_rx->Picture() && m_pMode)
    return SavePicture(*m_rx->Picture(), *m_pMode, m_tBegun, m_rx->RowsDone());
  if (!m_pLast || !m_pLastMode) {
    Warn("There is no picture to save.");
    return false;
  }
  m_bLastSaved = SavePicture(*m_pLast, *m_pLastMode, m_tLastBegun, m_nLastRows) || m_bLastSaved;
  return m_bLastSaved;
}

void CActionSSTVReceiver::ResetPicture() {
  if (!m_rx) return;
  // The kernel is kept and only reset, unlike in SettingsChanged, which throws it away; the
  // settings are the same, so no new one has to be built.
  m_rx->Reset();
  TakeEvents();
  ShowState();
}

void CActionSSTVReceiver::SettingsChanged() {
  // The kernel starts again with the new settings at the next record; a
  // picture being received ends (and is saved when asked) first.
  if (m_bRunning && m_rx) {
    m_rx->Finish();
    TakeEvents();
    m_rx.reset();
  }
  ShowState();
}

void CActionSSTVReceiver::OnCommand(int nID, int nCode) {
  CAction::OnCommand(nID, nCode);
  CDialogModel* p = GetPanel();
  if (!p) return;
  if (nID == IDC_SSTVRX_FOLDER) {
    if (nCode == EN_CHANGE) m_strSaveFolder = p->GetText(IDC_SSTVRX_FOLDER);
    return;
  }
  if (nID == IDC_SSTVRX_MODE) {
    if (nCode != CBN_SELCHANGE) return;
    const int n = p->GetCurSel(IDC_SSTVRX_MODE);
    const std::vector<sstv::SMode>& modes = sstv::Modes();
    // Item 1 is modes[0]. Item 0, or no selection at all (-1), means automatic.
    m_nMode = n >= 1 && n <= static_cast<int>(modes.size()) ? modes[static_cast<size_t>(n - 1)].nVis : 0;
    SettingsChanged();
    return;
  }
  if (nCode != BN_CLICKED) return;
  auto checked = [&](int id) { return p->GetCheck(id) == BST_CHECKED ? 1 : 0; };
  switch (nID) {
    case IDC_SSTVRX_AUTOSLANT:
      m_bAutoSlant = checked(nID);
      SettingsChanged();
      break;
    // No restart here: TakeEvents reads this flag when a picture ends, whereas auto slant is
    // handed to the kernel when it is built.
    case IDC_SSTVRX_AUTOSAVE: m_bAutoSave = checked(nID); break;
    case IDC_SSTVRX_RESET: ResetPicture(); break;
    case IDC_SSTVRX_SAVE: SaveLastPicture(); break;
    case IDC_SSTVRX_CLOCK_SET: {
      const double d = GetItemDouble(IDC_SSTVRX_CLOCK_EDIT);
      // A typed factor may go 2 % either way, the knob 1 %. A value that is not a number is
      // refused as well, and an unchanged one does not end the picture being received.
      if (!(d >= 0.98 && d <= 1.02)) {
        Warn("The clock factor must be a number from 0.98 to 1.02.");
      } else if (d != m_dClock) {
        m_dClock = d;
        SettingsChanged();
      }
      // Also puts the current factor back in the box after a refused entry.
      ShowClock();
      break;
    }
  }
}

void CActionSSTVReceiver::OnHScroll(int, int, int nCtrlID) {
  if (nCtrlID != IDC_SSTVRX_CLOCK) return;
  CDialogModel* p = GetPanel();
  auto* pKnob = p ? dynamic_cast<CRotaryCtl*>(p->GetCustom(IDC_SSTVRX_CLOCK)) : nullptr;
  if (!pKnob) return;
  m_dClock = ClockFromKnobPos(pKnob->GetPos(), kKnobStep);
  SetItemDouble(IDC_SSTVRX_CLOCK_EDIT, "%.6f", m_dClock);
  // A turn of the knob during a run ends the picture in hand, as the kernel is rebuilt. Only the
  // box is written above, since the knob already stands at the new position.
  SettingsChanged();
}

void CActionSSTVReceiver::Serialize(CArchive& ar) {
  CAction::Serialize(ar);
  if (ar.IsStoring()) {
    ar << m_nMode << m_bAutoSlant << m_bAutoSave << m_strSaveFolder << m_dClock;
  } else {
    // The order is the document's format and must match the line that stores. An unknown mode is
    // kept as it is; Options() and the panel treat it as automatic.
    ar >> m_nMode >> m_bAutoSlant >> m_bAutoSave >> m_strSaveFolder >> m_dClock;
    // A document from elsewhere may hold anything: keep what can be received with.
    if (!(m_dClock >= 0.5 && m_dClock <= 2.0)) m_dClock = 1.0;
  }
}
