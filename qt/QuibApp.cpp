#include "qt/QuibApp.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPalette>
#include <QPointer>
#include <QStyle>
#include <QTimer>

#include "framework/MessageSource.h"
#include "app/AvailableProcesses.h"
#include "controls/RegisterControls.h"
#include "framework/PanelClient.h"
#include "qt/ControlDlg.h"
#include "qt/DocumentQt.h"
#include "qt/FramePlacement.h"
#include "qt/PanelWindowQtImpl.h"
#include "qt/SurfaceWidget.h"
#include "qt/MainFrame.h"

#if __has_include(<QPageSetupDialog>) && defined(QUIB_HAVE_PRINTSUPPORT)
#include <QPageSetupDialog>
#include <QPrinter>
#endif

namespace {
QString CanonicalPath(const QString& strPath) {
  QFileInfo fi(strPath);
  QString s = fi.canonicalFilePath();
  return s.isEmpty() ? fi.absoluteFilePath() : s;
}
}  // namespace

CQuibApp::CQuibApp() {
  m_idle.setInterval(0);
  m_idle.setTimerType(Qt::PreciseTimer);
  connect(&m_idle, &QTimer::timeout, this, &CQuibApp::OnIdleTimer);
  m_host.SetWakeHandler([this] { WakeIdle(); });
  if (QCoreApplication* pApp = QCoreApplication::instance()) pApp->installEventFilter(this);
}

CQuibApp::~CQuibApp() {
  if (QCoreApplication* pApp = QCoreApplication::instance()) pApp->removeEventFilter(this);
  m_host.SetWakeHandler(nullptr);
  m_idle.stop();
  m_host.m_onPanelMade = nullptr;
  CloseAllDocuments();
  m_pMainFrame.reset();
  SetQuibHost(nullptr);
}

bool CQuibApp::CreateMainWindow() {
  // Dialogs are light grey (192, 192, 192) with black text.
  QPalette pal = QApplication::palette();
  for (QPalette::ColorRole role : {QPalette::Window, QPalette::Button}) pal.setColor(role, QColor(192, 192, 192));
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText}) pal.setColor(role, Qt::black);
  pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(128, 128, 128));
  pal.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(128, 128, 128));
  QApplication::setPalette(pal);
  // Without a desktop's icon theme the tool bar looks in a common one.
  if (QIcon::fallbackThemeName().isEmpty()) QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
  SetQuibHost(&m_host);
  RegisterControlClasses();
  RegisterAllActionClasses();
  m_recent.ReadList();
  m_pMainFrame = std::make_unique<CMainFrame>(this);
  if (!m_pMainFrame) return false;
  m_host.SetMainWindow(m_pMainFrame.get());
  m_host.SetMdiArea(m_pMainFrame->MdiArea());
  m_host.SetPalette(&m_pMainFrame->Palette());
  m_host.m_onPanelMade = [this] {
    if (m_pMainFrame) m_pMainFrame->UpdateCommands();
  };
  m_pMainFrame->UpdateRecentFileMenu();
  m_pMainFrame->UpdateCommands();
  return true;
}

bool CQuibApp::InitInstance(const CCommandLine& cl) {
  if (!CreateMainWindow()) return false;
  m_pMainFrame->show();
  switch (cl.eAction) {
    case CCommandLine::FileNew:
      OnFileNew();
      break;
    case CCommandLine::FileOpen:
      OpenDocumentFile(cl.strFileName);
      break;
    case CCommandLine::RunFile:
      OpenAndRun(cl.strFileName);
      break;
    default:
      break;
  }
  return true;
}

// Documents.

CQtDocument* CQuibApp::NewDocumentObject() {
  m_docs.push_back(std::make_unique<CQtDocument>(this));
  return m_docs.back().get();
}

void CQuibApp::ShowFrame(CControlFrame* pFrame) {
  pFrame->show();
  pFrame->View()->OnInitialUpdate();
  m_pMainFrame->MdiArea()->setActiveSubWindow(pFrame);
  m_pMainFrame->UpdateCommands();
  m_pMainFrame->UpdateWindowMenu();
}

CQtDocument* CQuibApp::OnFileNew() {
  CQtDocument* pDoc = NewDocumentObject();
  pDoc->Doc().OnNewDocument();
  CControlFrame* pFrame = pDoc->AddFrame();
  pDoc->UpdateFrameTitles();
  ShowFrame(pFrame);
  // What it holds now is nothing to ask about when it closes.
  pDoc->NoteSaved();
  return pDoc;
}

CQtDocument* CQuibApp::UntouchedStartDocument() const {
  if (m_docs.size() != 1) return nullptr;
  CQtDocument* p = m_docs.front().get();
  const bool bUntouched = p->Doc().GetPathName().empty() && p->HasSavedState() && !p->ChangedSinceSaved() &&
                          p->Doc().m_list.GetCount() <= 1 && p->Frames().size() == 1;
  return bUntouched ? p : nullptr;
}

CQtDocument* CQuibApp::OnFileNewStation(EStationTemplate e) {
  if (CQtDocument* pBlank = UntouchedStartDocument()) CloseDocument(pBlank);
  CQtDocument* pDoc = NewDocumentObject();
  pDoc->Doc().OnNewDocument();
  FillStationTemplate(pDoc->Doc(), e);
  CControlFrame* pFrame = pDoc->AddFrame();
  pDoc->UpdateFrameTitles();
  ShowFrame(pFrame);
  pDoc->Doc().m_list.CreatePanels();
  SettleDocumentFrames(pDoc);
  // Run goes to this document at once.
  m_pMainFrame->MdiArea()->setActiveSubWindow(pFrame);
  m_pMainFrame->UpdateCommands();
  m_pMainFrame->UpdateWindowMenu();
  return pDoc;
}

void CQuibApp::SettleDocumentFrames(CQtDocument* pDoc) {
  QMdiArea* pArea = m_pMainFrame ? m_pMainFrame->MdiArea() : nullptr;
  if (!pArea || !pDoc) return;
  // The control frames anchor the document; a panel where its document put
  // it, at the size it gave, stays as the user left it.
  // A document that does not say where its control frame goes (a template,
  // a file written by a program) lays its panels out around one at the top
  // left, not where the workspace happened to put it.
  if (pDoc->Doc().m_rcControlFrame.IsRectEmpty())
    if (CControlFrame* pFirst = pDoc->FirstFrame()) pFirst->move(0, 0);
  std::vector<QMdiSubWindow*> own;
  std::vector<bool> ownKept;
  for (CControlFrame* p : pDoc->Frames()) {
    own.push_back(p);
    ownKept.push_back(true);
  }
  for (CAction* pAction : pDoc->Doc().m_list)
    if (auto* pWnd = dynamic_cast<CQtPanelWindow*>(pAction->GetPanelWindow()))
      if (QMdiSubWindow* pSub = pWnd->SubWindow()) {
        own.push_back(pSub);
        ownKept.push_back(pSub->geometry() == pWnd->AskedRect());
      }
  auto shown = [](QMdiSubWindow* p) { return p->isVisible() && !p->isMinimized() && !p->isMaximized(); };
  std::vector<QMdiSubWindow*> moving;
  std::vector<QRect> frames, others;
  std::vector<bool> keep;
  for (size_t i = 0; i < own.size(); ++i)
    if (shown(own[i])) {
      moving.push_back(own[i]);
      frames.push_back(own[i]->geometry());
      keep.push_back(ownKept[i]);
    }
  for (QMdiSubWindow* p : pArea->subWindowList())
    if (shown(p) && std::find(own.begin(), own.end(), p) == own.end()) others.push_back(p->geometry());
  // No room beside the others: a caption further than the last document.
  const int nCaption = pArea->style()->pixelMetric(QStyle::PM_TitleBarHeight) + 2;
  const int nOthers = static_cast<int>(m_docs.size()) - 1;
  const QPoint ptCascade(nOthers * nCaption, nOthers * nCaption);
  const std::vector<QRect> placed = SettleFrames(frames, keep, others, pArea->viewport()->size(), 8, ptCascade);
  for (size_t i = 0; i < moving.size(); ++i)
    if (placed[i] != frames[i]) moving[i]->move(placed[i].topLeft());
}

bool CQuibApp::OpenAndRun(const QString& strPath) {
  CQtDocument* pDoc = OpenDocumentFile(strPath);
  CControlFrame* pFrame = pDoc ? pDoc->FirstFrame() : nullptr;
  if (!pFrame || !pFrame->View()) return false;
  m_pMainFrame->MdiArea()->setActiveSubWindow(pFrame);
  // Once the windows are up, as if Run were pressed; a refusal says why itself.
  QPointer<CControlFrame> pWhere = pFrame;
  QTimer::singleShot(0, this, [pWhere] {
    if (pWhere && pWhere->View()) pWhere->View()->Panel().Run();
  });
  return true;
}

void CQuibApp::OnFileOpen() {
  std::string strPath;
  if (!m_host.GetOpenFileName(kDocFileFilter, kDocExtension, strPath)) return;
  OpenDocumentFile(QString::fromStdString(strPath));
}

CQtDocument* CQuibApp::OpenDocumentFile(const QString& strPathIn) {
  if (strPathIn.isEmpty()) return nullptr;
  // The name as given (links stay links); the same file under another name
  // is still the same document.
  const QString strPath = QDir::cleanPath(QFileInfo(strPathIn).absoluteFilePath());
  const QString strCanonical = CanonicalPath(strPath);
  // A document that is open already is only brought forward.
  for (const auto& p : m_docs) {
    const std::string& s = p->Doc().GetPathName();
    if (!s.empty() && CanonicalPath(QString::fromStdString(s)) == strCanonical) {
      if (CControlFrame* pFrame = p->FirstFrame()) {
        if (pFrame->isMinimized()) pFrame->showNormal();
        m_pMainFrame->MdiArea()->setActiveSubWindow(pFrame);
      }
      return p.get();
    }
  }
  CQtDocument* pBlank = UntouchedStartDocument();
  CQtDocument* pDoc = NewDocumentObject();
  // The frame exists (hidden) while the file loads, so that it can be placed.
  CControlFrame* pFrame = pDoc->AddFrame();
  pFrame->hide();
  if (!pDoc->Doc().LoadFromFile(strPath.toStdString())) {
    CloseDocument(pDoc);
    return nullptr;
  }
  if (pBlank) CloseDocument(pBlank);
  pDoc->UpdateFrameTitles();
  ShowFrame(pFrame);
  SettleDocumentFrames(pDoc);
  m_recent.Add(strPath);
  m_recent.WriteList();
  m_pMainFrame->UpdateRecentFileMenu();
  return pDoc;
}

void CQuibApp::OnOpenRecentFile(int nIndex) {
  QString strPath = m_recent.GetAt(nIndex);
  if (strPath.isEmpty()) return;
  if (!OpenDocumentFile(strPath)) {
    m_recent.Remove(nIndex);
    m_recent.WriteList();
    m_pMainFrame->UpdateRecentFileMenu();
  }
}

bool CQuibApp::DoSave(CQtDocument* pDoc, bool bAskName) {
  CQuibDoc& doc = pDoc->Doc();
  std::string strPath = doc.GetPathName();
  if (bAskName || strPath.empty()) {
    if (strPath.empty()) strPath = doc.GetTitle();
    if (QFileInfo(QString::fromStdString(strPath)).suffix().isEmpty()) strPath += kDocExtension;
    if (!m_host.GetSaveFileName(kDocFileFilter, kDocExtension, strPath)) return false;
  }
  if (!doc.SaveToFile(strPath)) return false;
  pDoc->NoteSaved();
  pDoc->UpdateFrameTitles();
  m_recent.Add(QString::fromStdString(strPath));
  m_recent.WriteList();
  m_pMainFrame->UpdateRecentFileMenu();
  m_pMainFrame->UpdateTitle();
  return true;
}

namespace {
// A frame's command speaks as its module.
bool FrameCommand(CPanelClient* p, int nID) {
  CMessageSource source(p->MessageSourceName());
  return p->OnFrameCommand(nID);
}
}  // namespace

void CQuibApp::OnFileSave() {
  // A module frame may save what it shows (a picture) instead.
  if (CPanelClient* p = PanelClientOf(ActiveChild()))
    if (FrameCommand(p, ID_FILE_SAVE)) return;
  if (CQtDocument* pDoc = ActiveDocument()) DoSave(pDoc, false);
}

void CQuibApp::OnFrameCommand(int nID) {
  if (CPanelClient* p = PanelClientOf(ActiveChild())) FrameCommand(p, nID);
}

void CQuibApp::OnFileSaveAs() {
  if (CPanelClient* p = PanelClientOf(ActiveChild()))
    if (FrameCommand(p, ID_FILE_SAVE_AS)) return;
  if (CQtDocument* pDoc = ActiveDocument()) DoSave(pDoc, true);
}

void CQuibApp::OnFileClose() {
  CQtDocument* pDoc = ActiveDocument();
  if (!pDoc || !SaveModified(pDoc)) return;
  CloseDocument(pDoc);
}

bool CQuibApp::SaveModified(CQtDocument* pDoc) {
  if (!pDoc->Doc().IsModified() && !pDoc->ChangedSinceSaved()) return true;
  // A new document nobody changed holds nothing to lose (the initial update
  // marked it modified all the same).
  if (pDoc->Doc().GetPathName().empty() && pDoc->HasSavedState() && !pDoc->ChangedSinceSaved()) return true;
  std::string strName = pDoc->Doc().GetPathName().empty() ? pDoc->Doc().GetTitle() : pDoc->Doc().GetPathName();
  switch (m_host.MessageBox("Save changes to " + strName + "?", MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
      return DoSave(pDoc, false);
    case IDNO:
      return true;
    default:
      return false;
  }
}

void CQuibApp::CloseDocument(CQtDocument* pDoc) {
  auto it = std::find_if(m_docs.begin(), m_docs.end(), [pDoc](const auto& p) { return p.get() == pDoc; });
  if (it == m_docs.end()) return;
  std::unique_ptr<CQtDocument> pOwned = std::move(*it);
  m_docs.erase(it);
  pOwned.reset();  // views first, then the list with its modules and panels
  if (m_pMainFrame) {
    m_pMainFrame->UpdateCommands();
    m_pMainFrame->UpdateWindowMenu();
  }
}

bool CQuibApp::SaveAllModified() {
  for (size_t i = 0; i < m_docs.size(); ++i)
    if (!SaveModified(m_docs[i].get())) return false;
  return true;
}

void CQuibApp::CloseAllDocuments() {
  while (!m_docs.empty()) CloseDocument(m_docs.back().get());
}

void CQuibApp::OnCloseFrame(CControlFrame* pFrame) {
  CQtDocument* pDoc = pFrame->Document();
  if (pDoc->Frames().size() > 1) {
    pDoc->RemoveFrame(pFrame);
    m_pMainFrame->UpdateCommands();
    m_pMainFrame->UpdateWindowMenu();
    return;
  }
  if (!SaveModified(pDoc)) return;
  CloseDocument(pDoc);
}

void CQuibApp::OnWindowNew() {
  CQtDocument* pDoc = ActiveDocument();
  if (!pDoc) return;
  CControlFrame* pFrame = pDoc->AddFrame();
  ShowFrame(pFrame);
}

void CQuibApp::OnPrintSetup() {
#if __has_include(<QPageSetupDialog>) && defined(QUIB_HAVE_PRINTSUPPORT)
  static QPrinter printer;
  if (printer.outputFormat() == QPrinter::NativeFormat) {
    QPageSetupDialog dlg(&printer, m_pMainFrame.get());
    dlg.exec();
    return;
  }
  m_host.MessageBox("No printers are installed.", MB_OK | MB_ICONWARNING);
#else
  m_host.MessageBox("No printers are installed.", MB_OK | MB_ICONWARNING);
#endif
}

// Command routing.

QMdiSubWindow* CQuibApp::ActiveChild() const {
  if (!m_pMainFrame) return nullptr;
  // The current child stays current while another program is active.
  return m_pMainFrame->MdiArea()->currentSubWindow();
}

CControlFrame* CQuibApp::ActiveControlFrame() const {
  auto* p = qobject_cast<CControlFrame*>(ActiveChild());
  return p && p->View() && !p->isHidden() ? p : nullptr;
}

CControlDlg* CQuibApp::ActiveView() const {
  CControlFrame* p = ActiveControlFrame();
  return p ? p->View() : nullptr;
}

CQtDocument* CQuibApp::ActiveDocument() const {
  if (CControlFrame* p = ActiveControlFrame()) return p->Document();
  // A module frame belongs to the document whose list holds its module.
  if (CPanelClient* pClient = PanelClientOf(ActiveChild())) {
    for (const auto& d : m_docs)
      for (CAction* a : d->Doc().m_list)
        if (static_cast<CPanelClient*>(a) == pClient) return d.get();
  }
  if (m_docs.size() != 1) return nullptr;
  CControlFrame* pOnly = m_docs.front()->FirstFrame();
  return pOnly && !pOnly->isHidden() ? m_docs.front().get() : nullptr;
}

CPanelClient* CQuibApp::PanelClientOf(QMdiSubWindow* pWnd) const { return pWnd ? m_host.PanelClientOf(pWnd) : nullptr; }

CControlDlg* CQuibApp::CommandView() const {
  if (CControlDlg* p = ActiveView()) return p;
  // With a module panel active, the commands go to its document's control
  // view, so a run needs no click on the control panel first.
  if (!PanelClientOf(ActiveChild())) return nullptr;
  CQtDocument* pDoc = ActiveDocument();
  CControlFrame* pFrame = pDoc ? pDoc->FirstFrame() : nullptr;
  return pFrame && !pFrame->isHidden() ? pFrame->View() : nullptr;
}

void CQuibApp::OnControlCommand(int nID) {
  if (CControlDlg* p = CommandView()) p->Panel().OnCommand(nID);
}

bool CQuibApp::IsControlCommandEnabled(int nID) const {
  CControlDlg* p = CommandView();
  return p && p->Panel().IsCommandEnabled(nID);
}

// The run: one timer shot is one idle call, at most one scheduler step.

// While steps move they follow each other at once; after one that moved
// nothing the timer waits for an event (a device buffer, a module's timer,
// user input) or kIdleWaitMs, so a run that only listens costs next to nothing:
// devices and timers say when they have work, the wait is only a backstop.

void CQuibApp::WakeIdle() {
  if (m_bInIdle) {
    m_bWokenInIdle = true;
    return;
  }
  if (!m_pControlView || !m_pControlView->WantsSteps()) {
    // A paused or ended run costs nothing, not even the rest of a wait.
    m_idle.stop();
    return;
  }
  if (!m_idle.isActive() || m_idle.interval() != 0) m_idle.start(0);
}

void CQuibApp::OnIdleTimer() {
  // A message box inside a step runs its own event loop; the timer waits
  // for the step to finish instead of spinning.
  if (m_bInIdle) return;
  m_idle.stop();
  m_bInIdle = true;
  m_bWokenInIdle = false;
  OnIdle();
  const bool bAgain = LastStepMoved() || m_bWokenInIdle;
  m_bInIdle = false;
  if (m_pControlView && m_pControlView->WantsSteps()) m_idle.start(bAgain ? 0 : kIdleWaitMs);
}

bool CQuibApp::eventFilter(QObject* pObj, QEvent* pEvent) {
  switch (pEvent->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::Wheel:
      WakeIdle();
      break;
    default:
      break;
  }
  return QObject::eventFilter(pObj, pEvent);
}

void CQuibApp::EndAllRuns() {
  for (const auto& d : m_docs) {
    for (CControlFrame* pFrame : d->Frames()) {
      if (!pFrame->View()) continue;
      CControlPanel& panel = pFrame->View()->Panel();
      if (!panel.GetRunState().IsRunning()) continue;
      panel.Stop();
      // The program ends now: what a recording still holds is not waited for.
      panel.GetRunState().StopNow();
      panel.IdleStep();
    }
  }
}

void CQuibApp::OnTerminate() {
  EndAllRuns();
  // Every event loop ends, a message box's too; the documents close without asking.
  QCoreApplication::exit(0);
}
