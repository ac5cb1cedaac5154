// A document: one process list with its modules' settings and the positions
// of the main window and of the document's control frame, stored in a
// ".quib" file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ActionList.h"
#include "framework/Types.h"

class CArchive;
class CDocumentWindows;

// Document strings.
constexpr const char* kDocName = "Quib";
constexpr const char* kDocNewFileTypeName = "QUIB Document";
constexpr const char* kDocFilterName = "QUIB Files (*.quib)";
constexpr const char* kDocFileFilter = "QUIB Files (*.quib)|*.quib||";
constexpr const char* kDocExtension = ".quib";
constexpr const char* kDocFileTypeId = "QuibFileType";
constexpr const char* kDocFileTypeName = "QUIB File Type";

// Framework messages for documents.
constexpr const char* kMsgUnexpectedFormat = "Unexpected file format.";
constexpr const char* kMsgFailedToSave = "Failed to save document.";

class CQuibDoc {
 public:
  CQuibDoc();
  ~CQuibDoc();
  CQuibDoc(const CQuibDoc&) = delete;
  CQuibDoc& operator=(const CQuibDoc&) = delete;

  // A list holding one End action, unmodified, titled "Quib" and a running number.
  bool OnNewDocument();

  // Stores or loads the whole file. Loading replaces the list and the
  // rectangles only when every byte made sense, then moves the windows,
  // renumbers the list and opens the panels; on failure the document is
  // as it was and everything read is released. FALSE (and the archive
  // failed) on failure. Shows no message.
  bool Serialize(CArchive& ar);

  // Opening a file: "Unexpected file format." or the file system's message
  // on failure. On success the path and title are the file's and the
  // document is unmodified.
  bool LoadFromFile(const std::string& strPath);
  // Saving: records the window rectangles, then replaces the file safely.
  // On failure "Failed to save document." (or a more specific message), the
  // old file is untouched and the modified flag stays as it was.
  bool SaveToFile(const std::string& strPath);

  // The file's bytes as a save would write them now (rectangles as held).
  bool StoreToBytes(std::vector<uint8_t>& data);

  // Save step 1 and 2: the rectangles of the windows that exist.
  void RecordWindowRects();

  bool IsModified() const { return m_bModified; }
  void SetModifiedFlag(bool bModified = true) { m_bModified = bModified; }
  const std::string& GetTitle() const { return m_strTitle; }
  void SetTitle(const std::string& str) { m_strTitle = str; }
  const std::string& GetPathName() const { return m_strPathName; }
  // Also titles the document with the file's name.
  void SetPathName(const std::string& strPath);

  // The desktop's windows for this document, or null (headless). Not owned.
  void SetWindows(CDocumentWindows* p) { m_pWindows = p; }
  CDocumentWindows* GetWindows() const { return m_pWindows; }

  CActionList m_list;
  CRect m_rcMainFrame;
  CRect m_rcControlFrame;

 private:
  CDocumentWindows* m_pWindows = nullptr;
  bool m_bModified = false;
  std::string m_strTitle;
  std::string m_strPathName;
};
