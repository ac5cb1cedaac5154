/*
 * Supplies the default behaviour of a processing module: records taken from the input queue go
 * unchanged to the output queue until a derived class overrides Process. SetStep numbers the
 * module and empties both queues, while Start only records the number. Messages and failures pass
 * through Warn, which keeps the last line and then shows a box.
 */
#include "engine/Action.h"

#include <filesystem>

#include "framework/Archive.h"
#include "framework/Format.h"
#include "framework/MessageSource.h"

void CActionObserver::OnActionChange(int32_t) {}

CAction::CAction() { m_pPalette = QuibHost().GetAppPalette(); }

CAction::~CAction() {
  // The frame and its widgets go before the queues and settings they show.
  DestroyPanelWindow();
  m_qIn.RemoveAll();
  m_qOut.RemoveAll();
}

void CAction::CreatePanel() {}

void CAction::SetStep(int32_t nStep) {
  // Zero keeps the present number, but the queues are emptied all the same.
  if (nStep != 0) m_nStep = nStep;
  if (HasWindow()) UpdateTitle();
  m_qIn.RemoveAll();
  m_qOut.RemoveAll();
}

bool CAction::Start(int32_t nStep, bool) {
  m_nStep = nStep;
  return true;
}

bool CAction::Process(int32_t, int32_t) {
  CDspRecordRef ref;
  while (GetInput(ref)) PutOutput(ref);
  return true;
}

void CAction::Stop() {}

const char* CAction::GetName() { return m_strName.c_str(); }
const char* CAction::GetTitle() { return m_strName.c_str(); }
const char* CAction::GetDescription() { return m_strDescription.c_str(); }

void CAction::NotifyChange(int32_t nHint) {
  if (m_pObserver) m_pObserver->OnActionChange(nHint);
}

std::string CAction::ResolvedPath(const std::string& strStored) const {
  namespace fs = std::filesystem;
  std::error_code ec;
  // The error code overload makes a failed lookup count as not found instead of throwing. With
  // folder /d, a missing a/b.wav is tried as /d/a/b.wav, then /d/b.wav.
  if (strStored.empty() || fs::exists(fs::path(strStored), ec) || m_strDocFolder.empty()) return strStored;
  const fs::path stored(strStored), folder(m_strDocFolder);
  // Examples and folders that were moved keep their files beside the document.
  for (const fs::path& p : {stored.is_relative() ? folder / stored : fs::path(), folder / stored.filename()})
    if (!p.empty() && stored.has_filename() && fs::exists(p, ec)) return p.string();
  return strStored;
}

void CAction::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << m_rcPanel;
    return;
  }
  // A panel stored without a size will open at the module's default size.
  SetDefaultPanelSize(CSize{m_rcPanel.Width(), m_rcPanel.Height()});
  // Read last, because it overwrites the rectangle whose size was just taken as the default.
  ar >> m_rcPanel;
}

bool CAction::GetInput(CDspRecordRef& ref) {
  if (m_qIn.IsEmpty()) return false;
  m_qIn.RemoveHead(ref);
  return true;
}

void CAction::UpdateTitle() { SetWindowText(FormatLimited(127, "Step %d : %s", m_nStep, m_strName.c_str())); }

void CAction::OnFrameMoved(const CRect& rcFrame) { m_rcPanel = rcFrame; }

void CAction::OnFrameClose() {
  // Closing only minimises, so the panel and its controls live on until the destructor.
  if (CPanelWindow* p = GetPanelWindow()) p->Minimize();
}

bool CAction::CreateDialogPanel(int nIconID, const CDialogTemplate& dialog) {
  // An existing window is kept, so a repeated call just refreshes the title.
  if (!HasWindow() && !Create("", m_rcPanel, nIconID, dialog, m_pPalette)) return false;
  UpdateTitle();
  return true;
}

bool CAction::FailRun(const std::string& strMessage) {
  m_runFailures.push_back(strMessage);
  {
    // Lives only in this block, so it is gone before Warn sets up its own source.
    CMessageSource source(MessageSourceName());
    m_runFailureLines.push_back(CMessageSource::Framed(strMessage));
  }
  Warn(strMessage);
  return false;
}

bool CAction::Finishing() { return false; }

bool CAction::Draining() { return false; }

void CAction::Warn(const std::string& strText) const {
  CMessageSource source(MessageSourceName());
  // Stored before the box is shown, so the line is already there while the box is open.
  m_strLastMessageLine = CMessageSource::Framed(strText);
  QuibMessageBox(strText, MB_OK | MB_ICONWARNING);
}

std::string CAction::MessageSourceName() const {
  return CMessageSource::Speaker(m_strName, static_cast<int>(m_nStep));
}
