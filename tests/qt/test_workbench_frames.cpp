// The workbench's frames as the user meets them: the title with a maximised
// child, the form's place in a maximised frame, keyboard order of the
// control view, menu pictures and the list rows.
#include <gtest/gtest.h>

#include <QListView>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "WorkbenchTestUtil.h"

namespace {

// Gives the title as std::string so that it can be compared with text joined from literals and a
// document title.
std::string Title(CMainFrame* p) { return p->windowTitle().toStdString(); }

// Qt by itself adds the caption of a maximised child to the main window's title, so a frame that
// also composes its title could show it twice. For "Quib1" the title must read "QUIB - Venquist -
// [Quib1]", and lose the brackets when the child is restored.
TEST_F(Workbench, MaximisedChildShowsItsCaptionInBracketsOnce) {
  CQtDocument* pDoc = app->OnFileNew();
  const std::string strDoc = pDoc->Doc().GetTitle();
  QMdiSubWindow* pFrame = Frame()->MdiArea()->currentSubWindow();
  ASSERT_NE(pFrame, nullptr);
  EXPECT_EQ(Title(Frame()), "QUIB - Venquist - " + strDoc);

  pFrame->showMaximized();
  QCoreApplication::processEvents();
  EXPECT_EQ(Title(Frame()), "QUIB - Venquist - [" + strDoc + "]");
  // Menus and enabling run again while it is maximised: still once.
  Frame()->UpdateCommands();
  QCoreApplication::processEvents();
  EXPECT_EQ(Title(Frame()), "QUIB - Venquist - [" + strDoc + "]");

  pFrame->showNormal();
  QCoreApplication::processEvents();
  EXPECT_EQ(Title(Frame()), "QUIB - Venquist - " + strDoc);
}

TEST_F(Workbench, MaximisedControlFrameShowsTheFormAtItsTopLeft) {
  app->OnFileNew();
  QMdiSubWindow* pFrame = Frame()->MdiArea()->currentSubWindow();
  ASSERT_NE(pFrame, nullptr);
  CControlDlg* v = View();
  // The offset of the form inside its normal frame is kept, so that the last check can prove that
  // restoring brings it back exactly.
  const QPoint normal = v->mapTo(pFrame, QPoint(0, 0));
  Frame()->resize(1200, 900);
  pFrame->showMaximized();
  QCoreApplication::processEvents();
  // The frame must be clearly taller than the form. With no spare room a centred form would sit at
  // the top as well, and the checks below would prove nothing.
  ASSERT_GT(pFrame->height(), v->height() + 100);
  const QPoint maximised = v->mapTo(pFrame, QPoint(0, 0));
  EXPECT_EQ(maximised.x(), pFrame->contentsRect().left());
  EXPECT_EQ(maximised.y(), pFrame->contentsRect().top());
  pFrame->showNormal();
  QCoreApplication::processEvents();
  EXPECT_EQ(v->mapTo(pFrame, QPoint(0, 0)), normal);
}

}  // namespace

namespace {

// The actions are shared with the tool bar and so carry icons; each must be told not to show its
// icon in a menu.
TEST_F(Workbench, MenusShowTextWithoutToolBarPictures) {
  app->OnFileNew();
  int nWithIcon = 0;
  for (QAction* m : Frame()->menuBar()->actions()) {
    if (!m->menu()) continue;
    for (QAction* a : m->menu()->actions()) {
      if (a->isSeparator()) continue;
      if (!a->icon().isNull()) ++nWithIcon;
      EXPECT_TRUE(a->icon().isNull() || !a->isIconVisibleInMenu()) << a->text().toStdString();
    }
  }
  // Without at least one action that has an icon, the loop above would pass with nothing tested.
  EXPECT_GT(nWithIcon, 0) << "the tool bar shares the menu's actions";
}

TEST_F(Workbench, TabGoesThroughTheControlViewInDialogOrder) {
  app->OnFileNew();
  CControlDlg* v = View();
  Insert(v, QStringLiteral("Gain Control"));
  Frame()->MdiArea()->setActiveSubWindow(app->Documents().front()->FirstFrame());
  ASSERT_EQ(View(), v);
  Frame()->activateWindow();
  // Key focus belongs to the active window, so focusWidget() is of use only once the frame has
  // become active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
  // The gain is selected: every button but Pause and Stop is enabled, and
  // Tab skips those two.
  v->ProcessList()->setFocus(Qt::TabFocusReason);
  QStringList order;
  // Seven rounds for six stops: the name is noted before Tab is pressed, and the seventh entry
  // shows that the order closes back at the process list.
  for (int i = 0; i < 7; ++i) {
    QWidget* w = QApplication::focusWidget();
    ASSERT_NE(w, nullptr);
    order << w->objectName();
    QTest::keyClick(w, Qt::Key_Tab);
  }
  EXPECT_EQ(order,
            (QStringList{"ProcessList", "AvailableList", "Delete", "Insert", "Description", "Run", "ProcessList"}));
}

}  // namespace

namespace {

TEST_F(Workbench, WindowMenuListsNineAndOffersTheRest) {
  app->OnFileNew();
  CControlDlg* v = View();
  QMdiSubWindow* pControl = Frame()->MdiArea()->currentSubWindow();
  for (int i = 0; i < 10; ++i) {
    // Inserting makes the new module's panel active, so the control frame is activated again
    // before the next one. Ten modules and the control frame make eleven windows.
    Frame()->MdiArea()->setActiveSubWindow(pControl);
    Insert(v, QStringLiteral("Gain Control"));
  }
  Frame()->UpdateWindowMenu();
  QStringList items;
  QAction* pMore = nullptr;
  for (QAction* a : Frame()->Menu(QStringLiteral("&Window"))->actions()) {
    if (a->isSeparator() || !a->isVisible()) continue;
    items << a->text();
    if (a->text() == QStringLiteral("&More Windows...")) pMore = a;
  }
  // Four fixed commands, nine numbered windows and "More Windows" make 14 items. The windows
  // therefore take indices 4 to 12, and the control frame, opened first, is number 1.
  ASSERT_EQ(items.size(), 4 + 9 + 1) << items.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(items[4], QStringLiteral("&1 ") + pControl->windowTitle());
  EXPECT_TRUE(items[12].startsWith(QStringLiteral("&9 ")));
  ASSERT_NE(pMore, nullptr);
  EXPECT_EQ(items.last(), pMore->text());

  // The list holds all eleven; the one chosen becomes active.
  EXPECT_NE(Frame()->MdiArea()->currentSubWindow(), pControl);
  int nListed = -1;
  // The dialog blocks inside trigger(), so the code that answers it is queued beforehand and runs
  // in the dialog's own event loop. nListed stays -1 if the dialog or its list was not found.
  QTimer::singleShot(0, [&] {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!d) return;
    auto* pList = d->findChild<QListWidget*>(QStringLiteral("WindowList"));
    if (!pList) return;
    nListed = pList->count();
    pList->setCurrentRow(0);
    d->accept();
  });
  pMore->trigger();
  EXPECT_EQ(nListed, 11);
  EXPECT_EQ(Frame()->MdiArea()->currentSubWindow(), pControl);
}

}  // namespace

namespace {

// Looks at the main window at the moment the error message appears, not just afterwards, since a
// half-opened document could show in the menus and title for that time.
TEST_F(Workbench, AFileThatFailsToOpenNeverShowsAsAnOpenDocument) {
  // What the menus show when the message comes up.
  struct CSampler : QObject {
    CMainFrame* pFrame = nullptr;
    bool bSampled = false, bControlMenu = false, bRun = false;
    std::string strTitle;
    bool eventFilter(QObject* pObj, QEvent* pEvent) override {
      if (pEvent->type() == QEvent::Show && qobject_cast<QMessageBox*>(pObj) && !bSampled) {
        // Anything may update the menus meanwhile (the desktop activating the window).
        pFrame->UpdateCommands();
        bSampled = true;
        bControlMenu = pFrame->Menu(QStringLiteral("&Control"))->menuAction()->isVisible();
        bRun = pFrame->Command(ID_CONTROL_RUN)->isEnabled();
        strTitle = pFrame->windowTitle().toStdString();
      }
      // False lets the Show event through, so the message box appears as usual and the fixture can
      // answer it.
      return false;
    }
  } sampler;
  sampler.pFrame = Frame();
  // A filter on the application sees the events of every object in this thread, which is needed
  // because the message box does not exist yet.
  qApp->installEventFilter(&sampler);
  EXPECT_EQ(app->OpenDocumentFile(Path("missing.quib")), nullptr);
  ASSERT_EQ(modal.m_seen.size(), 1u);
  EXPECT_TRUE(modal.m_seen[0].strText.contains(QStringLiteral("missing.quib")));
  qApp->removeEventFilter(&sampler);
  // If no box was seen the sampled values would still be their defaults, which equal the expected
  // false, so this is checked first.
  ASSERT_TRUE(sampler.bSampled);
  // While the message was up: menu 2, nothing to run.
  EXPECT_FALSE(sampler.bControlMenu);
  EXPECT_FALSE(sampler.bRun);
  EXPECT_EQ(sampler.strTitle, "QUIB - Venquist");
  EXPECT_FALSE(Frame()->Menu(QStringLiteral("&Control"))->menuAction()->isVisible());
  EXPECT_EQ(Title(Frame()), "QUIB - Venquist");
}

}  // namespace

namespace {

TEST_F(Workbench, ToolBarButtonsAreEnabledAsTheirCommands) {
  // Lists the button names in order and adds " (grey)" to the disabled ones, so one comparison
  // covers the whole tool bar.
  auto states = [this] {
    QStringList out;
    for (QAction* a : Frame()->ToolBar()->actions())
      if (!a->isSeparator()) out << a->toolTip().section(QLatin1Char(':'), 0, 0) + (a->isEnabled() ? QString() : QStringLiteral(" (grey)"));
    return out.join(QLatin1Char(' ')).toStdString();
  };
  EXPECT_EQ(states(),
            "New Open Save (grey) Cut (grey) Copy (grey) Paste (grey) Run (grey) Pause (grey) Stop (grey) "
            "Print (grey) About");
  // A new document brings Save and Run to life; the other disabled buttons stay grey.
  app->OnFileNew();
  EXPECT_EQ(states(),
            "New Open Save Cut (grey) Copy (grey) Paste (grey) Run Pause (grey) Stop (grey) Print (grey) About");
}

}  // namespace

namespace {

// Three quarters of the desktop, raised to at least 800 x 600 and then cut to what is available.
// For 800 x 500 that is 600 x 375, raised to 800 x 600 and cut to 800 x 500. An empty size is not
// used for cutting and gives the least size.
TEST(MainFrameSize, ThreeQuartersOfTheDesktopWithinIt) {
  const struct {
    QSize available, expected;
  } cases[] = {
      {{1600, 1000}, {1200, 750}},  // a usual desktop
      {{800, 500}, {800, 500}},     // the same at twice the scale: the status bar stays on it
      {{1024, 768}, {800, 600}},    // the least size
      {{640, 480}, {640, 480}},     // a small desktop
      {{}, {800, 600}},             // no screen known
  };
  for (const auto& c : cases)
    EXPECT_EQ(DefaultMainFrameSize(c.available), c.expected) << c.available.width() << " x " << c.available.height();
}

}  // namespace

namespace {

TEST_F(Workbench, CascadeKeepsEveryFramesSize) {
  Frame()->resize(1200, 800);
  app->OnFileNew();
  CControlDlg* v = View();
  QMdiSubWindow* pControl = Frame()->MdiArea()->currentSubWindow();
  for (const char* psz : {"Signal generator", "Spectrum Analyser", "Image Viewer"}) {
    Frame()->MdiArea()->setActiveSubWindow(pControl);
    Insert(v, QString::fromLatin1(psz));
  }
  QCoreApplication::processEvents();
  std::vector<QSize> before;
  // Creation order is used before and after because cascading may change the stacking, and
  // before[i] must belong to the same window in both loops.
  for (QMdiSubWindow* p : Frame()->MdiArea()->subWindowList(QMdiArea::CreationOrder)) before.push_back(p->size());
  Frame()->Command(ID_WINDOW_CASCADE)->trigger();
  QCoreApplication::processEvents();
  size_t i = 0;
  for (QMdiSubWindow* p : Frame()->MdiArea()->subWindowList(QMdiArea::CreationOrder)) {
    EXPECT_EQ(p->size(), before[i]) << p->windowTitle().toStdString();
    ++i;
  }
  // They overlap in steps down and right, the active one in front.
  const QList<QMdiSubWindow*> stack = Frame()->MdiArea()->subWindowList(QMdiArea::StackingOrder);
  ASSERT_EQ(stack.size(), 4);
  EXPECT_EQ(stack.front()->pos(), QPoint(0, 0));
  for (qsizetype k = 1; k < stack.size(); ++k) {
    EXPECT_GT(stack[k]->x(), stack[k - 1]->x());
    // Equal x and y mean that the steps go down as far as they go right.
    EXPECT_EQ(stack[k]->x(), stack[k]->y());
  }
  EXPECT_EQ(stack.back(), Frame()->MdiArea()->currentSubWindow());
}

}  // namespace
