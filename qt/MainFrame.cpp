/*
 * Builds the program's main window around an MDI area and keeps its menus, tool bar and status bar
 * in step with the documents. CreateMenus makes one QAction per command number and CreateToolBar
 * reuses those actions, so the menus must exist before the tool bar, and both before the first
 * UpdateCommands. A triggered action mostly goes on to CQuibApp, which holds the documents;
 * arranging, help and window choice are handled here. When a child is activated, UpdateCommands
 * reads the application's state again and sets what is visible, enabled and named, then refreshes
 * the run status and the title. The status bar shares one line between menu prompts, module notes
 * and the run's state, with m_strIdleStatus as the text it falls back to.
 */
#include "qt/MainFrame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QUrl>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QIconEngine>
#include <QStyleOption>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

#include "app/ControlPanel.h"
#include "app/StationTemplates.h"
#include "framework/PanelClient.h"
#include "framework/Host.h"
#include "qt/ControlDlg.h"
#include "qt/DocumentQt.h"
#include "qt/ModuleIcons.h"
#include "qt/QuibApp.h"

#ifdef QUIB_HAVE_X11
#include <X11/XKBlib.h>
#undef Bool
#undef None
#undef Status
#undef KeyPress
#undef KeyRelease
#undef FocusIn
#undef FocusOut
#undef CursorShape
#endif

namespace {

// Tool bar pictures for commands the icon theme may lack, designed on a
// 16 x 16 grid; the painter's scale gives any other size.
void PaintToolPicture(QPainter& p, const QString& strName) {
  // Draws in the coordinates of the 16 x 16 grid only; the caller has already set the scale. A
  // name that matches no branch draws nothing, which leaves the icon transparent.
  const QColor ink(0, 0, 0);
  const QColor paper(255, 255, 255);
  p.setPen(ink);
  if (strName == QLatin1String("edit-cut")) {
    p.drawEllipse(QRect(2, 10, 4, 4));
    p.drawEllipse(QRect(9, 10, 4, 4));
    p.drawLine(5, 10, 10, 2);
    p.drawLine(10, 10, 5, 2);
  } else if (strName == QLatin1String("edit-copy")) {
    // Paper first, outline second. drawRect with a one pixel pen reaches one pixel beyond the
    // rectangle's width and height, so this outline runs from x = 2 to 10 while the fill covers 2
    // to 9. The second sheet is painted later and so lies over the first.
    p.fillRect(QRect(2, 1, 8, 10), paper);
    p.drawRect(QRect(2, 1, 8, 10));
    p.fillRect(QRect(6, 5, 8, 10), paper);
    p.drawRect(QRect(6, 5, 8, 10));
    for (int y = 8; y <= 12; y += 2) p.drawLine(8, y, 12, y);
  } else if (strName == QLatin1String("edit-paste")) {
    p.fillRect(QRect(2, 2, 10, 12), QColor(160, 120, 60));
    p.drawRect(QRect(2, 2, 10, 12));
    p.fillRect(QRect(5, 1, 4, 3), QColor(128, 128, 128));
    p.fillRect(QRect(7, 6, 7, 9), paper);
    p.drawRect(QRect(7, 6, 7, 9));
  } else if (strName == QLatin1String("document-print")) {
    p.fillRect(QRect(4, 1, 8, 5), paper);
    p.drawRect(QRect(4, 1, 8, 5));
    p.fillRect(QRect(1, 6, 14, 6), QColor(192, 192, 192));
    p.drawRect(QRect(1, 6, 14, 6));
    p.fillRect(QRect(4, 10, 8, 5), paper);
    p.drawRect(QRect(4, 10, 8, 5));
  } else if (strName == QLatin1String("document-new")) {
    // A sheet with a folded corner.
    const QPoint sheet[] = {{3, 1}, {10, 1}, {13, 4}, {13, 14}, {3, 14}};
    // drawPolygon fills with the current brush, unlike the fillRect calls in the other branches,
    // so the brush has to be set before it.
    p.setBrush(paper);
    p.drawPolygon(sheet, 5);
    p.drawLine(10, 1, 10, 4);
    p.drawLine(10, 4, 13, 4);
  } else if (strName == QLatin1String("document-open")) {
    // An open folder.
    const QPoint back[] = {{1, 3}, {5, 3}, {6, 4}, {12, 4}, {12, 6}, {1, 6}};
    p.setBrush(QColor(200, 160, 40));
    p.drawPolygon(back, 6);
    const QPoint front[] = {{1, 14}, {3, 7}, {15, 7}, {13, 14}};
    p.setBrush(QColor(255, 220, 80));
    p.drawPolygon(front, 4);
    p.drawLine(1, 6, 1, 14);
  } else if (strName == QLatin1String("document-save")) {
    p.fillRect(QRect(1, 1, 14, 14), QColor(0, 0, 128));
    p.fillRect(QRect(4, 2, 8, 5), paper);
    p.fillRect(QRect(4, 10, 8, 5), QColor(192, 192, 192));
  } else if (strName == QLatin1String("media-playback-start")) {
    QPainterPath path;
    path.moveTo(4, 2);
    path.lineTo(13, 8);
    path.lineTo(4, 14);
    path.closeSubpath();
    p.fillPath(path, QColor(0, 128, 0));
  } else if (strName == QLatin1String("media-playback-pause")) {
    p.fillRect(QRect(4, 3, 3, 10), QColor(0, 0, 160));
    p.fillRect(QRect(9, 3, 3, 10), QColor(0, 0, 160));
  } else if (strName == QLatin1String("media-playback-stop")) {
    p.fillRect(QRect(3, 3, 10, 10), QColor(192, 0, 0));
  } else if (strName == QLatin1String("help-about")) {
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(14);
    p.setFont(f);
    p.setPen(QColor(0, 0, 160));
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("?"));
  }
}

// Draws the picture afresh at every size asked for, so a doubled screen gets
// 32 x 32 drawn pixels rather than 16 x 16 enlarged.
class CToolIconEngine : public QIconEngine {
 public:
  explicit CToolIconEngine(QString strName) : m_strName(std::move(strName)) {}
  // QIcon copies share an engine until one of them has to change; it then asks for a clone. The
  // name is the whole state, so a new engine with the same name is a full copy.
  QIconEngine* clone() const override { return new CToolIconEngine(m_strName); }
  void paint(QPainter* p, const QRect& rc, QIcon::Mode mode, QIcon::State state) override {
    // The rectangle is in logical pixels. On a screen with ratio 2 a 16 x 16 rectangle asks
    // pixmap() for 32 x 32, and marking the result with the same ratio makes it fill 16 x 16
    // logical pixels again without being resampled.
    const qreal dpr = p->device() ? p->device()->devicePixelRatioF() : 1.0;
    QPixmap pm = pixmap(rc.size() * dpr, mode, state);
    pm.setDevicePixelRatio(dpr);
    p->drawPixmap(rc, pm);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
    // At least one pixel each way, because a painter cannot start on a null pixmap.
    QPixmap pm(size.expandedTo(QSize(1, 1)));
    pm.fill(Qt::transparent);
    {
      // The inner block ends the painter before the pixmap is handed to the style or returned; a
      // pixmap should not be read or copied while a painter is still active on it.
      QPainter p(&pm);
      // The design's own pixels at 16 x 16; smooth edges at any other size.
      const bool bDesignSize = size == QSize(16, 16);
      p.setRenderHint(QPainter::Antialiasing, !bDesignSize);
      p.setRenderHint(QPainter::TextAntialiasing, !bDesignSize);
      // The scale maps the design grid to the size asked for: 24 x 24 gives a factor of 1.5, so a
      // point at 10 lands on 15. Width and height scale separately, so a size that is not square
      // stretches the picture.
      p.scale(size.width() / 16.0, size.height() / 16.0);
      PaintToolPicture(p, m_strName);
    }
    // Only the disabled and selected looks are derived, by the application's style and palette, so
    // that they match the other icons. Normal and active return the picture as drawn, and so does
    // a style that generates nothing.
    if (mode == QIcon::Disabled || mode == QIcon::Selected) {
      QStyleOption opt;
      opt.palette = QGuiApplication::palette();
      QPixmap pmGen = QApplication::style()->generatedIconPixmap(mode, pm, &opt);
      if (!pmGen.isNull()) return pmGen;
    }
    return pm;
  }

 private:
  QString m_strName;
};

// The QIcon takes ownership of the engine and deletes it with its last copy.
QIcon DrawnIcon(const QString& strName) { return QIcon(new CToolIconEngine(strName)); }

// The desktop's own theme comes first; fromTheme gives a null icon when the theme lacks the name,
// and only then is the picture drawn here.
QIcon ToolIcon(const QString& strName) {
  QIcon icon = QIcon::fromTheme(strName);
  return icon.isNull() ? DrawnIcon(strName) : icon;
}

}  // namespace

// Called from the constructor's initialiser list to set m_bPaletteBuilt. Members are initialised
// in the order of their declaration, so m_palette must be declared ahead of that flag.
bool CMainFrame::BuildPalette() {
  // Without a palette every module still works; it draws in black.
  return m_palette.Build();
}

// The application object must already be able to answer for its documents and recent files, since
// UpdateCommands and UpdateRecentFileMenu ask for both before the constructor returns.
CMainFrame::CMainFrame(CQuibApp* pApp) : m_bPaletteBuilt(BuildPalette()), m_pApp(pApp) {
  setObjectName(QStringLiteral("MainFrame"));
  setWindowTitle(QString::fromLatin1(kAppTitle));
  setWindowIcon(ModuleIcon(2));
  setAcceptDrops(true);

  m_pArea = new QMdiArea(this);
  m_pArea->setObjectName(QStringLiteral("MdiArea"));
  m_pArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_pArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_pArea->setBackground(QColor(128, 128, 128));
  setCentralWidget(m_pArea);

  // The order matters: the tool bar and the status bar both look up actions through Command(),
  // which gives null until CreateMenus has run.
  CreateMenus();
  CreateToolBar();
  CreateStatusBar();

  // Connected only after the bars exist, because UpdateCommands uses m_pToolSave and the status
  // bar. The signal also comes with a null window when no child is active any more, so the
  // handlers ask the area for the current child instead of using the argument.
  connect(m_pArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow*) {
    UpdateCommands();
    UpdateWindowMenu();
  });
  // Installed on the application, so eventFilter sees the events of every object in this thread,
  // child frames included. The destructor takes it off again.
  qApp->installEventFilter(this);
  UpdateCommands();
  UpdateRecentFileMenu();
  resize(DefaultMainFrameSize(screen() ? screen()->availableGeometry().size() : QSize()));
}

// An empty size, as when no screen is known, gives 800 x 600.
QSize DefaultMainFrameSize(const QSize& available) {
  // Three quarters of the desktop, at least 800 x 600, but never beyond the
  // desktop, so that the status bar stays in sight at any scale.
  const QSize least(800, 600);
  if (available.isEmpty()) return least;
  // The order of the limits decides who wins. 1920 x 1080 gives 1440 x 810; 1024 x 700 gives 768 x
  // 525, raised to 800 x 600; 640 x 480 is raised to 800 x 600 and then cut to 640 x 480, as the
  // desktop's limit comes last.
  return (available * 3 / 4).expandedTo(least).boundedTo(available);
}

// Moves a rectangle the least distance that brings it wholly inside avail, and shrinks it only
// where it is larger than avail. With no usable screen area it is returned unchanged.
QRect FitRectOnScreen(const QRect& rc, const QRect& avail) {
  if (avail.isEmpty()) return rc;
  // The size is limited first, so that the upper bound of each clamp below is never less than the
  // lower one, which std::clamp requires.
  const QSize sz = rc.size().boundedTo(avail.size());
  // Left plus width is used because QRect::right() is one less than that sum. In an area 1920 wide
  // starting at 0, a frame 400 wide at x = 1800 is moved to 1920 - 400 = 1520.
  const int x = std::clamp(rc.left(), avail.left(), avail.left() + avail.width() - sz.width());
  const int y = std::clamp(rc.top(), avail.top(), avail.top() + avail.height() - sz.height());
  return QRect(QPoint(x, y), sz);
}

// Without this the application would go on passing events to a window that is being destroyed.
CMainFrame::~CMainFrame() { qApp->removeEventFilter(this); }

// The thickness of the window manager's frame on each side: the outer rectangle less the client
// rectangle. The two right() and bottom() values are both one short, so the difference is exact.
// Until a frame has been put round the window, the margins are zero.
QMargins CMainFrame::FrameMargins() const {
  const QRect f = frameGeometry(), g = geometry();
  return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
}

// Puts the window where its outer frame fills rcFrame, after fitting that into the screen. The
// frame's margins may not be known yet, so the target is kept and RePlaceIfFrameChanged corrects
// the position if they turn up shortly afterwards.
void CMainFrame::PlaceFrame(const QRect& rcFrame) {
  // A maximised or full screen window has its geometry set by the window manager, so it goes back
  // to normal before it is placed.
  if (isMaximized() || isFullScreen()) showNormal();
  // The screen under the middle of the frame is the one that counts. There is none when that point
  // lies outside the desktop, for example after a monitor was removed; the window's present screen
  // serves then.
  QScreen* pScreen = QGuiApplication::screenAt(rcFrame.center());
  if (!pScreen) pScreen = screen();
  m_rcPlaced = FitRectOnScreen(rcFrame, pScreen ? pScreen->availableGeometry() : QRect());
  // The stored rectangle is the frame's; the client area lies inside it.
  m_placedMargins = FrameMargins();
  setGeometry(m_rcPlaced.marginsRemoved(m_placedMargins));
  // For two seconds a change in the margins leads to a new placing; after that, moves and resizes
  // are taken to be the user's and are left alone.
  m_bPlacePending = true;
  QTimer::singleShot(2000, this, [this] { m_bPlacePending = false; });
}

// Runs on each move and resize. For a client area placed with zero margins at a target of (100,
// 100), a caption of 30 and borders of 4 arriving later mean the client must go to (104, 130) for
// the frame to stand at (100, 100).
void CMainFrame::RePlaceIfFrameChanged() {
  if (!m_bPlacePending || FrameMargins() == m_placedMargins) return;
  // Stored before setGeometry, which can bring moveEvent or resizeEvent straight back here; the
  // margins then compare equal and the nested call returns.
  m_placedMargins = FrameMargins();
  setGeometry(m_rcPlaced.marginsRemoved(m_placedMargins));
}

void CMainFrame::moveEvent(QMoveEvent* pEvent) {
  QMainWindow::moveEvent(pEvent);
  RePlaceIfFrameChanged();
}

void CMainFrame::resizeEvent(QResizeEvent* pEvent) {
  QMainWindow::resizeEvent(pEvent);
  RePlaceIfFrameChanged();
}

// Gives null for a number that was never added. Code in this class that uses the result unchecked
// relies on CreateMenus having added that command.
QAction* CMainFrame::Command(int nID) const {
  auto it = m_commands.find(nID);
  return it == m_commands.end() ? nullptr : it->second;
}

// The key is the title as written, with its ampersand: "&Edit" finds the menu, "Edit" does not.
QMenu* CMainFrame::Menu(const QString& strTitle) const {
  auto it = m_menus.find(strTitle);
  return it == m_menus.end() ? nullptr : it->second;
}

// One action per number: a second call with the same number only puts the existing action into
// another menu and ignores the text and key given. Sharing the action keeps its enabled state,
// text and check mark the same wherever it appears. The window owns it.
QAction* CMainFrame::AddCommand(QMenu* pMenu, int nID, const QString& strText, const QKeySequence& key) {
  QAction* pAction = Command(nID);
  if (!pAction) {
    pAction = new QAction(strText, this);
    pAction->setData(nID);
    if (!key.isEmpty()) pAction->setShortcut(key);
    m_commands[nID] = pAction;
  }
  if (pMenu) pMenu->addAction(pAction);
  return pAction;
}

void CMainFrame::CreateMenus() {
  QMenuBar* pBar = menuBar();
  // Adds a menu to the bar and records it by title, so that Menu() can find it when UpdateCommands
  // shows or hides it.
  auto menu = [&](const QString& strTitle) {
    QMenu* p = pBar->addMenu(strTitle);
    m_menus[strTitle] = p;
    return p;
  };

  QMenu* pFile = m_pFileMenu = menu(QStringLiteral("&File"));
  AddCommand(pFile, ID_FILE_NEW, QStringLiteral("&New"), QKeySequence(QStringLiteral("Ctrl+N")));
  // Documents ready to receive, one per station kind.
  QMenu* pTemplates = pFile->addMenu(QStringLiteral("New from &Template"));
  m_menus[QStringLiteral("New from &Template")] = pTemplates;
  for (EStationTemplate e : {EStationTemplate::SSTV, EStationTemplate::FAX}) {
    QAction* a = pTemplates->addAction(QString::fromLatin1(StationTemplateName(e)));
    a->setStatusTip(QStringLiteral("A new document that receives %1 from the sound card and saves every picture in ~/Pictures/Quib")
                        .arg(e == EStationTemplate::SSTV ? QStringLiteral("SSTV pictures") : QStringLiteral("FAX charts")));
    CQuibApp* pApp = m_pApp;
    connect(a, &QAction::triggered, this, [pApp, e] { pApp->OnFileNewStation(e); });
  }
  AddCommand(pFile, ID_FILE_OPEN, QStringLiteral("&Open..."), QKeySequence(QStringLiteral("Ctrl+O")));
  AddCommand(pFile, ID_FILE_CLOSE, QStringLiteral("&Close"));
  AddCommand(pFile, ID_FILE_SAVE, QStringLiteral("&Save"), QKeySequence(QStringLiteral("Ctrl+S")));
  AddCommand(pFile, ID_FILE_SAVE_AS, QStringLiteral("Save &As..."));
  pFile->addSeparator();
  AddCommand(pFile, ID_FILE_PRINT, QStringLiteral("&Print..."), QKeySequence(QStringLiteral("Ctrl+P")));
  AddCommand(pFile, ID_FILE_PRINT_PREVIEW, QStringLiteral("Print Pre&view"));
  AddCommand(pFile, ID_FILE_PRINT_SETUP, QStringLiteral("P&rint Setup..."));
  pFile->addSeparator();
  // Stands in the menu while the recent file list is empty. The separator after it is the fixed
  // point before which UpdateRecentFileMenu inserts the real entries, so both are kept as members.
  m_pRecentPlaceholder = AddCommand(pFile, ID_FILE_MRU_FILE1, QStringLiteral("Recent File"));
  m_pRecentSeparator = pFile->addSeparator();
  AddCommand(pFile, ID_APP_EXIT, QStringLiteral("E&xit"));

  QMenu* pEdit = menu(QStringLiteral("&Edit"));
  QAction* pUndo = AddCommand(pEdit, ID_EDIT_UNDO, QStringLiteral("&Undo"));
  pUndo->setShortcuts({QKeySequence(QStringLiteral("Ctrl+Z")), QKeySequence(QStringLiteral("Alt+Backspace"))});
  pEdit->addSeparator();
  AddCommand(pEdit, ID_EDIT_CUT, QStringLiteral("Cu&t"))
      ->setShortcuts({QKeySequence(QStringLiteral("Ctrl+X")), QKeySequence(QStringLiteral("Shift+Del"))});
  AddCommand(pEdit, ID_EDIT_COPY, QStringLiteral("&Copy"))
      ->setShortcuts({QKeySequence(QStringLiteral("Ctrl+C")), QKeySequence(QStringLiteral("Ctrl+Ins"))});
  AddCommand(pEdit, ID_EDIT_PASTE, QStringLiteral("&Paste"))
      ->setShortcuts({QKeySequence(QStringLiteral("Ctrl+V")), QKeySequence(QStringLiteral("Shift+Ins"))});

  QMenu* pControl = menu(QStringLiteral("&Control"));
  AddCommand(pControl, ID_CONTROL_RUN, QStringLiteral("&Run"))->setStatusTip(QStringLiteral("Run"));
  AddCommand(pControl, ID_CONTROL_PAUSE, QStringLiteral("&Pause"))->setStatusTip(QStringLiteral("Pause"));
  AddCommand(pControl, ID_CONTROL_STOP, QStringLiteral("&Stop"))->setStatusTip(QStringLiteral("Stop"));

  QMenu* pView = menu(QStringLiteral("&View"));
  // The check marks of these two are set by CreateToolBar and CreateStatusBar, once the bars
  // exist.
  AddCommand(pView, ID_VIEW_TOOLBAR, QStringLiteral("&Toolbar"))->setCheckable(true);
  AddCommand(pView, ID_VIEW_STATUS_BAR, QStringLiteral("&Status Bar"))->setCheckable(true);
  pView->addSeparator();
  // The active picture's scale (an image viewer's, a receiver's).
  AddCommand(pView, ID_VIEW_ZOOM_FIT, QStringLiteral("&Fit to Window"), QKeySequence(QStringLiteral("Ctrl+0")));
  AddCommand(pView, ID_VIEW_ZOOM_1, QStringLiteral("&Actual Size (1:1)"), QKeySequence(QStringLiteral("Ctrl+1")));
  AddCommand(pView, ID_VIEW_ZOOM_2, QStringLiteral("&Double Size (2:1)"), QKeySequence(QStringLiteral("Ctrl+2")));
  AddCommand(pView, ID_VIEW_ZOOM_IN, QStringLiteral("Zoom &In"))
      ->setShortcuts({QKeySequence(QStringLiteral("Ctrl++")), QKeySequence(QStringLiteral("Ctrl+="))});
  AddCommand(pView, ID_VIEW_ZOOM_OUT, QStringLiteral("Zoom &Out"), QKeySequence(QStringLiteral("Ctrl+-")));

  QMenu* pWindow = m_pWindowMenu = menu(QStringLiteral("&Window"));
  AddCommand(pWindow, ID_WINDOW_NEW, QStringLiteral("&New Window"));
  AddCommand(pWindow, ID_WINDOW_CASCADE, QStringLiteral("&Cascade"));
  AddCommand(pWindow, ID_WINDOW_TILE_HORZ, QStringLiteral("&Tile"));
  AddCommand(pWindow, ID_WINDOW_ARRANGE, QStringLiteral("&Arrange Icons"));
  m_pWindowSeparator = pWindow->addSeparator();
  // Built again each time the menu opens, so titles, hidden windows and the check mark are current
  // even if no child was activated since the last time.
  connect(pWindow, &QMenu::aboutToShow, this, &CMainFrame::UpdateWindowMenu);

  QMenu* pHelp = menu(QStringLiteral("&Help"));
  AddCommand(pHelp, ID_HELP_GUIDE, QStringLiteral("&User Guide"), QKeySequence(QKeySequence::HelpContents));
  AddCommand(pHelp, ID_HELP_KEYS, QStringLiteral("&Keyboard Shortcuts"));
  pHelp->addSeparator();
  AddCommand(pHelp, ID_APP_ABOUT, QStringLiteral("&About QUIB..."));

  // Status bar prompts of the framework's commands.
  const std::pair<int, const char*> prompts[] = {
      {ID_FILE_NEW, "Create a new document"},
      {ID_FILE_OPEN, "Open an existing document"},
      {ID_FILE_CLOSE, "Close the active document"},
      {ID_FILE_SAVE, "Save the active document"},
      {ID_FILE_SAVE_AS, "Save the active document with a new name"},
      {ID_FILE_PRINT, "Print the active document"},
      {ID_FILE_PRINT_PREVIEW, "Display full pages"},
      {ID_FILE_PRINT_SETUP, "Change the printer and printing options"},
      {ID_FILE_MRU_FILE1, "Open this document"},
      {ID_APP_EXIT, "Quit the application; prompts to save documents"},
      {ID_EDIT_UNDO, "Undo the last action"},
      {ID_EDIT_CUT, "Cut the selection and put it on the Clipboard"},
      {ID_EDIT_COPY, "Copy the selection and put it on the Clipboard"},
      {ID_EDIT_PASTE, "Insert Clipboard contents"},
      {ID_VIEW_TOOLBAR, "Show or hide the toolbar"},
      {ID_VIEW_STATUS_BAR, "Show or hide the status bar"},
      {ID_WINDOW_NEW, "Open another window for the active document"},
      {ID_WINDOW_CASCADE, "Arrange windows so they overlap"},
      {ID_WINDOW_TILE_HORZ, "Arrange windows as non-overlapping tiles"},
      {ID_WINDOW_ARRANGE, "Arrange icons at the bottom of the window"},
      {ID_APP_ABOUT, "Display program information, version number and copyright"},
      {ID_VIEW_ZOOM_FIT, "Scale the active picture to fill its window"},
      {ID_VIEW_ZOOM_1, "Show the active picture one screen pixel a pixel"},
      {ID_VIEW_ZOOM_2, "Show the active picture at twice its size"},
      {ID_VIEW_ZOOM_IN, "Show the active picture larger"},
      {ID_VIEW_ZOOM_OUT, "Show the active picture smaller"},
      {ID_HELP_GUIDE, "Open the user guide"},
      {ID_HELP_KEYS, "List the keys of the menu commands"},
  };
  // The prompt is looked up by number after all the menus are filled. Commands with no row here,
  // such as Run, Pause and Stop, got their prompt when they were added.
  for (const auto& pr : prompts)
    if (QAction* a = Command(pr.first)) a->setStatusTip(QString::fromLatin1(pr.second));

  // Undo, Cut, Copy, Paste, Print and Print Preview have no handler.
  for (int nID : std::initializer_list<int>{ID_EDIT_UNDO, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_FILE_PRINT,
                                            ID_FILE_PRINT_PREVIEW})
    Command(nID)->setEnabled(false);
  m_pRecentPlaceholder->setEnabled(false);

  CQuibApp* pApp = m_pApp;
  connect(Command(ID_FILE_NEW), &QAction::triggered, this, [pApp] { pApp->OnFileNew(); });
  connect(Command(ID_FILE_OPEN), &QAction::triggered, this, [pApp] { pApp->OnFileOpen(); });
  connect(Command(ID_FILE_CLOSE), &QAction::triggered, this, [pApp] { pApp->OnFileClose(); });
  connect(Command(ID_FILE_SAVE), &QAction::triggered, this, [pApp] { pApp->OnFileSave(); });
  connect(Command(ID_FILE_SAVE_AS), &QAction::triggered, this, [pApp] { pApp->OnFileSaveAs(); });
  connect(Command(ID_FILE_PRINT_SETUP), &QAction::triggered, this, [pApp] { pApp->OnPrintSetup(); });
  // Leaves through close() and so through closeEvent, which asks about unsaved documents; quitting
  // the application directly would pass that by.
  connect(Command(ID_APP_EXIT), &QAction::triggered, this, [this] { close(); });
  // The number is captured by value in each lambda, so one loop serves the three commands and
  // OnControlCommand tells them apart.
  for (int nID : std::initializer_list<int>{ID_CONTROL_RUN, ID_CONTROL_PAUSE, ID_CONTROL_STOP})
    connect(Command(nID), &QAction::triggered, this, [pApp, nID] { pApp->OnControlCommand(nID); });
  connect(Command(ID_VIEW_TOOLBAR), &QAction::triggered, this, [this](bool b) { m_pToolBar->setVisible(b); });
  connect(Command(ID_VIEW_STATUS_BAR), &QAction::triggered, this, [this](bool b) { statusBar()->setVisible(b); });
  connect(Command(ID_WINDOW_NEW), &QAction::triggered, this, [pApp] { pApp->OnWindowNew(); });
  connect(Command(ID_WINDOW_CASCADE), &QAction::triggered, this, &CMainFrame::CascadeChildren);
  connect(Command(ID_WINDOW_TILE_HORZ), &QAction::triggered, m_pArea, &QMdiArea::tileSubWindows);
  connect(Command(ID_WINDOW_ARRANGE), &QAction::triggered, this, [this] {
    // Minimised frames go in a row along the bottom of the area.
    const QSize area = m_pArea->viewport()->size();
    int x = 0;
    for (QMdiSubWindow* p : m_pArea->subWindowList(QMdiArea::CreationOrder)) {
      if (!p->isVisible() || !p->isMinimized()) continue;
      QSize sz = p->size();
      if (x > 0 && x + sz.width() > area.width()) x = 0;
      p->move(x, area.height() - sz.height());
      x += sz.width();
    }
  });
  connect(Command(ID_APP_ABOUT), &QAction::triggered, this, &CMainFrame::OnAppAbout);
  connect(Command(ID_HELP_GUIDE), &QAction::triggered, this, &CMainFrame::OnHelpGuide);
  connect(Command(ID_HELP_KEYS), &QAction::triggered, this, &CMainFrame::OnHelpKeys);
  // The zoom commands are not carried out here: OnFrameCommand gets the number, and UpdateCommands
  // enables each of them only while the active frame's client says it takes it.
  for (int nID : {ID_VIEW_ZOOM_FIT, ID_VIEW_ZOOM_1, ID_VIEW_ZOOM_2, ID_VIEW_ZOOM_IN, ID_VIEW_ZOOM_OUT})
    connect(Command(nID), &QAction::triggered, this, [pApp, nID] { pApp->OnFrameCommand(nID); });
}

// Tries the places in order and returns the first that exists, with the ".." steps and symbolic
// links resolved. The paths start from the program's own folder, not the current one, so it does
// not matter where it was started from. Empty when there is no guide.
QString CMainFrame::GuidePath() {
  // Installed beside the program's share folder, or in the source tree of a build.
  const QString strBin = QCoreApplication::applicationDirPath();
  for (const QString& s : {strBin + QStringLiteral("/../share/doc/quib/docs/guide.md"),
                           strBin + QStringLiteral("/../../docs/guide.md"), strBin + QStringLiteral("/../docs/guide.md")})
    if (QFileInfo::exists(s)) return QFileInfo(s).canonicalFilePath();
  return QString();
}

void CMainFrame::OnHelpGuide() {
  const QString strPath = GuidePath();
  // With an empty path the second test is not evaluated, so nothing is opened. The message then
  // tells the two failures apart: no guide found, or a guide at a known path that nothing could
  // show.
  if (strPath.isEmpty() || !QDesktopServices::openUrl(QUrl::fromLocalFile(strPath)))
    QuibHost().MessageBox(strPath.isEmpty() ? std::string("The user guide is not installed (it is docs/guide.md in the sources).")
                                            : "The user guide is " + strPath.toStdString() + "; no program to show it was found.",
                          MB_OK | MB_ICONINFORMATION);
}

// The list is read from the live menus, so it follows any change of key or text. It takes the
// entries directly in each top menu, not those in submenus, and shortcut() gives the first key
// alone: Undo is listed with Ctrl+Z and not with Alt+Backspace. A line reads like "Ctrl+N, tab,
// File > New", the ampersands being removed.
void CMainFrame::OnHelpKeys() {
  QStringList lines;
  for (QAction* m : menuBar()->actions()) {
    if (!m->menu()) continue;
    for (QAction* a : m->menu()->actions())
      if (!a->shortcut().isEmpty())
        lines << QStringLiteral("%1\t%2 > %3")
                     .arg(a->shortcut().toString(QKeySequence::NativeText), QString(m->text()).remove(QLatin1Char('&')),
                          QString(a->text()).remove(QLatin1Char('&')));
  }
  // These keys and gestures belong to no menu action, so they have to be written out and kept up
  // to date by hand.
  lines << QStringLiteral("Arrows, Page Up/Down, Home, End\tturn the focused knob; scroll a picture");
  lines << QStringLiteral("Wheel over a picture\tzoom");
  lines << QStringLiteral("Double-click a Process List entry\tshow its panel");
  QuibHost().MessageBox("Keyboard shortcuts\n\n" + lines.join(QLatin1Char('\n')).toStdString(), MB_OK | MB_ICONINFORMATION);
}

// Apart from Save and Print, the buttons are the menu's own actions, so enabling or renaming a
// command acts on both at once. Must run after CreateMenus, which makes those actions and disables
// the ones without a handler.
void CMainFrame::CreateToolBar() {
  m_pToolBar = new QToolBar(QStringLiteral("Toolbar"), this);
  m_pToolBar->setObjectName(QStringLiteral("ToolBar"));
  m_pToolBar->setMovable(false);
  m_pToolBar->setIconSize(QSize(16, 16));
  addToolBar(Qt::TopToolBarArea, m_pToolBar);
  struct CButton {
    int nID;
    const char* pszIcon;
    const char* pszTip;
  };
  const CButton buttons[] = {
      {ID_FILE_NEW, "document-new", "New: create a new document (Ctrl+N)"},
      {ID_FILE_OPEN, "document-open", "Open: open an existing document (Ctrl+O)"},
      {ID_FILE_SAVE, "document-save", "Save: save the active document, or the active viewer's picture (Ctrl+S)"},
      {0, nullptr, nullptr},
      {ID_EDIT_CUT, "edit-cut", "Cut: cut the selection and put it on the Clipboard"},
      {ID_EDIT_COPY, "edit-copy", "Copy: copy the selection and put it on the Clipboard"},
      {ID_EDIT_PASTE, "edit-paste", "Paste: insert the Clipboard contents"},
      {0, nullptr, nullptr},
      {ID_CONTROL_RUN, "media-playback-start", "Run: run the active document's process list"},
      {ID_CONTROL_PAUSE, "media-playback-pause", "Pause: pause the run; Run goes on from there"},
      {ID_CONTROL_STOP, "media-playback-stop", "Stop: stop the run"},
      {0, nullptr, nullptr},
      {ID_FILE_PRINT, "document-print", "Print: print the active document"},
      {ID_APP_ABOUT, "help-about", "About: show the program's version"},
  };
  for (const auto& b : buttons) {
    // A row without an icon name stands for a separator; its number is never looked up.
    if (!b.pszIcon) {
      m_pToolBar->addSeparator();
      continue;
    }
    QAction* pAction = Command(b.nID);
    if (b.nID == ID_FILE_SAVE || b.nID == ID_FILE_PRINT) {
      // A twin of the menu item, which menu 2 hides.
      QAction* pMenuAction = pAction;
      // An invisible action vanishes from the tool bar as well, so Save and Print need an action
      // of their own here. The twin gets no shortcut, as two actions with the same key would make
      // that key ambiguous.
      pAction = new QAction(pMenuAction->text(), this);
      pAction->setStatusTip(pMenuAction->statusTip());
      // Copied once, at creation. UpdateCommands later sets the Save twin by hand, while the Print
      // twin keeps the disabled state CreateMenus gave the menu item.
      pAction->setEnabled(pMenuAction->isEnabled());
      // The twin only passes the click on, so whatever is connected to the menu item remains the
      // single path.
      connect(pAction, &QAction::triggered, pMenuAction, &QAction::trigger);
      (b.nID == ID_FILE_SAVE ? m_pToolSave : m_pToolPrint) = pAction;
    }
    pAction->setIcon(ToolIcon(QString::fromLatin1(b.pszIcon)));
    // The pictures belong to the tool bar; the menus show text only.
    pAction->setIconVisibleInMenu(false);
    pAction->setToolTip(QString::fromLatin1(b.pszTip));
    m_pToolBar->addAction(pAction);
  }
  Command(ID_VIEW_TOOLBAR)->setChecked(true);
  // The bar can also be hidden from the main window's context menu, so the check mark follows the
  // bar itself and not just the menu command. setChecked does not emit triggered, so this does not
  // loop back into setVisible.
  connect(m_pToolBar, &QToolBar::visibilityChanged, this, [this](bool b) { Command(ID_VIEW_TOOLBAR)->setChecked(b); });
}

void CMainFrame::CreateStatusBar() {
  QStatusBar* pBar = statusBar();
  pBar->setObjectName(QStringLiteral("StatusBar"));
  auto indicator = [&](const char* psz) {
    auto* p = new QLabel(QString::fromLatin1(psz), pBar);
    p->setObjectName(QString::fromLatin1(psz));
    p->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    p->setAlignment(Qt::AlignCenter);
    // The width is reserved from the full text, with 12 pixels to spare, because UpdateIndicators
    // empties the label while its key is off; without it the indicators would shrink and shift.
    p->setMinimumWidth(p->fontMetrics().horizontalAdvance(QString::fromLatin1(psz)) + 12);
    pBar->addPermanentWidget(p);
    return p;
  };
  m_pCap = indicator("CAP");
  m_pNum = indicator("NUM");
  m_pScrl = indicator("SCRL");
  m_strIdleStatus = QStringLiteral("Ready");
  pBar->showMessage(m_strIdleStatus);
  // An empty text means that a prompt or note has been cleared, and the idle text takes its place.
  // Showing it emits the signal again, but with a text that is not empty, so it stops there;
  // m_strIdleStatus must therefore never be empty.
  connect(pBar, &QStatusBar::messageChanged, this, [this, pBar](const QString& s) {
    if (s.isEmpty()) pBar->showMessage(m_strIdleStatus);
  });
  Command(ID_VIEW_STATUS_BAR)->setChecked(true);
  UpdateIndicators();
#ifdef QUIB_HAVE_X11
  // The lock keys change outside the window too: look at them now and then.
  auto* pTimer = new QTimer(this);
  connect(pTimer, &QTimer::timeout, this, &CMainFrame::UpdateIndicators);
  // Four looks a second, which is enough for a lamp and also catches a key pressed while another
  // program has the focus.
  pTimer->start(250);
#endif
}

// Under X11 the server's state replaces whatever eventFilter worked out. On another platform, or
// when the query fails, the three flags keep their values and only the labels are refreshed.
void CMainFrame::UpdateIndicators() {
#ifdef QUIB_HAVE_X11
  // The interface is null when the program runs on a platform other than X11, even in a build that
  // has X11 support. XkbGetIndicatorState returns 0 on success, and only then is n used.
  if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>()) {
    unsigned n = 0;
    if (Display* d = x11->display(); d && XkbGetIndicatorState(d, XkbUseCoreKbd, &n) == 0) {
      m_bCaps = n & 1;
      m_bNum = n & 2;
      m_bScroll = n & 4;
    }
  }
#endif
  // An indicator shows its text only while its key is locked.
  m_pCap->setText(m_bCaps ? QStringLiteral("CAP") : QString());
  m_pNum->setText(m_bNum ? QStringLiteral("NUM") : QString());
  m_pScrl->setText(m_bScroll ? QStringLiteral("SCRL") : QString());
}

// Only watches: each event is passed on to the base class, so nothing is withheld from the object
// it was meant for.
bool CMainFrame::eventFilter(QObject* pObj, QEvent* pEvent) {
  if (pEvent->type() == QEvent::WindowStateChange) {
    // After a child is maximised or restored, once the MDI area has set its own title.
    auto* pSub = qobject_cast<QMdiSubWindow*>(pObj);
    // The cast gives null for objects that are not MDI frames, and the second test leaves out
    // frames of any other area.
    if (pSub && pSub->mdiArea() == m_pArea) QTimer::singleShot(0, this, &CMainFrame::UpdateTitle);
  }
  if (pEvent->type() == QEvent::KeyRelease) {
    auto* pKey = static_cast<QKeyEvent*>(pEvent);
    bool bChanged = true;
    // Each release of a lock key flips its flag, which is the only source for the indicators where
    // the X server cannot be asked. Flags start from their initial value, not from the keyboard's
    // real state, in that case.
    switch (pKey->key()) {
      case Qt::Key_CapsLock:
        m_bCaps = !m_bCaps;
        break;
      case Qt::Key_NumLock:
        m_bNum = !m_bNum;
        break;
      case Qt::Key_ScrollLock:
        m_bScroll = !m_bScroll;
        break;
      default:
        bChanged = false;
        break;
    }
    if (bChanged) UpdateIndicators();
  }
  return QMainWindow::eventFilter(pObj, pEvent);
}

// Works everything out afresh from the application's state instead of tracking changes, so it can
// be called at any time after construction and as often as needed.
void CMainFrame::UpdateCommands() {
  // A document counts once its frame is shown, not while its file loads.
  bool bDocs = false;
  // isHidden() is true only for a frame that is itself hidden; isVisible() would also be false
  // while the main window is not yet shown or is minimised, and the document menus would then
  // vanish. A document may have no frame yet, hence the null test.
  for (const auto& p : m_pApp->Documents())
    if (CControlFrame* pFrame = p->FirstFrame(); pFrame && !pFrame->isHidden()) bDocs = true;
  // Menu 3 while a document is open, menu 2 otherwise.
  for (const char* psz : {"&Edit", "&Control", "&Window"})
    if (QMenu* p = Menu(QString::fromLatin1(psz))) p->menuAction()->setVisible(bDocs);
  for (int nID :
       std::initializer_list<int>{ID_FILE_CLOSE, ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW})
    Command(nID)->setVisible(bDocs);
  // The tool bar keeps its Save and Print buttons when the menu has none.
  Command(ID_FILE_SAVE)->setEnabled(bDocs);
  // The twin is a separate action, so enabling the menu item does not reach it.
  m_pToolSave->setEnabled(bDocs);
  for (int nID : std::initializer_list<int>{ID_FILE_CLOSE, ID_FILE_SAVE_AS, ID_WINDOW_NEW})
    Command(nID)->setEnabled(bDocs);
  for (int nID : std::initializer_list<int>{ID_CONTROL_RUN, ID_CONTROL_PAUSE, ID_CONTROL_STOP})
    Command(nID)->setEnabled(m_pApp->IsControlCommandEnabled(nID));
  // The active frame may take commands itself, and says what they do there.
  CPanelClient* pClient = m_pApp->PanelClientOf(m_pApp->ActiveChild());
  // Asks the active client whether it takes the command and under what name. If it does and gives
  // a name, the menu shows that; if it refuses or gives an empty one, the menu shows strOwn.
  // Without an active client the answer is false. The result tells the caller whether to enable
  // the command.
  auto frameText = [&](int nID, const QString& strOwn) {
    std::string str;
    const bool bHas = pClient && pClient->HasFrameCommand(nID, str);
    if (QAction* a = Command(nID)) a->setText(bHas && !str.empty() ? QString::fromStdString(str) : strOwn);
    return bHas;
  };
  // Only the text matters for these two; whether they are enabled was settled above by bDocs.
  // Giving the standard text each time takes back a name that an earlier active frame had set.
  frameText(ID_FILE_SAVE, QStringLiteral("&Save"));
  frameText(ID_FILE_SAVE_AS, QStringLiteral("Save &As..."));
  for (int nID : {ID_VIEW_ZOOM_FIT, ID_VIEW_ZOOM_1, ID_VIEW_ZOOM_2, ID_VIEW_ZOOM_IN, ID_VIEW_ZOOM_OUT})
    Command(nID)->setEnabled(frameText(nID, Command(nID)->text()));
  UpdateRunStatus();
  const bool bChildren = !m_pArea->subWindowList().isEmpty();
  for (int nID : std::initializer_list<int>{ID_WINDOW_CASCADE, ID_WINDOW_TILE_HORZ, ID_WINDOW_ARRANGE})
    Command(nID)->setEnabled(bChildren);
  UpdateTitle();
}

// The cases are tried in order: a present run comes before the outcome of the last one, so an old
// failure is not shown while a new run is going. A refusal counts only if the last run did not
// start, a failure only if it did. The result is never empty, which the status bar's fallback
// relies on.
QString CMainFrame::RunStatusText() const {
  // What the document the Control commands go to is doing; "Ready" only when
  // nothing runs.
  CControlDlg* v = m_pApp->CommandView();
  if (!v) return QStringLiteral("Ready");
  const CRunState& rs = v->Panel().GetRunState();
  if (rs.IsRunning()) return rs.IsPaused() ? QStringLiteral("Paused") : QStringLiteral("Running");
  if (!rs.LastRunStarted() && !rs.GetRefusalLine().empty())
    return QStringLiteral("The run did not start: ") + QString::fromStdString(rs.GetRefusalLine());
  // Of several failure lines the last is shown; the test for empty must come first, as back() on
  // an empty list is undefined.
  if (rs.LastRunStarted() && rs.LastRunFailed() && !rs.GetFailureLines().empty())
    return QStringLiteral("The run ended: ") + QString::fromStdString(rs.GetFailureLines().back());
  return QStringLiteral("Ready");
}

// Shows a text at once and remembers which view was the command view at that moment, so that
// UpdateRunStatus can drop the note when another document takes over. It is shown without a
// timeout and stays until something replaces or clears it.
void CMainFrame::ShowModuleNote(const QString& strText) {
  m_strNote = strText;
  m_pNoteView = m_pApp->CommandView();
  statusBar()->showMessage(strText);
}

// Changes the idle text without wiping out what the user is reading, with one exception: a note
// still on show that belongs to another view is replaced at once. m_pNoteView is only compared
// here.
void CMainFrame::UpdateRunStatus() {
  QStatusBar* pBar = statusBar();
  // Another document's note does not speak for this one.
  if (!m_strNote.isEmpty() && pBar->currentMessage() == m_strNote && m_pNoteView != m_pApp->CommandView()) {
    m_strNote.clear();
    m_strIdleStatus = RunStatusText();
    pBar->showMessage(m_strIdleStatus);
    return;
  }
  const QString str = RunStatusText();
  if (str == m_strIdleStatus) return;
  // A note or a menu prompt on show stays; the run's state follows it.
  const bool bShowing = pBar->currentMessage() == m_strIdleStatus || pBar->currentMessage().isEmpty();
  // bShowing had to be worked out before this assignment, as it compares with the old idle text.
  // If something else is on show, only the stored text changes, and the messageChanged handler
  // brings it up once that message is cleared. Going from "Ready" to "Running" under a menu prompt
  // thus shows after the prompt has gone.
  m_strIdleStatus = str;
  if (bShowing) pBar->showMessage(m_strIdleStatus);
}

// Adds the active document's title to the program's name, unless the current child is maximised;
// adding it then as well would show the title twice.
void CMainFrame::UpdateTitle() {
  QString s = QString::fromLatin1(kAppTitle);
  // A maximised child's caption is added in brackets by the MDI area itself.
  QMdiSubWindow* pChild = m_pArea->currentSubWindow();
  const bool bMaximised = pChild && pChild->isMaximized();
  if (CQtDocument* pDoc = m_pApp->ActiveDocument(); pDoc && !bMaximised)
    s += QStringLiteral(" - ") + QString::fromStdString(pDoc->Doc().GetTitle());
  setWindowTitle(s);
}

// Takes out the old entries and builds the list anew, because each entry holds its index: after a
// file is opened, the index of another entry can mean a different file.
void CMainFrame::UpdateRecentFileMenu() {
  for (QAction* p : m_recentActions) {
    m_pFileMenu->removeAction(p);
    // Deleted later and not at once, because this can run while one of these actions is still
    // delivering its own triggered signal.
    p->deleteLater();
  }
  m_recentActions.clear();
  CRecentFileList& list = m_pApp->RecentFiles();
  m_pRecentPlaceholder->setVisible(list.GetCount() == 0);
  for (int i = 0; i < list.GetCount(); ++i) {
    auto* pAction = new QAction(list.GetMenuText(i), this);
    pAction->setData(ID_FILE_MRU_FILE1 + i);
    pAction->setStatusTip(QStringLiteral("Open this document"));
    CQuibApp* pApp = m_pApp;
    connect(pAction, &QAction::triggered, this, [pApp, i] { pApp->OnOpenRecentFile(i); });
    // Each entry goes directly before the separator, so those inserted first stay on top and the
    // list keeps its order.
    m_pFileMenu->insertAction(m_pRecentSeparator, pAction);
    m_recentActions.push_back(pAction);
  }
}

// Lists the children in the order they were made, so a window keeps its number when another is
// activated. Hidden frames are left out unless they are minimised.
void CMainFrame::UpdateWindowMenu() {
  for (QAction* p : m_windowActions) {
    m_pWindowMenu->removeAction(p);
    p->deleteLater();
  }
  m_windowActions.clear();
  QMdiSubWindow* pCurrent = m_pArea->currentSubWindow();
  int n = 0;
  for (QMdiSubWindow* p : m_pArea->subWindowList(QMdiArea::CreationOrder)) {
    if (!p->isVisible() && !p->isMinimized()) continue;
    // At most nine windows get an entry, so that each mnemonic is a single digit, 1 to 9. With
    // twelve windows the tenth makes n 10, "More Windows..." is added in its place and the loop
    // ends.
    if (++n > 9) {
      // The rest are picked from a list.
      auto* pMore = new QAction(QStringLiteral("&More Windows..."), this);
      connect(pMore, &QAction::triggered, this, &CMainFrame::OnMoreWindows);
      m_pWindowMenu->addAction(pMore);
      m_windowActions.push_back(pMore);
      break;
    }
    auto* pAction = new QAction(QStringLiteral("&%1 %2").arg(n).arg(p->windowTitle()), this);
    pAction->setCheckable(true);
    pAction->setChecked(p == pCurrent);
    // The menu entry can outlive its window, as the list is only renewed at certain moments; the
    // QPointer turns null when the window is deleted, and the click then does nothing.
    connect(pAction, &QAction::triggered, this, [this, w = QPointer<QMdiSubWindow>(p)] {
      if (!w) return;
      if (w->isMinimized()) w->showNormal();
      m_pArea->setActiveSubWindow(w);
    });
    m_pWindowMenu->addAction(pAction);
    m_windowActions.push_back(pAction);
  }
  m_pWindowSeparator->setVisible(n > 0);
}

void CMainFrame::CascadeChildren() {
  // Each frame keeps its size (the area's own cascade would shrink the
  // displays to their least size); each steps one caption down and right,
  // in stacking order, so the active one ends in front.
  QMdiSubWindow* pActive = m_pArea->currentSubWindow();
  const QSize area = m_pArea->viewport()->size();
  int n = 0;
  // Stacking order runs from the back to the front. Since each frame is raised as it is placed,
  // the frames keep their relative depth, and every later one lies over the one before it with
  // that one's caption still showing.
  for (QMdiSubWindow* p : m_pArea->subWindowList(QMdiArea::StackingOrder)) {
    if (!p->isVisible() || p->isMinimized()) continue;
    // Restored before it is measured, so that its normal size is used and not that of the whole
    // area.
    if (p->isMaximized()) p->showNormal();
    const int nStep = p->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, p) + 2;
    int nAt = n * nStep;
    // A frame that would pass the right or bottom edge starts a new cascade at the corner. With a
    // step of 26 and frames 500 high in an area 600 high, the tops are 0, 26, 52 and 78; the next
    // would end at 604, so it goes to 0. The n > 0 test lets a frame larger than the area stand at
    // the corner.
    if (n > 0 && (nAt + p->height() > area.height() || nAt + p->width() > area.width())) {
      n = 0;
      nAt = 0;
    }
    p->move(nAt, nAt);
    p->raise();
    ++n;
  }
  // Raising the frames changes only their stacking, so the frame that was active before is made
  // active again explicitly.
  if (pActive) m_pArea->setActiveSubWindow(pActive);
}

void CMainFrame::OnMoreWindows() {
  QDialog dlg(this);
  dlg.setObjectName(QStringLiteral("SelectWindowDlg"));
  dlg.setWindowTitle(QStringLiteral("Select Window"));
  auto* pList = new QListWidget(&dlg);
  pList->setObjectName(QStringLiteral("WindowList"));
  // Entry i belongs to row i of the list, so the two must be filled together and with the same
  // test. The pointers are guarded because a window can be closed while the dialog is running its
  // own event loop.
  std::vector<QPointer<QMdiSubWindow>> windows;
  for (QMdiSubWindow* p : m_pArea->subWindowList(QMdiArea::CreationOrder)) {
    if (!p->isVisible() && !p->isMinimized()) continue;
    pList->addItem(p->windowTitle());
    if (p == m_pArea->currentSubWindow()) pList->setCurrentRow(pList->count() - 1);
    windows.push_back(p);
  }
  auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
  connect(pButtons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
  connect(pButtons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
  connect(pList, &QListWidget::itemDoubleClicked, &dlg, &QDialog::accept);
  auto* pLayout = new QVBoxLayout(&dlg);
  pLayout->addWidget(new QLabel(QStringLiteral("&Select Window:"), &dlg));
  pLayout->addWidget(pList);
  pLayout->addWidget(pButtons);
  if (dlg.exec() != QDialog::Accepted) return;
  const int i = pList->currentRow();
  // currentRow() is -1 when nothing is selected, and the window may have gone in the meantime;
  // both end without a change.
  if (i < 0 || i >= static_cast<int>(windows.size()) || !windows[i]) return;
  if (windows[i]->isMinimized()) windows[i]->showNormal();
  m_pArea->setActiveSubWindow(windows[i]);
}

// The box is laid out from a template in dialog units, which are turned into pixels by the font,
// so that the text and its controls keep their proportions whatever size the font comes out at.
void CMainFrame::OnAppAbout() {
  // Dialog 100, "About QUIB", 215 x 94 dialog units.
  static const CDialogTemplate kAbout = {
      100,
      "About QUIB",
      0,
      0,
      215,
      94,
      "MS Sans Serif",
      8,
      {{-1, EControlKind::Icon, "", 11, 17, 20, 20},
       {-1, EControlKind::LText, "Venquist Version 1.0", 40, 10, 119, 8},
       {IDOK, EControlKind::DefPushButton, "OK", 176, 6, 32, 14}},
  };
  QDialog dlg(this);
  dlg.setObjectName(QStringLiteral("AboutDlg"));
  dlg.setWindowTitle(QString::fromStdString(kAbout.strCaption));
  // The font is needed before the base units, which are derived from it, and those before any
  // control is placed.
  QFont font = DialogFont(kAbout);
  dlg.setFont(font);
  // Fixed colours, so the box looks the same under a dark or coloured desktop theme. The text
  // colours are set along with the backgrounds; a light theme text on this grey would be hard to
  // read.
  QPalette pal = dlg.palette();
  pal.setColor(QPalette::Window, QColor(192, 192, 192));
  pal.setColor(QPalette::WindowText, Qt::black);
  pal.setColor(QPalette::Button, QColor(192, 192, 192));
  pal.setColor(QPalette::ButtonText, Qt::black);
  dlg.setPalette(pal);
  const CDialogBaseUnits bu = DialogBaseUnitsFor(font, kAbout);
  for (const CDialogControl& c : kAbout.controls) {
    CRect rc = DialogRectToPixels(c, bu);
    QRect geom(rc.left, rc.top, rc.Width(), rc.Height());
    if (c.eKind == EControlKind::Icon) {
      auto* p = new QLabel(&dlg);
      p->setPixmap(ModuleIcon(2).pixmap(32, 32));
      // The position comes from the template but the size does not: the label is kept at 32 x 32,
      // the size of the picture, so that it is neither cut off nor given a margin.
      p->setGeometry(geom.x(), geom.y(), 32, 32);
    } else if (c.eKind == EControlKind::LText) {
      auto* p = new QLabel(QString::fromStdString(c.strText), &dlg);
      p->setGeometry(geom);
    } else {
      // The only remaining kind in this template is the push button. A control of a new kind added
      // to the template would end up here as a second default button.
      auto* p = new QPushButton(QString::fromStdString(c.strText), &dlg);
      p->setObjectName(QStringLiteral("OK"));
      p->setGeometry(geom);
      p->setDefault(true);
      connect(p, &QPushButton::clicked, &dlg, &QDialog::accept);
    }
  }
  CSize sz = DialogClientSize(kAbout, bu);
  // The size is that of the client area, which is what setFixedSize sets; the window manager's
  // caption comes on top of it.
  dlg.setFixedSize(sz.cx, sz.cy);
  dlg.exec();
}

// Asking and closing are two passes. Nothing is closed until every document has been dealt with,
// so a Cancel at the last one still leaves the earlier ones open.
void CMainFrame::closeEvent(QCloseEvent* pEvent) {
  // Every document asks to be saved; one Cancel keeps the program running.
  if (!m_pApp->SaveAllModified()) {
    pEvent->ignore();
    return;
  }
  m_pApp->CloseAllDocuments();
  pEvent->accept();
}

// Qt delivers a drop only if the drag was accepted on entry, so this test decides what dropEvent
// can receive. It looks for any URLs at all; whether they are local files is settled at the drop.
void CMainFrame::dragEnterEvent(QDragEnterEvent* pEvent) {
  if (pEvent->mimeData()->hasUrls()) pEvent->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* pEvent) {
  // The list is taken as a copy and the drop acknowledged before any file is opened, since opening
  // can take a while and the program the files came from is waiting for the answer.
  const QList<QUrl> urls = pEvent->mimeData()->urls();
  pEvent->acceptProposedAction();
  activateWindow();
  // The files are opened one after another in the order dropped. A URL that is not a local file is
  // passed over without stopping the rest.
  for (const QUrl& url : urls)
    if (url.isLocalFile()) m_pApp->OpenDocumentFile(url.toLocalFile());
}
