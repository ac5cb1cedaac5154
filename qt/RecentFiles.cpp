/*
 * Keeps paths in memory, newest first, and builds their menu texts; Add and Remove change only the
 * memory, so a change lasts only if WriteList follows.
 */
#include "qt/RecentFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {
const char* const kSection = "Recent File List";
const int kMaxDisplayLength = 40;

QString Absolute(const QString& strPath) { return QDir::cleanPath(QFileInfo(strPath).absoluteFilePath()); }
}  // namespace

void CRecentFileList::ReadList() {
  QSettings settings;
  settings.beginGroup(QLatin1String(kSection));
  m_files.clear();
  for (int i = 1; i <= m_nSize; ++i) {
    QString s = settings.value(QStringLiteral("File%1").arg(i)).toString();
    // Gaps and repeats are skipped, so an entry's index may differ from its key number.
    if (!s.isEmpty() && !m_files.contains(s)) m_files << s;
  }
}

void CRecentFileList::WriteList() const {
  QSettings settings;
  settings.beginGroup(QLatin1String(kSection));
  for (int i = 1; i <= m_nSize; ++i) {
    QString key = QStringLiteral("File%1").arg(i);
    // Keys past the count are removed, or dropped entries would return at the next ReadList.
    if (i <= GetCount())
      settings.setValue(key, m_files[i - 1]);
    else
      settings.remove(key);
  }
}

void CRecentFileList::Add(const QString& strPath) {
  QString s = Absolute(strPath);
  m_files.removeAll(s);
  m_files.prepend(s);
  while (GetCount() > m_nSize) m_files.removeLast();
}

void CRecentFileList::Remove(int nIndex) {
  if (nIndex >= 0 && nIndex < GetCount()) m_files.removeAt(nIndex);
}

QString CRecentFileList::GetMenuText(int i) const {
  QString s = QDir::toNativeSeparators(GetAt(i));
  QString home = QDir::homePath();
  if (!home.isEmpty() && s.startsWith(home + QLatin1Char('/'))) s = QLatin1Char('~') + s.mid(home.size());
  if (s.size() > kMaxDisplayLength) {
    // Keep the file name whole and as much of the folder as fits.
    QString name = QFileInfo(s).fileName();
    // The 4 is for ".../": a 16-character name leaves 20 for the folder, 40 in all; from 36
    // characters on the name stands alone, uncut.
    int nKeep = kMaxDisplayLength - static_cast<int>(name.size()) - 4;
    s = nKeep > 0 ? s.left(nKeep) + QStringLiteral(".../") + name : name;
  }
  // Doubled after shortening, so a pair is never cut; a single one would mark a shortcut key.
  s.replace(QLatin1Char('&'), QStringLiteral("&&"));
  return QStringLiteral("&%1 %2").arg(i + 1).arg(s);
}
