// The workbench's frames as the user meets them: the title with a maximised
// child, the form's place in a maximised frame, keyboard order of the
// control view, menu pictures and the list rows.
#include <gtest/gtest.h>

#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "WorkbenchTestUtil.h"

namespace {

std::string Title(CMainFrame* p) { return p->windowTitle().toStdString(); }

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
  const QPoint normal = v->mapTo(pFrame, QPoint(0, 0));
  Frame()->resize(1200, 900);
  pFrame->showMaximized();
  QCoreApplication::processEvents();
  ASSERT_GT(pFrame->height(), v->height() + 100);
  const QPoint maximised = v->mapTo(pFrame, QPoint(0, 0));
  EXPECT_EQ(maximised.x(), pFrame->contentsRect().left());
  EXPECT_EQ(maximised.y(), pFrame->contentsRect().top());
  pFrame->showNormal();
  QCoreApplication::processEvents();
  EXPECT_EQ(v->mapTo(pFrame, QPoint(0, 0)), normal);
}

}  // namespace
