// The recent-file list of the File menu, kept in the settings under
// "Recent File List" as "File1" (newest) to "File4".
#pragma once

#include <QString>
#include <QStringList>

class CRecentFileList {
 public:
  explicit CRecentFileList(int nSize = 4) : m_nSize(nSize) {}

  void ReadList();
  void WriteList() const;

  // Puts the file first (once), dropping the oldest beyond the size.
  void Add(const QString& strPath);
  void Remove(int nIndex);
  int GetSize() const { return m_nSize; }
  int GetCount() const { return static_cast<int>(m_files.size()); }
  QString GetAt(int i) const { return i >= 0 && i < GetCount() ? m_files[i] : QString(); }
  // The menu text of entry i: "&1 name", the path shortened to fit.
  QString GetMenuText(int i) const;

 private:
  int m_nSize;
  QStringList m_files;
};
