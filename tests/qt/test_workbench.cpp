// The workbench on the offscreen platform: start-up, menus, tool bar, the
// control panel view, documents, recent files and the idle-driven run.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <deque>
#include <optional>

#include "WorkbenchTestUtil.h"
#include "app/ControlPanel.h"
#include "app/QuibDoc.h"
#include "engine/ActionEnd.h"
#include "framework/PanelClient.h"
#include "qt/CommandLine.h"
#include "qt/ControlDlg.h"
#include "qt/DialogWidgets.h"
#include "qt/DocumentQt.h"
#include "qt/MainFrame.h"
#include "qt/QuibApp.h"
#include "qt/RecentFiles.h"
#include "app/StationTemplates.h"
#include "modules/audio/ActionWaveFile.h"
#include "modules/imaging/ActionFAXReceiver.h"
#include "modules/imaging/ActionSSTVReceiver.h"
#include "pictures/PictureFiles.h"
#include "qt/PanelWindowQtImpl.h"
#include "qt/SurfaceWidget.h"
#include <QElapsedTimer>

namespace {

// Each row pairs an argument list with the action and file name that ParseCommandLine must give. A
// lone e after a dash or slash, in either case, and "-Embedding" start nothing, yet "/etc/x.quib"
// also begins with "/e" and must stay a path. Words left over are joined with one space, so "My"
// and "Chain.quib" give "My Chain.quib"; "--run" without a file falls back to the help.
TEST(CommandLine, Cases) {
  struct Row {
    QStringList args;
    CCommandLine::EAction e;
    QString file;
  } rows[] = {
      {{}, CCommandLine::FileNew, {}},
      {{QStringLiteral("-e")}, CCommandLine::Nothing, {}},
      {{QStringLiteral("/e")}, CCommandLine::Nothing, {}},
      {{QStringLiteral("-E")}, CCommandLine::Nothing, {}},
      {{QStringLiteral("/E")}, CCommandLine::Nothing, {}},
      {{QStringLiteral("-Embedding")}, CCommandLine::Nothing, {}},
      {{QStringLiteral("/etc/x.quib")}, CCommandLine::FileOpen, QStringLiteral("/etc/x.quib")},
      {{QStringLiteral("My"), QStringLiteral("Chain.quib")}, CCommandLine::FileOpen, QStringLiteral("My Chain.quib")},
      {{QStringLiteral("a.quib")}, CCommandLine::FileOpen, QStringLiteral("a.quib")},
      {{QStringLiteral("--help")}, CCommandLine::Help, {}},
      {{QStringLiteral("--version")}, CCommandLine::Version, {}},
      {{QStringLiteral("--run"), QStringLiteral("/home/a/My"), QStringLiteral("Station.quib")}, CCommandLine::RunFile,
       QStringLiteral("/home/a/My Station.quib")},
      {{QStringLiteral("--run")}, CCommandLine::Help, {}},
  };
  for (const Row& r : rows) {
    CCommandLine cl = ParseCommandLine(r.args);
    // The rows share these two checks, so the joined arguments are printed to tell which one
    // failed. EXPECT instead of ASSERT lets the rows after a failing one run too.
    EXPECT_EQ(cl.eAction, r.e) << r.args.join(' ').toStdString();
    EXPECT_EQ(cl.strFileName, r.file) << r.args.join(' ').toStdString();
  }
}

// The input is the Windows form: label and pattern in turn, divided by "|" and closed by "||". Qt
// wants the pattern in brackets after the label and ";;" between filters. A label that already
// shows its pattern is kept, while "Wave Files" gets " (*.wav)" added.
TEST(FileFilter, Conversion) {
  EXPECT_EQ(ConvertFileFilter("QUIB Files (*.quib)|*.quib||"), QStringLiteral("QUIB Files (*.quib)"));
  EXPECT_EQ(ConvertFileFilter("Wave Files|*.wav|All Files (*.*)|*.*||"),
            QStringLiteral("Wave Files (*.wav);;All Files (*.*)"));
  // Qt separates the patterns inside the brackets by spaces, so the semicolons have to go:
  // "(*.bmp;*.dib)" becomes "(*.bmp *.dib)".
  EXPECT_EQ(ConvertFileFilter("Bitmaps (*.bmp;*.dib)|*.bmp;*.dib||"), QStringLiteral("Bitmaps (*.bmp *.dib)"));
  // QString compares a null and an empty string as equal, so this accepts either for an empty
  // filter.
  EXPECT_EQ(ConvertFileFilter(""), QString());
}

TEST_F(Workbench, RunOnTheCommandLineOpensTheDocumentAndStartsItsRun) {
  // make_unique builds the new object before the assignment destroys the old one. Without this
  // reset two CQuibApp objects would exist together for a moment.
  app.reset();
  const QString strExamples = QStringLiteral(QUIB_BINARY_DIR "/examples/");
  for (const char* psz : {"look-at-a-signal.quib", "tones.wav"})
    ASSERT_TRUE(QFile::copy(strExamples + QString::fromLatin1(psz), Path(psz)));
  app = std::make_unique<CQuibApp>();
  ASSERT_TRUE(app->InitInstance(ParseCommandLine({QStringLiteral("--run"), Path("look-at-a-signal.quib")})));
  ASSERT_EQ(app->Documents().size(), 1u);
  CControlPanel& panel = app->Documents()[0]->FirstFrame()->View()->Panel();
  EXPECT_FALSE(panel.GetRunState().IsRunning()) << "the run starts once the windows are up";
  QElapsedTimer t;
  t.start();
  while (!panel.GetRunState().IsRunning() && t.elapsed() < 5000) QTest::qWait(5);
  // The loop above ends on a started run and equally after 5 seconds, so it is this check that
  // tells the two apart.
  EXPECT_TRUE(panel.GetRunState().IsRunning());
  // The status bar says what the run does, not "Ready".
  EXPECT_EQ(Frame()->statusBar()->currentMessage(), QStringLiteral("Running"));
  // The text is expected right after Pause returns, with no event loop in between. Stop below is
  // different: the run may need some turns of the event loop before it is over, so that state is
  // polled.
  panel.Pause();
  EXPECT_EQ(Frame()->statusBar()->currentMessage(), QStringLiteral("Paused"));
  panel.Stop();
  // The timer still holds the time spent waiting for the start, so it begins again to give the
  // stop its own 5 seconds.
  t.restart();
  while (panel.GetRunState().IsRunning() && t.elapsed() < 5000) QTest::qWait(5);
  EXPECT_EQ(Frame()->statusBar()->currentMessage(), QStringLiteral("Ready"));
  EXPECT_TRUE(modal.m_seen.empty());
  // A document that cannot be opened starts nothing and says why.
  app.reset();
  app = std::make_unique<CQuibApp>();
  // A file that is missing is no reason to fail the start-up: InitInstance still returns true,
  // leaving an application without documents and one message box.
  ASSERT_TRUE(app->InitInstance(ParseCommandLine({QStringLiteral("--run"), Path("gone.quib")})));
  EXPECT_TRUE(app->Documents().empty());
  ASSERT_EQ(modal.m_seen.size(), 1u);
}

TEST_F(Workbench, StationTemplatesAreReadyToRun) {
  for (EStationTemplate e : {EStationTemplate::SSTV, EStationTemplate::FAX}) {
    const bool bSSTV = e == EStationTemplate::SSTV;
    QMenu* pMenu = Frame()->Menu(QStringLiteral("New from &Template"));
    ASSERT_TRUE(pMenu);
    // Stays null when no entry of the menu carries the template's name, and the ASSERT below then
    // ends the test before the pointer is used.
    QAction* pItem = nullptr;
    for (QAction* a : pMenu->actions())
      if (a->text() == QString::fromLatin1(StationTemplateName(e))) pItem = a;
    ASSERT_TRUE(pItem) << StationTemplateName(e);
    pItem->trigger();
    CQtDocument* pDoc = app->ActiveDocument();
    ASSERT_TRUE(pDoc);
    const QStringList texts = Texts(View()->ProcessList());
    ASSERT_EQ(texts.size(), 4);
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("1. Wave In"))) << texts[0].toStdString();
    // The waterfall before the receiver: it shows the sound, which the
    // receiver turns into picture lines (after it, it showed nothing).
    EXPECT_EQ(texts.mid(1), (QStringList{QStringLiteral("2. Waterfall"),
                                         bSSTV ? QStringLiteral("3. SSTV Receiver") : QStringLiteral("3. FAX Receiver"),
                                         QStringLiteral("4. Stop")}));
    EXPECT_TRUE(View()->Button(IDC_RUN)->isEnabled());
    // Every module's panel is open, none covering another.
    std::vector<QRect> rects;
    for (CAction* a : pDoc->Doc().m_list) {
      // A step without a panel window has no rectangle to compare. The chain has four steps and
      // the count below asks for three rectangles, so exactly one step is passed over here.
      if (!a->GetPanelWindow()) continue;
      auto* w = dynamic_cast<CQtPanelWindow*>(a->GetPanelWindow());
      ASSERT_TRUE(w && w->SubWindow()->isVisible()) << a->GetName();
      rects.push_back(w->SubWindow()->geometry());
    }
    ASSERT_EQ(rects.size(), 3u);
    // Starting j at i + 1 compares each pair once and no rectangle with itself: for three panels
    // that is 0-1, 0-2 and 1-2.
    for (size_t i = 0; i < rects.size(); ++i)
      for (size_t j = i + 1; j < rects.size(); ++j) EXPECT_FALSE(rects[i].intersects(rects[j])) << i << " " << j;
    // The receiver saves every picture in ~/Pictures/Quib (stored so, for whoever opens it).
    CAction* pRx = pDoc->Doc().m_list.GetAt(2);
    // Index 2 is the third step, the receiver in both templates. The two receiver classes are
    // reached through separate casts, so the type found picks the branch, and a module that is
    // neither fails the ASSERT in the other one.
    if (auto* p = dynamic_cast<CActionSSTVReceiver*>(pRx)) {
      EXPECT_EQ(p->m_bAutoSave, 1);
      EXPECT_EQ(p->m_strSaveFolder, kPicturesFolder);
    } else {
      auto* f = dynamic_cast<CActionFAXReceiver*>(pRx);
      ASSERT_TRUE(f);
      EXPECT_EQ(f->m_bAutoSave, 1);
      EXPECT_EQ(f->m_strSaveFolder, kPicturesFolder);
    }
  }
}

TEST_F(Workbench, StartUpCommandLines) {
  // A fresh application per command line.
  app.reset();
  struct Row {
    CCommandLine cl;
    size_t nDocs;
  };
  CCommandLine missing{CCommandLine::FileOpen, Path("nothing here.quib")};
  // The command lines are built directly here, without ParseCommandLine, so this covers
  // InitInstance alone. A new file gives one document; both the empty start and the missing file
  // give none.
  for (const Row& r : {Row{{CCommandLine::FileNew, {}}, 1}, Row{{CCommandLine::Nothing, {}}, 0}, Row{missing, 0}}) {
    app = std::make_unique<CQuibApp>();
    // Boxes from an earlier row would otherwise be counted in the size check for the missing file,
    // which expects exactly one.
    modal.m_seen.clear();
    ASSERT_TRUE(app->InitInstance(r.cl));
    EXPECT_EQ(app->Documents().size(), r.nDocs) << r.cl.strFileName.toStdString();
    EXPECT_TRUE(app->MainFrame()->isVisible());
    if (r.cl.eAction == CCommandLine::FileNew) {
      ASSERT_NE(View(), nullptr);
      EXPECT_EQ(Texts(View()->ProcessList()), QStringList{QStringLiteral("1. Stop")});
    }
    if (r.cl.eAction == CCommandLine::FileOpen) {
      ASSERT_EQ(modal.m_seen.size(), 1u);
      EXPECT_EQ(modal.m_seen[0].strText, Path("nothing here.quib") + QStringLiteral(" was not found."));
      EXPECT_EQ(modal.m_seen[0].strTitle, QStringLiteral("QUIB - Venquist"));
      EXPECT_TRUE(SubWindowTitles().isEmpty()) << "no document window is left behind";
    }
    // A new document already counts as modified, so the flag is cleared before the application is
    // destroyed with the document still open.
    for (const auto& d : app->Documents()) d->Doc().SetModifiedFlag(false);
    app.reset();
  }
  // The last pass leaves app empty. This puts back an application with a main window, the state in
  // which the other tests begin.
  app = std::make_unique<CQuibApp>();
  ASSERT_TRUE(app->CreateMainWindow());
}

TEST_F(Workbench, MenusWithoutAndWithADocument) {
  // Each string is one menu: its title, a colon, then the items divided by " | ", with "-" for a
  // separator, the shortcut after a tab and "(grey)" for a disabled item. Without a document there
  // are just File, View and Help; the second list adds Edit, Control and Window and the File items
  // that need a document.
  const QStringList menu2 = {
      "&File: &New\tCtrl+N | New from &Template | &Open...\tCtrl+O | - | P&rint Setup... | - | Recent File (grey) | - | E&xit",
      "&View: &Toolbar | &Status Bar | - | &Fit to Window\tCtrl+0 (grey) | &Actual Size (1:1)\tCtrl+1 (grey) | "
      "&Double Size (2:1)\tCtrl+2 (grey) | Zoom &In\tCtrl++ (grey) | Zoom &Out\tCtrl+- (grey)",
      "&Help: &User Guide\tF1 | &Keyboard Shortcuts | - | &About QUIB...",
  };
  EXPECT_EQ(MenuLayout(), menu2);
  EXPECT_EQ(Frame()->windowTitle(), QStringLiteral("QUIB - Venquist"));

  CQtDocument* pDoc = app->OnFileNew();
  const QStringList menu3 = {
      "&File: &New\tCtrl+N | New from &Template | &Open...\tCtrl+O | &Close | &Save\tCtrl+S | Save &As... | - | &Print...\tCtrl+P (grey) | "
      "Print Pre&view (grey) | P&rint Setup... | - | Recent File (grey) | - | E&xit",
      "&Edit: &Undo\tCtrl+Z (grey) | - | Cu&t\tCtrl+X (grey) | &Copy\tCtrl+C (grey) | &Paste\tCtrl+V (grey)",
      "&Control: &Run | &Pause (grey) | &Stop (grey)",
      "&View: &Toolbar | &Status Bar | - | &Fit to Window\tCtrl+0 (grey) | &Actual Size (1:1)\tCtrl+1 (grey) | "
      "&Double Size (2:1)\tCtrl+2 (grey) | Zoom &In\tCtrl++ (grey) | Zoom &Out\tCtrl+- (grey)",
      "&Window: &New Window | &Cascade | &Tile | &Arrange Icons | - | &1 " +
          QString::fromStdString(pDoc->Doc().GetTitle()),
      "&Help: &User Guide\tF1 | &Keyboard Shortcuts | - | &About QUIB...",
  };
  // The Window menu lists the open documents, so it is brought up to date by hand before the
  // layout is read; the expected text includes "&1" and the new document's title.
  Frame()->UpdateWindowMenu();
  EXPECT_EQ(MenuLayout(), menu3);
  EXPECT_EQ(Frame()->windowTitle(),
            QStringLiteral("QUIB - Venquist - ") + QString::fromStdString(pDoc->Doc().GetTitle()));
  // The accelerators of table 2 beyond the menu texts.
  EXPECT_TRUE(Frame()->Command(ID_EDIT_CUT)->shortcuts().contains(QKeySequence(QStringLiteral("Shift+Del"))));
  // The check is contains, not equality, because this is a second key: the menu text above shows
  // Ctrl+V for the same command.
  EXPECT_TRUE(Frame()->Command(ID_EDIT_PASTE)->shortcuts().contains(QKeySequence(QStringLiteral("Shift+Ins"))));
  EXPECT_TRUE(Frame()->Command(ID_EDIT_UNDO)->shortcuts().contains(QKeySequence(QStringLiteral("Alt+Backspace"))));
}

TEST_F(Workbench, ToolBarAndStatusBar) {
  QStringList tools;
  // Each tip names the button, then says what it does.
  for (QAction* a : Frame()->ToolBar()->actions())
    tools << (a->isSeparator() ? QStringLiteral("-") : a->toolTip().section(QLatin1Char(':'), 0, 0));
  EXPECT_EQ(tools, (QStringList{"New", "Open", "Save", "-", "Cut", "Copy", "Paste", "-", "Run", "Pause", "Stop", "-",
                                "Print", "About"}));
  for (QAction* a : Frame()->ToolBar()->actions()) {
    if (a->isSeparator()) continue;
    EXPECT_FALSE(a->icon().isNull()) << a->toolTip().toStdString();
  }
  EXPECT_FALSE(Frame()->ToolSave()->isEnabled()) << "nothing to save without a document";
  // The key-state panes, after the message pane, show their text while the key is locked.
  Frame()->SetKeyStates(true, false, true);
  // The labels are found by object name, which equals the text they show when locked. The states
  // above are given in the order CAP, NUM, SCRL, so true, false, true must leave the middle label
  // in place but empty.
  QStringList panes;
  for (const char* psz : {"CAP", "NUM", "SCRL"}) {
    auto* p = Frame()->statusBar()->findChild<QLabel*>(QString::fromLatin1(psz));
    ASSERT_NE(p, nullptr) << psz;
    panes << p->text();
  }
  EXPECT_EQ(panes, (QStringList{"CAP", "", "SCRL"}));
  EXPECT_EQ(Frame()->statusBar()->currentMessage(), QStringLiteral("Ready"));
  // The View switches.
  Frame()->Command(ID_VIEW_TOOLBAR)->trigger();
  EXPECT_FALSE(Frame()->ToolBar()->isVisible());
  EXPECT_FALSE(Frame()->Command(ID_VIEW_TOOLBAR)->isChecked());
  Frame()->Command(ID_VIEW_STATUS_BAR)->trigger();
  EXPECT_FALSE(Frame()->statusBar()->isVisible());
  // Both commands are toggles, so triggering each a second time has to bring back what the first
  // trigger hid.
  Frame()->Command(ID_VIEW_TOOLBAR)->trigger();
  Frame()->Command(ID_VIEW_STATUS_BAR)->trigger();
  EXPECT_TRUE(Frame()->ToolBar()->isVisible());
  EXPECT_TRUE(Frame()->statusBar()->isVisible());
}

TEST_F(Workbench, AboutBoxAndPrintSetup) {
  Frame()->Command(ID_APP_ABOUT)->trigger();
  ASSERT_EQ(modal.m_dialogs.size(), 1u);
  EXPECT_EQ(modal.m_dialogs[0], QStringLiteral("About QUIB | Venquist Version 1.0"));
  // Print Setup is the desktop's page set-up (or a message without printing).
  Frame()->Command(ID_FILE_PRINT_SETUP)->trigger();
  // The page set-up is recorded as a dialog and the fallback as a message box, so the two lists
  // are added up: one entry is the About box, the other comes from whichever way Print Setup took.
  EXPECT_EQ(modal.m_dialogs.size() + modal.m_seen.size(), 2u);
}

TEST_F(Workbench, EnterPressesRun) {
  NewIdleDocument();
  // The key goes to the list and not to the Run button, so the run can start only if Enter is
  // passed on to the form's default action.
  View()->ProcessList()->setFocus();
  QTest::keyClick(View()->ProcessList(), Qt::Key_Return);
  EXPECT_TRUE(View()->Panel().GetRunState().IsRunning());
  View()->Button(IDC_STOP)->click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !View()->Panel().GetRunState().IsRunning(); }, 5000));
}

TEST_F(Workbench, NewDocumentsAreNumberedAndShowTheEnd) {
  CQtDocument* a = app->OnFileNew();
  CQtDocument* b = app->OnFileNew();
  QString ta = QString::fromStdString(a->Doc().GetTitle());
  QString tb = QString::fromStdString(b->Doc().GetTitle());
  ASSERT_TRUE(ta.startsWith(QStringLiteral("Quib")));
  // "Quib" is four characters, so mid(4) leaves the number. The second title is checked against
  // the first, not against a fixed number: after "Quib7" must come "Quib8", whatever number the
  // first one got.
  EXPECT_EQ(tb, QStringLiteral("Quib%1").arg(ta.mid(4).toInt() + 1));
  EXPECT_EQ(SubWindowTitles(), (QStringList{ta, tb}));
  EXPECT_EQ(app->ActiveDocument(), b);
  EXPECT_EQ(app->m_pControlView, &View()->Panel());
  EXPECT_EQ(Texts(View()->ProcessList()), QStringList{QStringLiteral("1. Stop")});
  EXPECT_FALSE(View()->Button(IDC_DELETE)->isEnabled());
  EXPECT_TRUE(View()->Button(IDC_INSERT)->isEnabled());
  // Modified does not by itself mean that closing asks: an untouched new document carries this
  // flag and still closes without a question, as ClosingANewDocumentAsksOnlyOnceItChanged checks.
  EXPECT_TRUE(b->Doc().IsModified());
  // The form is dialog 101 in pixels and the frame fits it.
  EXPECT_EQ(View()->size(), View()->FormSize());
  EXPECT_EQ(b->FirstFrame()->widget()->size(), View()->FormSize());
}

TEST_F(Workbench, InsertDeleteAndPanelCaptions) {
  app->OnFileNew();
  CControlDlg* v = View();
  Insert(v, QStringLiteral("FIR Filter"));
  EXPECT_EQ(Texts(v->ProcessList()), (QStringList{"1. FIR Filter", "2. Stop"}));
  EXPECT_EQ(v->ProcessList()->currentIndex().row(), 0);
  EXPECT_TRUE(SubWindowTitles().contains(QStringLiteral("Step 1 : FIR Filter")));
  // Three more: AM before the End, FM before it, FIR before the End.
  SelectProcess(v, 1);
  // A module goes in before the selected row, counted from 0. Row 1 is Stop here, so the AM
  // Detector lands between the filter and Stop; Stop is then row 2, and the FM Detector goes in
  // before that.
  Insert(v, QStringLiteral("AM Detector"));
  SelectProcess(v, 2);
  Insert(v, QStringLiteral("FM Detector"));
  EXPECT_EQ(Texts(v->ProcessList()), (QStringList{"1. FIR Filter", "2. AM Detector", "3. FM Detector", "4. Stop"}));
  EXPECT_TRUE(SubWindowTitles().contains(QStringLiteral("Step 3 : FM Detector")));
  SelectProcess(v, 1);
  ASSERT_TRUE(v->Button(IDC_DELETE)->isEnabled());
  v->Button(IDC_DELETE)->click();
  EXPECT_EQ(Texts(v->ProcessList()), (QStringList{"1. FIR Filter", "2. FM Detector", "3. Stop"}));
  // The selection stays at the same row number, which now holds the module that followed the
  // deleted one. The open panels are renumbered as well: "Step 3 : FM Detector" has become "Step 2
  // : FM Detector".
  EXPECT_EQ(v->ProcessList()->currentIndex().row(), 1);
  EXPECT_TRUE(SubWindowTitles().contains(QStringLiteral("Step 2 : FM Detector")));
  EXPECT_FALSE(SubWindowTitles().contains(QStringLiteral("Step 2 : AM Detector")));
  SelectProcess(v, 2);
  EXPECT_FALSE(v->Button(IDC_DELETE)->isEnabled()) << "the End cannot be deleted";
}

TEST_F(Workbench, DescriptionShowsAnInformationBox) {
  app->OnFileNew();
  CControlDlg* v = View();
  // The same index is used for the list row and for GetAvailableAt below, so the list must show
  // the modules in the panel's order. A name that is not there gives -1, which the ASSERT catches
  // before it serves as a row.
  int n = static_cast<int>(Texts(v->AvailableList()).indexOf(QStringLiteral("FIR Filter")));
  ASSERT_GE(n, 0);
  v->AvailableList()->setCurrentIndex(v->AvailableList()->model()->index(n, 0));
  v->Button(IDC_DESCRIPTION)->click();
  ASSERT_EQ(modal.m_seen.size(), 1u);
  EXPECT_EQ(modal.m_seen[0].strText.toStdString(), std::string(v->Panel().GetAvailableAt(n)->GetDescription()));
  EXPECT_EQ(modal.m_seen[0].eIcon, QMessageBox::Information);
  EXPECT_EQ(modal.m_seen[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  EXPECT_EQ(modal.m_seen[0].strTitle, QStringLiteral("QUIB - Venquist"));
}

TEST_F(Workbench, RunPauseStopFromMenuAndButtons) {
  NewIdleDocument();
  CControlDlg* v = View();
  SelectProcess(v, 1);  // the End
  QAction* run = Frame()->Command(ID_CONTROL_RUN);
  QAction* pause = Frame()->Command(ID_CONTROL_PAUSE);
  QAction* stop = Frame()->Command(ID_CONTROL_STOP);
  // Packs eight enabled states into one string of 1 and 0: Run, Pause, Stop of the menu, the same
  // three of the buttons, then Insert and Delete. Idle with the End selected reads "100 100 10",
  // running "011 011 00" and paused "101 101 00", so menu and buttons are seen to agree and the
  // list is locked during a run.
  auto states = [&] {
    return QStringLiteral("%1%2%3 %4%5%6 %7%8")
        .arg(run->isEnabled())
        .arg(pause->isEnabled())
        .arg(stop->isEnabled())
        .arg(v->Button(IDC_RUN)->isEnabled())
        .arg(v->Button(IDC_PAUSE)->isEnabled())
        .arg(v->Button(IDC_STOP)->isEnabled())
        .arg(v->Button(IDC_INSERT)->isEnabled())
        .arg(v->Button(IDC_DELETE)->isEnabled());
  };
  EXPECT_EQ(states(), QStringLiteral("100 100 10"));
  run->trigger();
  EXPECT_EQ(states(), QStringLiteral("011 011 00"));
  EXPECT_TRUE(app->IsIdleActive()) << "a run takes the idle time";
  // Lets some idle steps happen, since a run that ended by itself at the first step would pass the
  // checks made directly after the trigger.
  QTest::qWait(30);
  EXPECT_TRUE(v->Panel().GetRunState().IsRunning());
  v->Button(IDC_PAUSE)->click();
  EXPECT_EQ(states(), QStringLiteral("101 101 00"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !app->IsIdleActive(); }, 5000)) << "a paused run costs nothing";
  run->trigger();
  // Stop follows Run with no event loop between them, so a run just resumed from a pause must
  // accept the stop before it has made another step.
  stop->trigger();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !v->Panel().GetRunState().IsRunning(); }, 5000));
  EXPECT_EQ(states(), QStringLiteral("100 100 10"));
  EXPECT_FALSE(app->IsIdleActive());
}

TEST_F(Workbench, ControlCommandsFollowTheActiveChild) {
  app->OnFileNew();
  CControlDlg* v = View();
  Insert(v, QStringLiteral("FIR Filter"));
  // Inserting leaves the module's panel active: the commands go to its
  // document's control view.
  QMdiSubWindow* pPanel = SubWindow(QStringLiteral("Step 1 : FIR Filter"));
  ASSERT_NE(pPanel, nullptr);
  // With a module's panel active there is no active control view, so ActiveView gives null while
  // CommandView still finds the view through the document. Command states must be taken from the
  // latter, or Run would turn grey whenever a panel is clicked.
  Frame()->MdiArea()->setActiveSubWindow(pPanel);
  EXPECT_EQ(app->ActiveView(), nullptr);
  EXPECT_EQ(app->CommandView(), v);
  EXPECT_TRUE(Frame()->Command(ID_CONTROL_RUN)->isEnabled());
  // If the view had no document, the null pointer would leave no window active and the test would
  // fail at the next check instead of crashing here.
  Frame()->MdiArea()->setActiveSubWindow(
      v->Panel().GetDocument() ? static_cast<CQtDocument*>(v->Panel().GetDocument())->FirstFrame() : nullptr);
  EXPECT_EQ(app->ActiveView(), v);
  EXPECT_TRUE(Frame()->Command(ID_CONTROL_RUN)->isEnabled());
}

TEST_F(Workbench, ClosingAnyControlViewStopsTheIdleSteps) {
  CQtDocument* a = NewIdleDocument();
  CControlDlg* va = View();
  va->Button(IDC_RUN)->click();
  EXPECT_TRUE(app->IsIdleActive());
  app->OnFileNew();
  CControlDlg* vb = View();
  EXPECT_EQ(app->m_pControlView, &vb->Panel()) << "the newest view is the one driven";
  // Closing B (answering No to the prompt) leaves nobody driven.
  modal.Answer(QMessageBox::No);
  vb->parentWidget()->close();
  // The document may go away later than the call to close returns, so its removal is polled while
  // events run.
  EXPECT_TRUE(QTest::qWaitFor([&] { return app->Documents().size() == 1u; }, 5000));
  EXPECT_EQ(app->m_pControlView, nullptr);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !app->IsIdleActive(); }, 5000));
  EXPECT_TRUE(va->Panel().GetRunState().IsRunning()) << "A's run waits for a view to drive it";
  (void)a;
}

TEST_F(Workbench, ClosingANewDocumentAsksOnlyOnceItChanged) {
  // Untouched, it holds nothing to lose: it closes without a question.
  app->OnFileNew();
  Frame()->Command(ID_FILE_CLOSE)->trigger();
  EXPECT_EQ(app->Documents().size(), 0u);
  EXPECT_TRUE(modal.m_seen.empty());
  CQtDocument* pDoc = app->OnFileNew();
  QString title = QString::fromStdString(pDoc->Doc().GetTitle());
  Insert(View(), QStringLiteral("Gain Control"));
  // Inserting a module leaves its panel active, so the document's own frame is brought back before
  // the closing is tried.
  Frame()->MdiArea()->setActiveSubWindow(pDoc->FirstFrame());
  // Cancel keeps it, No closes it.
  modal.Answer(QMessageBox::Cancel);
  // The first attempt closes the frame itself and the second uses the File menu. Both ways must
  // ask, which is why two boxes are expected below.
  pDoc->FirstFrame()->close();
  ASSERT_EQ(app->Documents().size(), 1u);
  modal.Answer(QMessageBox::No);
  Frame()->Command(ID_FILE_CLOSE)->trigger();
  EXPECT_EQ(app->Documents().size(), 0u);
  ASSERT_EQ(modal.m_seen.size(), 2u);
  EXPECT_EQ(modal.m_seen[0].strText, QStringLiteral("Save changes to %1?").arg(title));
  EXPECT_EQ(modal.m_seen[0].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  EXPECT_TRUE(SubWindowTitles().isEmpty());
  EXPECT_EQ(Frame()->windowTitle(), QStringLiteral("QUIB - Venquist"));
}

TEST_F(Workbench, SaveOpenRoundTripWithRecentFiles) {
  CQtDocument* pDoc = app->OnFileNew();
  CControlDlg* v = View();
  Insert(v, QStringLiteral("FIR Filter"));
  QMdiSubWindow* pPanel = SubWindow(QStringLiteral("Step 1 : FIR Filter"));
  ASSERT_NE(pPanel, nullptr);
  pPanel->move(300, 40);
  QCoreApplication::processEvents();
  // The module's own rectangle must have followed the window by now, because it is what the saved
  // file can restore; the position is compared again after reopening.
  CRect rcPanel = pDoc->Doc().m_list.GetAt(0)->m_rcPanel;
  EXPECT_EQ(rcPanel.left, 300);
  pDoc->FirstFrame()->move(10, 20);
  Frame()->MdiArea()->setActiveSubWindow(pDoc->FirstFrame());

  const QString path = Path("chain.quib");
  modal.File(Path("chain"));  // the extension is added
  Frame()->Command(ID_FILE_SAVE_AS)->trigger();
  ASSERT_TRUE(QFile::exists(path));
  ASSERT_EQ(modal.m_dialogs.size(), 1u);
  EXPECT_TRUE(modal.m_dialogs[0].endsWith(QStringLiteral("| QUIB Files (*.quib)")));
  EXPECT_FALSE(pDoc->Doc().IsModified());
  EXPECT_EQ(pDoc->Doc().GetTitle(), "chain.quib");
  EXPECT_EQ(Frame()->windowTitle(), QStringLiteral("QUIB - Venquist - chain.quib"));
  // The list holds canonical paths, with links resolved, so the expected path is resolved too. A
  // temporary directory reached through a link would otherwise not match.
  EXPECT_EQ(QSettings().value(QStringLiteral("Recent File List/File1")).toString(),
            QFileInfo(path).canonicalFilePath());

  // Saving an unchanged file again writes the same bytes.
  QFile f(path);
  // The file is read whole and closed before the second save, as that save writes to the same
  // path.
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QByteArray first = f.readAll();
  f.close();
  Frame()->Command(ID_FILE_SAVE)->trigger();
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), first);
  f.close();

  pDoc->Doc().SetModifiedFlag(false);
  Frame()->Command(ID_FILE_CLOSE)->trigger();
  ASSERT_TRUE(app->Documents().empty());
  EXPECT_TRUE(SubWindowTitles().isEmpty()) << "the module's panel went with its document";

  modal.File(path);
  Frame()->Command(ID_FILE_OPEN)->trigger();
  ASSERT_EQ(app->Documents().size(), 1u);
  CQtDocument* pOpened = app->Documents().front().get();
  EXPECT_EQ(Texts(View()->ProcessList()), (QStringList{"1. FIR Filter", "2. Stop"}));
  QMdiSubWindow* pReopened = SubWindow(QStringLiteral("Step 1 : FIR Filter"));
  ASSERT_NE(pReopened, nullptr);
  EXPECT_EQ(pReopened->pos(), QPoint(300, 40)) << "the panel is where it was";
  EXPECT_EQ(pOpened->FirstFrame()->pos(), QPoint(10, 20)) << "so is the control frame";
  EXPECT_TRUE(pOpened->Doc().IsModified()) << "the initial update marks it";

  // Opening it again only brings it forward.
  EXPECT_EQ(app->OpenDocumentFile(path), pOpened);
  EXPECT_EQ(app->Documents().size(), 1u);
}

TEST_F(Workbench, BadFileIsRefusedWithTheFormatMessage) {
  const QString path = Path("bad.quib");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The length is given because the data contains zero bytes: without it, write would take the
  // bytes as a C string and stop after the first one.
  f.write("\x01\x00\xff\xff\x01\x00", 6);
  f.close();
  EXPECT_EQ(app->OpenDocumentFile(path), nullptr);
  ASSERT_EQ(modal.m_seen.size(), 1u);
  EXPECT_EQ(modal.m_seen[0].strText, path + QStringLiteral(": Unexpected file format.")) << "the box names the file";
  EXPECT_TRUE(app->Documents().empty());
  EXPECT_TRUE(SubWindowTitles().isEmpty());
}

TEST_F(Workbench, RecentFileList) {
  QStringList files;
  for (int i = 1; i <= 5; ++i) {
    // Path takes a C string, and the one from qPrintable lives until the end of this statement,
    // which is long enough for the call.
    QString p = Path(qPrintable(QStringLiteral("r%1.quib").arg(i)));
    CQuibDoc doc;
    doc.OnNewDocument();
    ASSERT_TRUE(doc.SaveToFile(p.toStdString()));
    files << QFileInfo(p).canonicalFilePath();
    ASSERT_NE(app->OpenDocumentFile(p), nullptr);
  }
  QSettings s;
  s.beginGroup(QStringLiteral("Recent File List"));
  // Five files were opened and four are kept. The newest comes first, so File1 is r5 (files[4])
  // and File4 is r2 (files[1]); r1 has been pushed out.
  EXPECT_EQ(s.childKeys(), (QStringList{"File1", "File2", "File3", "File4"}));
  EXPECT_EQ(s.value(QStringLiteral("File1")).toString(), files[4]);
  EXPECT_EQ(s.value(QStringLiteral("File4")).toString(), files[1]);
  s.endGroup();

  // The menu lists them, newest first, instead of the grey placeholder.
  QStringList items;
  // The recent entries are told from the other File items by their text: an ampersand and then a
  // digit, as in "&1 ". Hidden actions are passed over, because they can exist without being
  // shown.
  for (QAction* a : Frame()->Menu(QStringLiteral("&File"))->actions())
    if (a->isVisible() && a->text().startsWith(QLatin1Char('&')) && a->text().at(1).isDigit()) items << a->text();
  ASSERT_EQ(items.size(), 4);
  EXPECT_TRUE(items[0].startsWith(QStringLiteral("&1 ")) && items[0].endsWith(QStringLiteral("r5.quib")));
  EXPECT_FALSE(Frame()->Command(ID_FILE_MRU_FILE1)->isVisible());

  // A fresh start reads the list back; an entry whose file is gone drops out.
  for (const auto& d : app->Documents()) d->Doc().SetModifiedFlag(false);
  app->CloseAllDocuments();
  QFile::remove(files[4]);
  app = std::make_unique<CQuibApp>();
  ASSERT_TRUE(app->CreateMainWindow());
  // Reading the list back does not look for the files, so the entry of the removed r5 is still
  // counted.
  EXPECT_EQ(app->RecentFiles().GetCount(), 4);
  app->OnOpenRecentFile(0);
  EXPECT_TRUE(app->Documents().empty());
  // The failed opening is what removes the entry. The list moves up, so position 0 is now r4
  // (files[3]), and the same call with 0 opens it below.
  EXPECT_EQ(app->RecentFiles().GetCount(), 3);
  EXPECT_EQ(app->RecentFiles().GetAt(0), files[3]);
  app->OnOpenRecentFile(0);
  EXPECT_EQ(app->Documents().size(), 1u);
}

TEST_F(Workbench, NewWindowAndClosingTheSecondView) {
  CQtDocument* pDoc = app->OnFileNew();
  CControlDlg* v1 = View();
  Insert(v1, QStringLiteral("FIR Filter"));
  // New Window works on the document in front, and the insert has just left the module's panel
  // active.
  Frame()->MdiArea()->setActiveSubWindow(pDoc->FirstFrame());
  Frame()->Command(ID_WINDOW_NEW)->trigger();
  ASSERT_EQ(pDoc->Frames().size(), 2u);
  CControlDlg* v2 = View();
  ASSERT_NE(v2, v1);
  QString t = QString::fromStdString(pDoc->Doc().GetTitle());
  // The number after the colon appears while a document has more than one frame. Once the second
  // is closed, the first goes back to the bare title, which the last line checks.
  EXPECT_EQ(pDoc->Frames()[0]->windowTitle(), t + QStringLiteral(":1"));
  EXPECT_EQ(pDoc->Frames()[1]->windowTitle(), t + QStringLiteral(":2"));
  CAction* pFir = pDoc->Doc().m_list.GetAt(0);
  // A module has one observer at a time, and opening a view hands it to that view.
  EXPECT_EQ(pFir->GetObserver(), v2->Panel().GetObserver());

  // The second view goes without a prompt; the modules now tell the first.
  pDoc->Frames()[1]->close();
  QCoreApplication::processEvents();
  ASSERT_EQ(pDoc->Frames().size(), 1u);
  EXPECT_TRUE(modal.m_seen.empty());
  // If the observer were not handed back, the module would go on pointing at the closed view, and
  // the notification on the next line would reach an object that is gone.
  EXPECT_EQ(pFir->GetObserver(), v1->Panel().GetObserver());
  pFir->NotifyChange(1);
  EXPECT_EQ(pDoc->Frames()[0]->windowTitle(), t);
}

TEST_F(Workbench, HintOneRepaintsTheProcessList) {
  app->OnFileNew();
  CControlDlg* v = View();
  Insert(v, QStringLiteral("FIR Filter"));
  Frame()->MdiArea()->setActiveSubWindow(static_cast<CQtDocument*>(v->Panel().GetDocument())->FirstFrame());
  QCoreApplication::processEvents();
  struct CPaintCounter : QObject {
    int n = 0;
    // Returning false passes the event on, so the list still paints while the paints are counted.
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++n;
      return false;
    }
  } counter;
  // A Qt item view paints on its viewport, so a filter on the list itself would miss these events.
  v->ProcessList()->viewport()->installEventFilter(&counter);
  // Paints still waiting from the insert and the activation are let through first; the counter is
  // then cleared so that they are not taken for an answer to the hint.
  QTest::qWait(20);
  counter.n = 0;
  CAction* p = v->Panel().GetProcessAt(0);
  // Hint 2 must not repaint the list. That nothing happens cannot be polled for, so a fixed wait
  // is used, while the repaint for hint 1 is awaited with a time limit.
  p->NotifyChange(2);
  QTest::qWait(20);
  EXPECT_EQ(counter.n, 0);
  p->NotifyChange(1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return counter.n > 0; }, 5000));
}

// A module frame that saves what it shows.
class CSavingClient : public CPanelClient {
 public:
  // True means the command is handled, and the main frame then does not offer it to the document.
  // The numbers are kept in order, so the test sees that both Save and Save As came here.
  bool OnFrameCommand(int nCmdID) override {
    m_cmds.push_back(nCmdID);
    return true;
  }
  std::vector<int> m_cmds;
};

TEST_F(Workbench, SaveGoesToTheActiveModuleFrameFirst) {
  CQtDocument* pDoc = app->OnFileNew();
  CSavingClient client;
  CPanelWindowSpec spec;
  spec.strCaption = "Picture";
  spec.rc = CRect(10, 10, 200, 150);
  spec.bResizable = true;
  // The caller owns the window returned, hence the unique_ptr. The window is given the client's
  // address, so the client is declared first and outlives it.
  std::unique_ptr<CPanelWindow> pWnd(QuibHost().CreatePanelWindow(spec, &client));
  ASSERT_NE(pWnd, nullptr);
  pWnd->Activate();
  QMdiSubWindow* pSub = SubWindow(QStringLiteral("Picture"));
  ASSERT_NE(pSub, nullptr);
  Frame()->MdiArea()->setActiveSubWindow(pSub);
  Frame()->Command(ID_FILE_SAVE)->trigger();
  Frame()->Command(ID_FILE_SAVE_AS)->trigger();
  EXPECT_EQ(client.m_cmds, (std::vector<int>{ID_FILE_SAVE, ID_FILE_SAVE_AS}));
  EXPECT_TRUE(modal.m_dialogs.empty()) << "the document was not asked";
  EXPECT_TRUE(pDoc->Doc().IsModified());
  pWnd.reset();
}

TEST_F(Workbench, HostMessageBoxesAndTimers) {
  struct Row {
    unsigned nType;
    QMessageBox::StandardButton answer;
    int nResult;
    QMessageBox::Icon eIcon;
  } rows[] = {
      {MB_OK | MB_ICONWARNING, QMessageBox::Ok, IDOK, QMessageBox::Warning},
      {MB_OKCANCEL | MB_ICONINFORMATION, QMessageBox::Cancel, IDCANCEL, QMessageBox::Information},
      {MB_YESNO | MB_ICONQUESTION, QMessageBox::No, IDNO, QMessageBox::Question},
      {MB_YESNOCANCEL | MB_ICONERROR, QMessageBox::Yes, IDYES, QMessageBox::Critical},
  };
  for (const Row& r : rows) {
    // The answer has to be waiting before the call, because QuibMessageBox returns only when its
    // box has been answered.
    modal.Answer(r.answer);
    EXPECT_EQ(QuibMessageBox("text", r.nType), r.nResult) << r.nType;
    ASSERT_FALSE(modal.m_seen.empty());
    EXPECT_EQ(modal.m_seen.back().eIcon, r.eIcon) << r.nType;
    EXPECT_EQ(modal.m_seen.back().strTitle, QStringLiteral("QUIB - Venquist"));
  }
  // A save question tells which filter was chosen.
  std::string strPath;
  int nFilter = 0;
  // The filter number counts from 1, so 2 is the 24-bit entry. Both filters use *.bmp, and so the
  // file name alone could not tell which was chosen.
  modal.File(Path("picture.bmp"), 2);
  EXPECT_TRUE(
      QuibHost().GetSaveFileNameEx("8-bit Bitmap (*.bmp)|*.bmp|24-bit Bitmap (*.bmp)|*.bmp||", "", strPath, nFilter));
  EXPECT_EQ(nFilter, 2);
  EXPECT_EQ(QString::fromStdString(strPath), Path("picture.bmp"));
  // An empty optional stands for a dialog that was cancelled, which the host reports as false.
  modal.File(std::nullopt);
  EXPECT_FALSE(QuibHost().GetOpenFileName("QUIB Files (*.quib)|*.quib||", ".quib", strPath));

  struct CCount : CTimerClient {
    int n = 0;
    void OnTimer(int) override {
      // The third tick stops the timer from inside its own handler, so the host has to cope with
      // the entry going away while it is being served.
      if (++n == 3) QuibHost().KillTimer(this, 7);
    }
  } c;
  QuibHost().SetTimer(&c, 7, 5);
  // However late a busy machine lets the timer fire, it fires three times, then no more.
  EXPECT_TRUE(QTest::qWaitFor([&] { return c.n >= 3; }, 5000));
  // About six periods of 5 ms, time enough for a timer that had not really stopped to raise the
  // count above 3.
  QTest::qWait(30);
  EXPECT_EQ(c.n, 3) << "a timer killed in its own handler stops";
  EXPECT_EQ(app->Host().TimerCount(), 0);
  int64_t t0 = QuibHost().QueryPerformanceCounter();
  QTest::qWait(10);
  // A 200th of the frequency is 5 ms in ticks, half of the 10 ms waited. At 1,000,000 ticks per
  // second that means at least 5000.
  EXPECT_GE(QuibHost().QueryPerformanceCounter() - t0, QuibHost().QueryPerformanceFrequency() / 200);
  EXPECT_NE(QuibHost().GetAppPalette(), nullptr);
  EXPECT_EQ(QuibHost().GetAppPalette()->GetEntryCount(), 256);
}

TEST_F(Workbench, DemoChainRunsToItsEndOnIdleTime) {
  // The demo names its WAVE file relative to the source tree.
  const QString old = QDir::currentPath();
  // The current directory belongs to the whole process, so the old one is put back at the end for
  // the tests that follow.
  QDir::setCurrent(QStringLiteral(QUIB_TEST_DATA "/../.."));
  CQtDocument* pDoc = app->OpenDocumentFile(QStringLiteral("tests/data/demo.quib"));
  ASSERT_NE(pDoc, nullptr);
  CControlDlg* v = View();
  ASSERT_EQ(v->Panel().GetProcessCount(), 3);
  v->Button(IDC_RUN)->click();
  ASSERT_TRUE(v->Panel().GetRunState().IsRunning());
  // At most 500 turns of 5 ms, so about 2.5 seconds at least are allowed before the next check
  // reports a run that does not end.
  for (int i = 0; i < 500 && v->Panel().GetRunState().IsRunning(); ++i) QTest::qWait(5);
  EXPECT_FALSE(v->Panel().GetRunState().IsRunning()) << "the file's end ends the run";
  // A run that stopped at once would also be "not running"; records counted at the End show that
  // data went through the chain.
  EXPECT_GT(v->Panel().GetRunState().m_nRecordsAtEnd, 0);
  EXPECT_FALSE(app->IsIdleActive());
  EXPECT_TRUE(v->Button(IDC_RUN)->isEnabled());
  QDir::setCurrent(old);
}

// A module that shows a message box from inside its first Process call.
class CAskingModule : public CAction {
 public:
  bool Process(int32_t nPosition, int32_t nReserved) override {
    ++m_nCalls;
    if (m_nCalls == 1) {
      // If the scheduler called Process again while the box is open, m_nCalls would rise before
      // QuibMessageBox returns, and the difference would show it. Such a nested call would find
      // m_nCalls at 2, so it would not open a second box.
      int nBefore = m_nCalls;
      QuibMessageBox("Inside a step", MB_OK | MB_ICONWARNING);
      m_nCallsDuringBox = m_nCalls - nBefore;
    }
    return CAction::Process(nPosition, nReserved);
  }
  int m_nCalls = 0;
  // The start value -1 means that no box has returned yet, so the expected 0 cannot come from a
  // box that was never shown.
  int m_nCallsDuringBox = -1;
};

TEST_F(Workbench, AMessageBoxInsideAStepDoesNotReenterTheScheduler) {
  CQtDocument* pDoc = app->OnFileNew();
  auto* p = new CAskingModule;
  pDoc->Doc().m_list.Insert(p, pDoc->Doc().m_list.GetAt(0));
  // The module was put into the list directly and not through the Insert button, so the views have
  // to be told.
  pDoc->UpdateAllViews();
  View()->Button(IDC_RUN)->click();
  for (int i = 0; i < 200 && p->m_nCalls < 3; ++i) QTest::qWait(5);
  ASSERT_EQ(modal.m_seen.size(), 1u);
  EXPECT_EQ(p->m_nCallsDuringBox, 0);
  EXPECT_GE(p->m_nCalls, 3) << "the steps go on after the box";
  View()->Button(IDC_STOP)->click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !View()->Panel().GetRunState().IsRunning(); }, 5000));
}

TEST_F(Workbench, DroppedFilesOpenAndClosingTheMainWindowAsksForEach) {
  QStringList paths;
  QList<QUrl> urls;
  for (const char* psz : {"d1.quib", "d2.quib"}) {
    // A document without a window is enough to write a valid file.
    CQuibDoc doc;
    doc.OnNewDocument();
    ASSERT_TRUE(doc.SaveToFile(Path(psz).toStdString()));
    urls << QUrl::fromLocalFile(Path(psz));
  }
  QMimeData mime;
  mime.setUrls(urls);
  QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Frame(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Frame(), &drop);
  ASSERT_EQ(app->Documents().size(), 2u);
  EXPECT_EQ(app->Documents()[0]->Doc().GetTitle(), "d1.quib");
  EXPECT_EQ(app->Documents()[1]->Doc().GetTitle(), "d2.quib");

  // Cancel at the second prompt keeps everything open.
  modal.Answer(QMessageBox::No);
  modal.Answer(QMessageBox::Cancel);
  EXPECT_FALSE(Frame()->close());
  // The first document was answered with No and is still open: nothing may close until every
  // document has been asked, or a Cancel at the second would come too late for the first.
  EXPECT_EQ(app->Documents().size(), 2u);
  modal.Answer(QMessageBox::No);
  modal.Answer(QMessageBox::No);
  EXPECT_TRUE(Frame()->close());
  EXPECT_TRUE(app->Documents().empty());
  // Two prompts from the cancelled attempt and two from the next one, since the earlier answers
  // are not remembered.
  EXPECT_EQ(modal.m_seen.size(), 4u);
}

TEST_F(Workbench, ListsDrawTheSelectionInverted) {
  app->OnFileNew();
  CControlDlg* v = View();
  QCoreApplication::processEvents();
  // The viewport is drawn into an image and sampled 4 pixels from its right edge, clear of the
  // short text, at half height of row 0 and of the empty space where row 1 would be. With a row
  // height of 16 those are y = 8 and y = 24.
  QImage img = v->ProcessList()->viewport()->grab().toImage();
  const int h = v->ProcessList()->sizeHintForRow(0);
  ASSERT_GT(h, 0);
  // Row 0 ("1. Stop", selected) is black behind white text; below it is white.
  EXPECT_EQ(img.pixelColor(img.width() - 4, h / 2), QColor(Qt::black));
  EXPECT_EQ(img.pixelColor(img.width() - 4, h + h / 2), QColor(Qt::white));
  // Fixed item height: the system font's character height (10 points), at
  // least the list font's line.
  QFontMetrics fm(v->ProcessList()->font());
  EXPECT_EQ(h, std::max(DialogCharHeight(10, DialogScreenDpiY()), fm.height()));
  EXPECT_EQ(v->AvailableList()->sizeHintForRow(3), h);
}

}  // namespace

// Run where nothing can run: the box says why, naming the module and the
// file where there is one, no run begins, and the status bar says it did
// not start (not that it ended, nor "Running").
TEST_F(Workbench, ARunThatCannotStartSaysWhyAndStartsNothing) {
  CQtDocument* pDoc = app->OnFileNew();
  CControlPanel& panel = pDoc->FirstFrame()->View()->Panel();
  View()->Button(IDC_RUN)->click();
  QCoreApplication::processEvents();
  EXPECT_FALSE(panel.GetRunState().IsRunning()) << "an empty list would run forever doing nothing";
  ASSERT_EQ(modal.m_seen.size(), 1u);
  EXPECT_EQ(modal.m_seen[0].strText, QString::fromLatin1(kMsgEmptyList));
  EXPECT_EQ(Frame()->statusBar()->currentMessage(), QStringLiteral("The run did not start: ") + kMsgEmptyList);

  const std::string strMissing = Path("nowhere.wav").toStdString();
  auto* pSource = new CActionWaveFile;
  pSource->m_strPath = strMissing;
  pDoc->Doc().m_list.Insert(pSource, pDoc->Doc().m_list.GetAt(0));
  pDoc->UpdateAllViews();
  Frame()->MdiArea()->setActiveSubWindow(pDoc->FirstFrame());
  View()->Button(IDC_RUN)->click();
  QCoreApplication::processEvents();
  EXPECT_FALSE(panel.GetRunState().IsRunning());
  ASSERT_EQ(modal.m_seen.size(), 2u);
  // The message is put together from the module's name, its step counted from 1, the path and the
  // system's reason. The status bar must show the same text after its own opening words.
  const QString strWhy =
      QString::fromStdString("Wave File (step 1), " + strMissing + ": The file cannot be opened: No such file or directory.");
  EXPECT_EQ(modal.m_seen[1].strText, strWhy) << "the module, the file and the true reason";
  EXPECT_EQ(Frame()->statusBar()->currentMessage(), QStringLiteral("The run did not start: ") + strWhy);
}

// A module's note in the status bar belongs to its document: it stays while
// that document is the one Control commands go to, and gives way when
// another one is (or its own closes).
TEST_F(Workbench, AModulesNoteGivesWayToAnotherDocumentsState) {
  CQtDocument* pA = app->OnFileNew();
  QuibHost().ShowStatus("SSTV Receiver: saved /tmp/x.png");
  const QString strNote = QStringLiteral("SSTV Receiver: saved /tmp/x.png");
  EXPECT_EQ(Frame()->statusBar()->currentMessage(), strNote);
  // Refreshing the commands is also a moment at which the status text could be set again; the note
  // must survive it while its document is in front.
  Frame()->UpdateCommands();
  EXPECT_EQ(Frame()->statusBar()->currentMessage(), strNote) << "its own document is still the one";
  app->OnFileNew();
  QCoreApplication::processEvents();
  EXPECT_EQ(Frame()->statusBar()->currentMessage(), QStringLiteral("Ready"));
  // Going back to the first document must show its state, not bring its old note back.
  Frame()->MdiArea()->setActiveSubWindow(pA->FirstFrame());
  QCoreApplication::processEvents();
  EXPECT_EQ(Frame()->statusBar()->currentMessage(), QStringLiteral("Ready")) << "a note once replaced is gone";
}
