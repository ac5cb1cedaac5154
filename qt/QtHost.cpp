/*
 * Answers the framework's requests with Qt: message boxes, file dialogs, panel frames, timers,
 * stored settings, folder watches and status notes. Timers, watches and panel frames are kept in
 * maps that tie each to its client, and Qt's signals are passed on as direct calls to that client.
 * The clients are held as plain pointers, so a client has to kill its timers and end its folder
 * watch before it is destroyed.
 */
#include "qt/QtHost.h"

#include <QFileSystemWatcher>
#include <QSettings>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringList>
#include <QMainWindow>
#include <QStatusBar>
#include <QTimer>

#include "framework/MessageSource.h"
#include "qt/MainFrame.h"
#include "qt/PanelWindowQt.h"
#include "qt/SoundDeviceQt.h"

// Turns "name|patterns" pairs into Qt's filter list. "Wave files (*.wav)|*.wav;*.snd||" becomes
// "Wave files (*.wav *.snd)": the old parentheses go, the semicolons become spaces, and the empty
// pair at the end stops the loop.
QString ConvertFileFilter(const std::string& strFilter) {
  QStringList parts = QString::fromStdString(strFilter).split(QLatin1Char('|'));
  QStringList out;
  // A last part without a partner is ignored.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString strName = parts[i].trimmed();
    QString strPatterns = parts[i + 1].trimmed();
    if (strName.isEmpty() && strPatterns.isEmpty()) break;
    // Qt reads the patterns from the parentheses at the end of the name.
    qsizetype nOpen = strName.lastIndexOf(QLatin1Char('('));
    // Only parentheses that close the name are dropped; a name such as "Text (old) files" keeps
    // its own.
    if (nOpen >= 0 && strName.endsWith(QLatin1Char(')'))) strName = strName.left(nOpen).trimmed();
    QStringList patterns = strPatterns.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& p : patterns) p = p.trimmed();
    // Both values go into one arg() call, so a "%1" or "%2" inside a name is not itself replaced.
    out << QStringLiteral("%1 (%2)").arg(strName, patterns.join(QLatin1Char(' ')));
  }
  return out.join(QStringLiteral(";;"));
}

int MessageBoxLeastWidth(const QString& strCaption, const QFont& font) {
  // The caption in the title bar's (bold) font, with room for the window's
  // icon and its close button on either side.
  QFont title = font;
  title.setBold(true);
  // A caption 140 wide in a font 16 high gives 140 + 32 + 96 = 268.
  return QFontMetrics(title).horizontalAdvance(strCaption) + 2 * QFontMetrics(title).height() + 96;
}

namespace {

// A save that tells the chosen format gives a bare name that format's
// extension before the dialog checks it, so the overwrite question is asked
// of the real name.
class CFileDialogQt : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;
  bool m_bFollowFilter = false;

  void accept() override {
    if (m_bFollowFilter) {
      // Takes the first pattern of the chosen filter: "Bitmap (*.bmp *.dib)" gives "bmp". "All
      // (*.*)" does not match, which clears the suffix, so a bare name then stays bare.
      static const QRegularExpression re(QStringLiteral("\\(\\*\\.([A-Za-z0-9]+)"));
      const QRegularExpressionMatch m = re.match(selectedNameFilter());
      // Set anew at each accept, since the user may change the filter after declining an overwrite
      // and then accept again.
      setDefaultSuffix(m.hasMatch() ? m.captured(1).toLower() : QString());
    }
    QFileDialog::accept();
  }
};

}  // namespace

// The clock's start is the zero point of QueryPerformanceCounter().
CQtHost::CQtHost() { m_clock.start(); }

CQtHost::~CQtHost() = default;

CSoundSystem* CQtHost::GetSoundSystem() {
  // Made at the first request and owned by the host; callers get a plain pointer. If none could be
  // made, the next call tries again.
  if (!m_pSoundSystem) m_pSoundSystem = MakeQtSoundSystem();
  return m_pSoundSystem.get();
}

int CQtHost::MessageBox(const std::string& strText, unsigned nType) {
  QMessageBox box(m_pMainWnd);
  box.setWindowTitle(QString::fromLatin1(kAppTitle));
  box.setText(QString::fromStdString(CMessageSource::Framed(strText)));
  // nType packs two choices: the second hex digit selects the icon and the lowest one the buttons.
  // Other bits are ignored.
  switch (nType & 0xF0) {
    case MB_ICONERROR:
      box.setIcon(QMessageBox::Critical);
      break;
    case MB_ICONQUESTION:
      box.setIcon(QMessageBox::Question);
      break;
    case MB_ICONWARNING:
      box.setIcon(QMessageBox::Warning);
      break;
    case MB_ICONINFORMATION:
      box.setIcon(QMessageBox::Information);
      break;
    default:
      box.setIcon(QMessageBox::NoIcon);
      break;
  }
  // The buttons in the order the platform shows them; the first is the default.
  std::vector<std::pair<QMessageBox::StandardButton, int>> buttons;
  // Each Qt button is paired with the code returned for it, so one table serves for building the
  // box and for reading the answer. An unlisted button type gets a single OK.
  switch (nType & 0x0F) {
    case MB_OKCANCEL:
      buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
      break;
    case MB_YESNOCANCEL:
      buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
      break;
    case MB_YESNO:
      buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
      break;
    default:
      buttons = {{QMessageBox::Ok, IDOK}};
      break;
  }
  QMessageBox::StandardButtons set;
  for (const auto& b : buttons) set |= b.first;
  box.setStandardButtons(set);
  box.setDefaultButton(buttons.front().first);
  // Escape answers Cancel where there is one, else the only button.
  for (const auto& b : buttons)
    if (b.second == IDCANCEL || buttons.size() == 1) box.setEscapeButton(b.first);
  // Wide enough for its caption: the title bar shows it whole, beside its buttons.
  if (auto* pGrid = qobject_cast<QGridLayout*>(box.layout())) {
    const int nWidth = MessageBoxLeastWidth(box.windowTitle(), box.font());
    // QMessageBox takes its size from its layout, so the width is put in as a spacer of no height,
    // in a new last row across all columns. If the layout is not a grid, the box keeps its usual
    // width.
    pGrid->addItem(new QSpacerItem(nWidth, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), pGrid->rowCount(), 0, 1,
                   pGrid->columnCount());
  }
  box.exec();
  QAbstractButton* pClicked = box.clickedButton();
  for (const auto& b : buttons)
    if (pClicked == box.button(b.first)) return b.second;
  // Reached when the box ended without one of its buttons. A lone OK counts as pressed; otherwise
  // the answer is IDCANCEL, which a caller that offered only Yes and No must also expect.
  return buttons.size() == 1 ? buttons.front().second : IDCANCEL;
}

// strPath is the starting place on entry and the chosen file on success; on cancel it is left as
// it was. pFilterIndex is only written, so it does not preselect a filter.
bool CQtHost::FileDialog(bool bSave, const std::string& strFilter, const std::string& strDefExt, std::string& strPath,
                         int* pFilterIndex) {
  CFileDialogQt dlg(m_pMainWnd, QString::fromLatin1(kAppTitle));
  dlg.setOption(QFileDialog::DontUseNativeDialog, true);
  dlg.setAcceptMode(bSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dlg.setFileMode(bSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dlg.setWindowTitle(bSave ? QStringLiteral("Save As") : QStringLiteral("Open"));
  QString strQtFilter = ConvertFileFilter(strFilter);
  if (!strQtFilter.isEmpty()) dlg.setNameFilters(strQtFilter.split(QStringLiteral(";;")));
  QString strExt = QString::fromStdString(strDefExt);
  while (strExt.startsWith(QLatin1Char('.'))) strExt.remove(0, 1);
  // An extension given by the caller goes before the one of the chosen filter. ".wav" has become
  // "wav" here, and a string of dots alone counts as no extension.
  if (!strExt.isEmpty()) {
    dlg.setDefaultSuffix(strExt);
  } else if (bSave && pFilterIndex) {
    dlg.m_bFollowFilter = true;
  }
  if (!strPath.empty()) {
    QFileInfo fi(QString::fromStdString(strPath));
    if (fi.isDir()) {
      dlg.setDirectory(fi.absoluteFilePath());
    } else {
      // The folder of a remembered file may be gone; the dialog then keeps its default folder but
      // still offers the file name.
      if (fi.dir().exists()) dlg.setDirectory(fi.absolutePath());
      dlg.selectFile(fi.fileName());
    }
  }
  if (dlg.exec() != QDialog::Accepted) return false;
  QStringList files = dlg.selectedFiles();
  if (files.isEmpty()) return false;
  strPath = files.front().toStdString();
  // The index counts from 1: the third filter is found at 2 and reported as 3. A filter that is
  // not found gives -1 + 1 = 0, which is raised to 1. Of two identical filters the first is
  // reported.
  if (pFilterIndex)
    *pFilterIndex = std::max<int>(1, static_cast<int>(dlg.nameFilters().indexOf(dlg.selectedNameFilter())) + 1);
  return true;
}

bool CQtHost::GetOpenFileName(const std::string& strFilter, const std::string& strDefExt, std::string& strPath) {
  return FileDialog(false, strFilter, strDefExt, strPath);
}

bool CQtHost::GetSaveFileName(const std::string& strFilter, const std::string& strDefExt, std::string& strPath) {
  return FileDialog(true, strFilter, strDefExt, strPath);
}

bool CQtHost::GetSaveFileNameEx(const std::string& strFilter, const std::string& strDefExt, std::string& strPath,
                                int& nFilterIndex) {
  // Set beforehand, so the index is valid even when the dialog is cancelled.
  nFilterIndex = 1;
  return FileDialog(true, strFilter, strDefExt, strPath, &nFilterIndex);
}

CPanelWindow* CQtHost::CreatePanelWindow(const CPanelWindowSpec& spec, CPanelClient* pClient) {
  if (!m_pArea) return nullptr;
  // The frame is the MDI child that was not there before.
  const QList<QMdiSubWindow*> before = m_pArea->subWindowList();
  CPanelWindow* pWnd = CreateQtPanelWindow(m_pArea, spec, pClient);
  if (!pWnd) return nullptr;
  for (QMdiSubWindow* p : m_pArea->subWindowList()) {
    if (before.contains(p) || m_panelClients.count(p)) continue;
    m_panelClients[p] = pClient;
    // Without this the map would keep a dead address, and a later child window created at the same
    // address would be taken for the old client's. The pointer serves only as a key here, as the
    // frame is already being destroyed.
    connect(p, &QObject::destroyed, this, [this](QObject* pObj) { m_panelClients.erase(pObj); });
  }
  // The new frame became active before it was known as a module's.
  if (m_onPanelMade) m_onPanelMade();
  return pWnd;
}

// Returns null for a child window that was not made as a module's panel.
CPanelClient* CQtHost::PanelClientOf(const QObject* pSubWindow) const {
  auto it = m_panelClients.find(pSubWindow);
  return it == m_panelClients.end() ? nullptr : it->second;
}

void CQtHost::SetTimer(CTimerClient* pClient, int nIDEvent, unsigned nElapseMs) {
  if (!pClient) return;
  // The client is part of the key, so two clients may use the same timer number without disturbing
  // each other.
  auto key = std::make_pair(pClient, nIDEvent);
  // An unknown key makes an empty entry here, which the next lines fill; the signal is connected
  // only at that first time.
  auto& pTimer = m_timers[key];
  if (!pTimer) {
    pTimer = std::make_unique<QTimer>();
    QObject::connect(pTimer.get(), &QTimer::timeout, this, [this, key] {
      // The client may kill its timer (and so this QTimer) inside OnTimer.
      if (!m_timers.count(key)) return;
      // OnTimer() may remove the map entry, so nothing after it touches the entry. The lambda and
      // its copy of the key survive, because KillTimer() puts off the deletion of the QTimer.
      key.first->OnTimer(key.second);
      WakeRun();
    });
  }
  // Setting a timer again restarts it with the new interval.
  pTimer->start(static_cast<int>(nElapseMs));
}

// Killing a timer that is not set does nothing.
void CQtHost::KillTimer(CTimerClient* pClient, int nIDEvent) {
  auto it = m_timers.find(std::make_pair(pClient, nIDEvent));
  if (it == m_timers.end()) return;
  // The QTimer lives on until the event loop gets to delete it, so it is stopped now to send no
  // more ticks.
  it->second->stop();
  // Deleting a QTimer from inside its own timeout is allowed only later.
  it->second.release()->deleteLater();
  // The entry no longer owns the QTimer, so erasing it deletes nothing. A later SetTimer() with
  // the same key makes a new one.
  m_timers.erase(it);
}

// The main frame treats the text as a module's note; any other QMainWindow shows it plainly in its
// status bar. Without either, the text is dropped.
void CQtHost::ShowStatus(const std::string& strText) {
  if (auto* pFrame = qobject_cast<CMainFrame*>(m_pMainWnd.data()))
    pFrame->ShowModuleNote(QString::fromStdString(strText));
  else if (auto* pMain = qobject_cast<QMainWindow*>(m_pMainWnd.data()))
    pMain->statusBar()->showMessage(QString::fromStdString(strText));
}

// Counts nanoseconds since the host was made, so a difference of 1,000,000,000 is one second.
int64_t CQtHost::QueryPerformanceCounter() { return m_clock.nsecsElapsed(); }

std::string CQtHost::GetProfileString(const std::string& strSection, const std::string& strKey,
                                      const std::string& strDefault) {
  QSettings settings;
  const QVariant v = settings.value(QString::fromStdString(strSection + "/" + strKey));
  // Only a missing key gives the default; a stored empty string comes back as an empty string.
  return v.isValid() ? v.toString().toStdString() : strDefault;
}

void CQtHost::WriteProfileString(const std::string& strSection, const std::string& strKey,
                                 const std::string& strValue) {
  // The local object writes its pending changes when it goes out of scope, so the value does not
  // wait for the program's end. A failed write is not reported to the caller.
  QSettings settings;
  settings.setValue(QString::fromStdString(strSection + "/" + strKey), QString::fromStdString(strValue));
}

void CQtHost::WatchFolder(CFolderClient* pClient, const std::string& strFolder) {
  // Each client has at most one watch, and an empty folder name ends it.
  if (strFolder.empty() || !pClient) {
    m_watchers.erase(pClient);
    return;
  }
  auto& pWatcher = m_watchers[pClient];
  const QString str = QString::fromStdString(strFolder);
  // Asking again for the same folder keeps the running watch. If the folder could not be added
  // earlier, the list is empty, the comparison fails and a new attempt follows.
  if (pWatcher && pWatcher->directories() == QStringList{str}) return;
  // Replacing the watcher also drops the folder this client watched before.
  pWatcher = std::make_unique<QFileSystemWatcher>();
  pWatcher->addPath(str);
  // A file is written whole under a temporary name and then renamed: the
  // folder's own change notice covers both.
  connect(pWatcher.get(), &QFileSystemWatcher::directoryChanged, this, [pClient] { pClient->OnFolderChanged(); });
}
