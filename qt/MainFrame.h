// The main window: the application palette (built first), an MDI area, the
// menus of "no document" and "a document open", the tool bar and the status
// bar with the key-state indicators.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <map>

#include "framework/AppPalette.h"

class CControlDlg;
class CQuibApp;
class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QToolBar;

// Command numbers of the menus and the tool bar.
enum : int {
  ID_FILE_PRINT_SETUP = 57606,
  ID_FILE_PRINT = 57607,
  ID_FILE_PRINT_PREVIEW = 57608,
  ID_FILE_MRU_FILE1 = 57616,
  ID_EDIT_COPY = 57634,
  ID_EDIT_CUT = 57635,
  ID_EDIT_PASTE = 57637,
  ID_EDIT_UNDO = 57643,
  ID_WINDOW_NEW = 57648,
  ID_WINDOW_ARRANGE = 57649,
  ID_WINDOW_CASCADE = 57650,
  ID_WINDOW_TILE_HORZ = 57651,
  ID_APP_ABOUT = 57664,
  ID_APP_EXIT = 57665,
  ID_VIEW_TOOLBAR = 59392,
  ID_VIEW_STATUS_BAR = 59393,
  ID_HELP_GUIDE = 0x8110,
  ID_HELP_KEYS = 0x8111,
};

// The main window's first size on a desktop of the given available size.
QSize DefaultMainFrameSize(const QSize& available);
// rc moved, and shrunk where it must be, to lie within avail.
QRect FitRectOnScreen(const QRect& rc, const QRect& avail);

class CMainFrame : public QMainWindow {
  Q_OBJECT
 public:
  explicit CMainFrame(CQuibApp* pApp);
  ~CMainFrame() override;

  CAppPalette& Palette() { return m_palette; }
  QMdiArea* MdiArea() const { return m_pArea; }
  QToolBar* ToolBar() const { return m_pToolBar; }
  QAction* ToolSave() const { return m_pToolSave; }
  // The action of a command number, or null.
  QAction* Command(int nID) const;
  QMenu* Menu(const QString& strTitle) const;

  // Menus, enabling and the title follow the documents and the active view.
  void UpdateCommands();
  void UpdateRecentFileMenu();
  void UpdateWindowMenu();
  void UpdateTitle();
  // The status bar's resting text: "Ready", "Running", "Paused", or why the
  // last run ended.
  QString RunStatusText() const;
  void UpdateRunStatus();
  // A module's note (a picture saved, a device chosen): it stays while the
  // Control commands go to the document it came from, then the run's state
  // of the document they go to takes its place.
  void ShowModuleNote(const QString& strText);

  // The CAP, NUM and SCRL panes from the lock keys' state.
  void UpdateIndicators();
  void SetKeyStates(bool bCaps, bool bNum, bool bScroll) {
    m_bCaps = bCaps;
    m_bNum = bNum;
    m_bScroll = bScroll;
    UpdateIndicators();
  }

  // Moves and sizes the window so that its frame (title bar and borders
  // included, as documents store it) covers rcFrame, kept on the screen.
  void PlaceFrame(const QRect& rcFrame);
  // The window manager's frame around the client area.
  QMargins FrameMargins() const;

  // The About box (dialog 100), modal.
  void OnAppAbout();
  // Help: the user guide in the desktop's viewer, the keys of the menus.
  void OnHelpGuide();
  void OnHelpKeys();
  static QString GuidePath();
  // Window > Cascade: the frames overlap, each a caption further down and right.
  void CascadeChildren();
  // Window > More Windows...: every child in a list, the chosen one activated.
  void OnMoreWindows();

 protected:
  void closeEvent(QCloseEvent* pEvent) override;
  void dragEnterEvent(QDragEnterEvent* pEvent) override;
  void dropEvent(QDropEvent* pEvent) override;
  bool eventFilter(QObject* pObj, QEvent* pEvent) override;
  void moveEvent(QMoveEvent* pEvent) override;
  void resizeEvent(QResizeEvent* pEvent) override;

 private:
  bool BuildPalette();
  QAction* AddCommand(QMenu* pMenu, int nID, const QString& strText, const QKeySequence& key = {});
  void CreateMenus();
  void CreateToolBar();
  void CreateStatusBar();

  // First member: built before anything else of the window.
  CAppPalette m_palette;
  bool m_bPaletteBuilt;
  CQuibApp* m_pApp;
  QMdiArea* m_pArea = nullptr;
  QToolBar* m_pToolBar = nullptr;
  QAction* m_pToolSave = nullptr;
  QAction* m_pToolPrint = nullptr;
  std::map<int, QAction*> m_commands;
  std::map<QString, QMenu*> m_menus;
  QMenu* m_pFileMenu = nullptr;
  QMenu* m_pWindowMenu = nullptr;
  QAction* m_pRecentPlaceholder = nullptr;
  QAction* m_pRecentSeparator = nullptr;
  std::vector<QAction*> m_recentActions;
  std::vector<QAction*> m_windowActions;
  QAction* m_pWindowSeparator = nullptr;
  QLabel* m_pCap = nullptr;
  QLabel* m_pNum = nullptr;
  QLabel* m_pScrl = nullptr;
  bool m_bCaps = false, m_bNum = false, m_bScroll = false;
  QString m_strIdleStatus;
  QString m_strNote;
  QPointer<CControlDlg> m_pNoteView;
  // A placement made before the window manager told its frame is made again
  // once it does.
  void RePlaceIfFrameChanged();
  QRect m_rcPlaced;
  QMargins m_placedMargins;
  bool m_bPlacePending = false;
};
