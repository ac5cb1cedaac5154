#include "app/QuibDoc.h"

#include <filesystem>

#include "app/AvailableProcesses.h"
#include "app/DocumentArchive.h"
#include "app/DocumentFile.h"
#include "app/DocumentWindows.h"
#include "engine/ActionEnd.h"
#include "framework/MessageSource.h"
#include "framework/Archive.h"
#include "framework/Host.h"

#include <unistd.h>

namespace {
// Shared by all documents and raised before use, so the first title ends in 1 and closing a
// document frees no number.
int g_nUntitledCount = 0;
}

CQuibDoc::CQuibDoc() = default;

CQuibDoc::~CQuibDoc() { m_list.RemoveAll(); }

bool CQuibDoc::OnNewDocument() {
  m_list.RemoveAll();
  // The panel needs a selected entry to insert at, so even a new document starts with an End.
  m_list.AddTail(new CActionEnd);
  m_bModified = false;
  m_strPathName.clear();
  m_strTitle = kDocName + std::to_string(++g_nUntitledCount);
  return true;
}

bool CQuibDoc::Serialize(CArchive& ar) {
  // Class names are looked up both ways.
  RegisterAllActionClasses();
  if (ar.IsStoring()) {
    if (!StoreActionList(ar, m_list)) return false;
    ar << m_rcMainFrame << m_rcControlFrame;
    return !ar.Failed();
  }

  // Read everything aside first, so that a bad file changes nothing.
  CActionList list;
  if (!LoadActionList(ar, list)) return false;
  CRect rcMainFrame, rcControlFrame;
  ar >> rcMainFrame >> rcControlFrame;
  if (ar.Failed()) return false;

  m_list.RemoveAll();
  // Both lists hold the actions for a moment. Emptying the temporary list first would release them
  // before m_list had its own reference.
  for (CAction* p : list) m_list.AddTail(p);
  list.RemoveAll();
  m_rcMainFrame = rcMainFrame;
  m_rcControlFrame = rcControlFrame;

  if (m_pWindows) {
    // An empty rectangle means no recorded position, so the window stays where it is.
    if (!m_rcMainFrame.IsRectEmpty()) m_pWindows->SetMainFrameRect(m_rcMainFrame);
    if (!m_rcControlFrame.IsRectEmpty()) m_pWindows->SetControlFrameRect(m_rcControlFrame);
  }
  m_list.Renumber();
  m_list.CreatePanels();
  return true;
}

namespace {
// A message that does not name the document is headed by it.
void ShowFileError(const std::string& strPath, const std::string& strError) {
  const CMessageSource about = CMessageSource::AboutFile(strError.find(strPath) == std::string::npos ? strPath : "");
  QuibMessageBox(strError, MB_OK | MB_ICONWARNING);
}
}  // namespace

bool CQuibDoc::LoadFromFile(const std::string& strPath) {
  uint64_t nSize = 0;
  std::string strError;
  const int fd = OpenDocumentFile(strPath, nSize, strError);
  if (fd < 0) {
    ShowFileError(strPath, strError);
    return false;
  }
  // Parsed as it is read: a file that is no document is refused within its
  // first bytes, and nothing is held twice.
  CArchive ar(fd, nSize);
  // What the file's modules say on loading, and the refusal, name the document.
  const CMessageSource about = CMessageSource::AboutFile(strPath);
  const bool bLoaded = Serialize(ar);
  ::close(fd);
  if (!bLoaded) {
    QuibMessageBox(ar.ReadFailed() ? ReadError(strPath) : kMsgUnexpectedFormat, MB_OK | MB_ICONWARNING);
    return false;
  }
  SetPathName(strPath);
  m_bModified = false;
  return true;
}

// A window that does not exist leaves its rectangle as loaded, so saving without windows keeps the
// old positions.
void CQuibDoc::RecordWindowRects() {
  if (!m_pWindows) return;
  CRect rc;
  if (m_pWindows->GetMainFrameRect(rc)) m_rcMainFrame = rc;
  if (m_pWindows->GetControlFrameRect(rc)) m_rcControlFrame = rc;
}

bool CQuibDoc::StoreToBytes(std::vector<uint8_t>& data) {
  CArchive ar;
  if (!Serialize(ar)) return false;
  data = ar.Buffer();
  return true;
}

bool CQuibDoc::SaveToFile(const std::string& strPath) {
  RecordWindowRects();
  std::vector<uint8_t> data;
  std::string strError;
  if (!StoreToBytes(data)) {
    const CMessageSource about = CMessageSource::AboutFile(strPath);
    QuibMessageBox(kMsgFailedToSave, MB_OK | MB_ICONWARNING);
    return false;
  }
  if (!WriteDocumentFile(strPath, data, strError)) {
    ShowFileError(strPath, strError);
    return false;
  }
  SetPathName(strPath);
  m_bModified = false;
  return true;
}

void CQuibDoc::SetPathName(const std::string& strPath) {
  m_strPathName = strPath;
  // Files the modules name are also looked for beside the document.
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::absolute(std::filesystem::path(strPath), ec).parent_path();
  // If the absolute path cannot be formed, the actions get an empty folder.
  for (CAction* p : m_list) p->SetDocumentFolder(ec ? std::string() : folder.string());
  size_t n = strPath.rfind('/');
  // "docs/a.bin" has its last slash at 4, so the title is "a.bin".
  m_strTitle = n == std::string::npos ? strPath : strPath.substr(n + 1);
}
