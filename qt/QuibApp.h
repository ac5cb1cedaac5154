// The application: start-up, the open documents, the file commands, the
// recent-file list and the idle steps of the one control view it drives.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <map>
#include <memory>
#include <vector>

#include "app/ControlPanel.h"
#include "app/StationTemplates.h"
#include "qt/CommandLine.h"
#include "qt/QtHost.h"
#include "qt/RecentFiles.h"

class CControlDlg;
class CControlFrame;
class CMainFrame;
class CPanelClient;
class CQtDocument;
class QMdiSubWindow;

class CQuibApp : public QObject, public CControlViewHolder {
  Q_OBJECT
 public:
  CQuibApp();
  ~CQuibApp() override;

  // Start-up: host, classes, main window, then what the command line asks.
  // FALSE when the main window could not be made.
  bool InitInstance(const CCommandLine& cl);
  // The start-up without the command line (tests use it too).
  bool CreateMainWindow();

  CMainFrame* MainFrame() const { return m_pMainFrame.get(); }
  CQtHost& Host() { return m_host; }
  CRecentFileList& RecentFiles() { return m_recent; }
  const std::vector<std::unique_ptr<CQtDocument>>& Documents() const { return m_docs; }

  // File commands.
  CQtDocument* OnFileNew();
  // File > New from Template: a station document, its panels open, ready to Run.
  CQtDocument* OnFileNewStation(EStationTemplate e);
  // quib --run DOC: opens the document and starts its run once the window shows.
  bool OpenAndRun(const QString& strPath);
  void OnFileOpen();
  // Opens (or, when it is open already, activates) a document; null on failure.
  CQtDocument* OpenDocumentFile(const QString& strPath);
  void OnOpenRecentFile(int nIndex);
  void OnFileSave();
  // A command the active module frame takes (View menu zoom).
  void OnFrameCommand(int nID);
  void OnFileSaveAs();
  void OnFileClose();
  bool DoSave(CQtDocument* pDoc, bool bAskName);
  // The prompt: FALSE when the user cancelled (or the save failed).
  bool SaveModified(CQtDocument* pDoc);
  void CloseDocument(CQtDocument* pDoc);
  // Every document asks to be saved; FALSE when one was cancelled.
  bool SaveAllModified();
  void CloseAllDocuments();
  void OnWindowNew();
  void OnPrintSetup();

  // The control frame's close button.
  void OnCloseFrame(CControlFrame* pFrame);

  // Where the commands go: the active MDI child, the document it belongs to.
  QMdiSubWindow* ActiveChild() const;
  CControlFrame* ActiveControlFrame() const;
  CControlDlg* ActiveView() const;
  // The control view the Control commands go to: the active one, or that of
  // the document whose module panel is active.
  CControlDlg* CommandView() const;
  CQtDocument* ActiveDocument() const;
  CPanelClient* PanelClientOf(QMdiSubWindow* pWnd) const;

  // Control commands of the menu and tool bar, for the active view.
  void OnControlCommand(int nID);
  bool IsControlCommandEnabled(int nID) const;

  // CControlViewHolder
  void WakeIdle() override;
  bool IsIdleActive() const { return m_idle.isActive(); }
  // The idle timer waits (after a step that moved nothing) rather than firing at once.
  bool IsIdleWaiting() const { return m_idle.isActive() && m_idle.interval() != 0; }
  // Longest wait after a step that moved nothing; device buffers, timers and
  // input cut it short, so it only bounds what no event announces.
  static constexpr int kIdleWaitMs = 250;

  // Every run ends as Stop ends it (files closed complete); then the program quits.
  void EndAllRuns();
  void OnTerminate();

 protected:
  // User input wakes a waiting run.
  bool eventFilter(QObject* pObj, QEvent* pEvent) override;

 private:
  void OnIdleTimer();
  CQtDocument* NewDocumentObject();
  void ShowFrame(CControlFrame* pFrame);
  // An opened document's frames moved off the other documents' frames and
  // off one another, where there is room (qt/FramePlacement).
  void SettleDocumentFrames(CQtDocument* pDoc);
  // The blank document the program opened at start, while it is the only
  // one and nobody touched it (it gives way to a document opened or made
  // from a template, as its windows would stand in theirs); else null.
  CQtDocument* UntouchedStartDocument() const;

  CQtHost m_host;
  std::unique_ptr<CMainFrame> m_pMainFrame;
  std::vector<std::unique_ptr<CQtDocument>> m_docs;
  CRecentFileList m_recent;
  QTimer m_idle;
  bool m_bInIdle = false;
  bool m_bWokenInIdle = false;  // an event during the step: no wait after it
};
