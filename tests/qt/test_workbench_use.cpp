// The workbench's rough edges as a user meets them: windows that stay where
// they were put, Control commands from any window of a document, new panels
// beside the list, moving Process List entries, knobs turned without
// dragging, tool tips and message boxes wide enough for their caption.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGridLayout>
#include <QScrollBar>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include "WorkbenchTestUtil.h"
#include "controls/RotaryCtl.h"
#include "app/StationTemplates.h"
#include "modules/dsp/ActionGain.h"
#include "modules/imaging/ActionImageView.h"
#include "qt/FramePlacement.h"
#include "modules/dsp/LevelPanels.h"
#include "qt/DialogWidgets.h"
#include "qt/PanelWindowQtImpl.h"
#include "qt/QtHost.h"
#include "qt/SurfaceWidget.h"

namespace {

struct WorkbenchUse : Workbench {
  CQtDocument* Doc() const { return app->ActiveDocument(); }
  static CQtPanelWindow* FrameOf(CAction* p) { return static_cast<CQtPanelWindow*>(p->GetPanelWindow()); }
  // Inserts a module before the End and returns it.
  CAction* InsertBeforeEnd(const QString& strName) {
    CControlDlg* v = Doc()->FirstFrame()->View();
    SelectProcess(v, v->Panel().GetProcessCount() - 1);
    Insert(v, strName);
    QCoreApplication::processEvents();
    return Doc()->Doc().m_list.GetAt(v->Panel().GetProcessCount() - 2);
  }
  void ActivateControlFrame() { Frame()->MdiArea()->setActiveSubWindow(Doc()->FirstFrame()); }
};

TEST(MainFrameGeometry, RectanglesAreKeptOnTheScreen) {
  const QRect screen(0, 0, 800, 500);  // 1600 x 1000 at twice the scale
  struct {
    QRect rc, fitted;
  } cases[] = {
      {{100, 50, 600, 400}, {100, 50, 600, 400}},      // fits: unchanged
      {{0, 0, 2404, 1550}, {0, 0, 800, 500}},          // saved on a larger desktop
      {{700, 300, 400, 300}, {400, 200, 400, 300}},    // hangs over the right and bottom
      {{-300, -40, 400, 300}, {0, 0, 400, 300}},       // over the left and top
      {{5000, 5000, 1000, 100}, {0, 400, 800, 100}},   // far off: back, as wide as it can be
  };
  for (const auto& c : cases) EXPECT_EQ(FitRectOnScreen(c.rc, screen), c.fitted) << c.rc.x() << "," << c.rc.y();
  const QRect offset(1600, 0, 1280, 1024);  // a second screen to the right
  EXPECT_EQ(FitRectOnScreen(QRect(1500, 10, 400, 300), offset), QRect(1600, 10, 400, 300));
}

TEST_F(WorkbenchUse, MainWindowStaysWhereItWasOverSaveAndReopen) {
  const QRect avail = Frame()->screen()->availableGeometry();
  Frame()->setGeometry(QRect(avail.topLeft() + QPoint(30, 40), avail.size() * 3 / 4));
  QCoreApplication::processEvents();
  const QRect before = Frame()->frameGeometry();
  app->OnFileNew();
  const QString strPath = Path("placed.quib");
  ASSERT_TRUE(Doc()->Doc().SaveToFile(strPath.toStdString()));
  for (int nRound = 0; nRound < 3; ++nRound) {
    app->CloseAllDocuments();
    Frame()->setGeometry(QRect(avail.topLeft() + QPoint(5, 5), avail.size() / 2));
    QCoreApplication::processEvents();
    ASSERT_NE(app->OpenDocumentFile(strPath), nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(Frame()->frameGeometry(), before) << "round " << nRound;
    // Saving again stores the same rectangle: nothing creeps.
    ASSERT_TRUE(Doc()->Doc().SaveToFile(strPath.toStdString()));
    EXPECT_EQ(Doc()->Doc().m_rcMainFrame,
              CRect(before.left(), before.top(), before.left() + before.width(), before.top() + before.height()));
  }

  // A rectangle from a larger desktop opens on this one.
  app->CloseAllDocuments();
  Frame()->PlaceFrame(QRect(avail.topLeft(), avail.size() * 3));
  QCoreApplication::processEvents();
  EXPECT_TRUE(avail.contains(Frame()->frameGeometry())) << Frame()->frameGeometry().width();
}

TEST_F(WorkbenchUse, AFramePlacedBeforeTheWindowManagerDrawsItsBorderStillFits) {
  // A window not shown yet has no frame; the rectangle is the frame's, so
  // once the border is known the window is placed again inside it.
  Frame()->hide();
  CQuibApp other;
  ASSERT_TRUE(other.CreateMainWindow());
  CMainFrame* p = other.MainFrame();
  const QRect avail = p->screen()->availableGeometry();
  const QRect rc(avail.topLeft() + QPoint(40, 30), avail.size() * 2 / 3);
  p->PlaceFrame(rc);
  p->show();
  QTest::qWait(50);
  ASSERT_NE(p->FrameMargins(), QMargins()) << "the platform draws no border: nothing to test";
  EXPECT_EQ(p->frameGeometry(), rc);
}

TEST_F(WorkbenchUse, ControlCommandsGoToTheDocumentOfTheActivePanel) {
  CQtDocument* pFirst = app->OnFileNew();
  InsertBeforeEnd(QStringLiteral("Signal generator"));
  CAction* pGain = InsertBeforeEnd(QStringLiteral("Gain Control"));
  app->OnFileNew();  // a second document, whose view is not the one to run
  Frame()->MdiArea()->setActiveSubWindow(FrameOf(pGain)->SubWindow());
  ASSERT_EQ(app->ActiveView(), nullptr);
  ASSERT_EQ(Frame()->MdiArea()->currentSubWindow(), FrameOf(pGain)->SubWindow());
  ASSERT_EQ(app->ActiveDocument(), pFirst);
  ASSERT_NE(app->CommandView(), nullptr);
  EXPECT_EQ(app->CommandView(), pFirst->FirstFrame()->View());
  QAction* run = Frame()->Command(ID_CONTROL_RUN);
  QAction* stop = Frame()->Command(ID_CONTROL_STOP);
  EXPECT_TRUE(run->isEnabled());
  EXPECT_FALSE(stop->isEnabled());
  run->trigger();
  CControlPanel& panel = pFirst->FirstFrame()->View()->Panel();
  EXPECT_TRUE(panel.GetRunState().IsRunning()) << "the panel's own document runs";
  EXPECT_FALSE(app->Documents().back()->FirstFrame()->View()->Panel().GetRunState().IsRunning());
  EXPECT_EQ(Frame()->MdiArea()->currentSubWindow(), FrameOf(pGain)->SubWindow()) << "the panel stays in front";
  EXPECT_TRUE(stop->isEnabled());
  EXPECT_TRUE(Frame()->Command(ID_CONTROL_PAUSE)->isEnabled());
  stop->trigger();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !panel.GetRunState().IsRunning(); }, 5000));
  EXPECT_TRUE(run->isEnabled());
}

TEST_F(WorkbenchUse, NewPanelsOpenBesideTheControlPanelInsideTheWorkspace) {
  Frame()->resize(1400, 900);
  app->OnFileNew();
  QCoreApplication::processEvents();
  QMdiSubWindow* pControl = Doc()->FirstFrame();
  const QSize area = Frame()->MdiArea()->viewport()->size();
  std::vector<QRect> placed;
  for (const char* psz : {"Gain Control", "Image Viewer", "Spectrum Analyser"}) {
    CAction* p = InsertBeforeEnd(QString::fromLatin1(psz));
    QMdiSubWindow* pSub = FrameOf(p)->SubWindow();
    const QRect rc = pSub->geometry();
    EXPECT_FALSE(rc.intersects(pControl->geometry())) << psz << " covers the control panel";
    EXPECT_TRUE(QRect(QPoint(0, 0), area).contains(rc)) << psz << " is outside the workspace";
    for (const QRect& other : placed) EXPECT_FALSE(rc.intersects(other)) << psz << " covers another panel";
    placed.push_back(rc);
    // The module keeps the place it was given.
    EXPECT_EQ(p->m_rcPanel, CRect(rc.left(), rc.top(), rc.left() + rc.width(), rc.top() + rc.height())) << psz;
    // Its bar shows whole: the widest bar fits in the frame.
    CQtPanelWindow* w = FrameOf(p);
    for (CDialogPanelWidget* pBar : w->Bars())
      EXPECT_LE(pBar->DialogSize().width(), pSub->contentsRect().width()) << psz;
    ActivateControlFrame();
  }

  // No room to the right: below the control frame, then inside the area.
  EXPECT_EQ(PlaceBesideFrame(QRect(0, 0, 300, 200), QSize(400, 100), QSize(600, 500), {}, 20),
            QRect(0, 204, 400, 100));
  EXPECT_EQ(PlaceBesideFrame(QRect(0, 0, 300, 400), QSize(400, 300), QSize(600, 500), {}, 20),
            QRect(200, 0, 400, 300));
  // A frame beside it: below the control frame; that taken too, the next
  // place that covers nothing.
  EXPECT_EQ(PlaceBesideFrame(QRect(0, 0, 300, 200), QSize(100, 100), QSize(600, 500), {QRect(304, 0, 100, 100)}, 20),
            QRect(0, 204, 100, 100));
  EXPECT_EQ(PlaceBesideFrame(QRect(0, 0, 300, 200), QSize(100, 100), QSize(600, 500),
                             {QRect(304, 0, 100, 100), QRect(0, 204, 300, 296)}, 20),
            QRect(404, 0, 100, 100));
  // Covered everywhere: a caption further than the frame in the way.
  EXPECT_EQ(PlaceBesideFrame(QRect(0, 0, 300, 200), QSize(100, 100), QSize(420, 220), {QRect(304, 0, 116, 220)}, 20),
            QRect(320, 20, 100, 100));
}

TEST_F(WorkbenchUse, ProcessListEntriesMoveByAltArrowsAndByDragging) {
  app->OnFileNew();
  CAction* pGain = InsertBeforeEnd(QStringLiteral("Gain Control"));
  InsertBeforeEnd(QStringLiteral("AC Couple"));
  InsertBeforeEnd(QStringLiteral("DC offset control"));
  ActivateControlFrame();
  CControlDlg* v = View();
  QListView* pList = v->ProcessList();
  // The entries by module name (a gain's title shows its setting).
  auto texts = [&] {
    QStringList out;
    for (CAction* a : Doc()->Doc().m_list) out << QString::fromLatin1(a->GetName());
    EXPECT_EQ(Texts(pList).size(), out.size());
    return out.join(QStringLiteral(" | "));
  };
  ASSERT_EQ(texts().toStdString(), "Gain Control | AC Couple | DC offset control | -- End --");

  SelectProcess(v, 0);
  pList->setFocus();
  QTest::keyClick(pList, Qt::Key_Down, Qt::AltModifier);
  EXPECT_EQ(texts().toStdString(), "AC Couple | Gain Control | DC offset control | -- End --");
  EXPECT_EQ(v->Panel().GetProcessSel(), 1) << "the moved entry stays selected";
  EXPECT_EQ(FrameOf(pGain)->SubWindow()->windowTitle(), QStringLiteral("Step 2 : Gain Control"));
  QTest::keyClick(pList, Qt::Key_Down, Qt::AltModifier);
  QTest::keyClick(pList, Qt::Key_Down, Qt::AltModifier);  // not past the End
  EXPECT_EQ(texts().toStdString(), "AC Couple | DC offset control | Gain Control | -- End --");
  QTest::keyClick(pList, Qt::Key_Up, Qt::AltModifier);
  EXPECT_EQ(texts().toStdString(), "AC Couple | Gain Control | DC offset control | -- End --");
  QTest::keyClick(pList, Qt::Key_Up);  // a plain arrow only moves the selection
  EXPECT_EQ(texts().toStdString(), "AC Couple | Gain Control | DC offset control | -- End --");
  EXPECT_EQ(v->Panel().GetProcessSel(), 0);

  // Drag the third entry onto the first.
  QWidget* pPort = pList->viewport();
  auto centre = [&](int nRow) { return pList->visualRect(pList->model()->index(nRow, 0)).center(); };
  auto send = [&](QEvent::Type t, QPoint pt, Qt::MouseButtons held) {
    QMouseEvent e(t, pt, pPort->mapToGlobal(pt), t == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                  Qt::NoModifier);
    QApplication::sendEvent(pPort, &e);
  };
  send(QEvent::MouseButtonPress, centre(2), Qt::LeftButton);
  send(QEvent::MouseMove, centre(1), Qt::LeftButton);
  send(QEvent::MouseMove, centre(0), Qt::LeftButton);
  send(QEvent::MouseButtonRelease, centre(0), Qt::NoButton);
  EXPECT_EQ(texts().toStdString(), "DC offset control | AC Couple | Gain Control | -- End --");
  EXPECT_TRUE(Doc()->Doc().IsModified());
  // The End stays where it is.
  send(QEvent::MouseButtonPress, centre(3), Qt::LeftButton);
  send(QEvent::MouseMove, centre(0), Qt::LeftButton);
  send(QEvent::MouseButtonRelease, centre(0), Qt::NoButton);
  EXPECT_EQ(texts().toStdString(), "DC offset control | AC Couple | Gain Control | -- End --");
}

TEST_F(WorkbenchUse, KnobsTurnWithTheWheelAndTheArrowKeys) {
  app->OnFileNew();
  auto* pGain = dynamic_cast<CActionGain*>(InsertBeforeEnd(QStringLiteral("Gain Control")));
  ASSERT_NE(pGain, nullptr);
  CQtPanelWindow* w = FrameOf(pGain);
  CSurfaceWidget* pKnob = w->DialogPanel()->CustomWidget(IDC_LEVEL_KNOB);
  ASSERT_NE(pKnob, nullptr);
  auto* pCtl = dynamic_cast<CRotaryCtl*>(pKnob->CoreWindow());
  ASSERT_NE(pCtl, nullptr);
  const int nStart = pCtl->GetPos();
  const double dStart = pGain->m_dGain;
  EXPECT_EQ(pKnob->focusPolicy(), Qt::StrongFocus);

  const QPoint c = pKnob->rect().center();
  QWheelEvent up(c, pKnob->mapToGlobal(c), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                 false);
  QApplication::sendEvent(pKnob, &up);
  EXPECT_EQ(pCtl->GetPos(), nStart + 2) << "two notches";
  EXPECT_NE(pGain->m_dGain, dStart) << "the module hears the turn";
  // Half notches of a fine wheel add up.
  QWheelEvent half(c, pKnob->mapToGlobal(c), QPoint(), QPoint(0, -60), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
  QApplication::sendEvent(pKnob, &half);
  EXPECT_EQ(pCtl->GetPos(), nStart + 2);
  QApplication::sendEvent(pKnob, &half);
  EXPECT_EQ(pCtl->GetPos(), nStart + 1);

  pKnob->setFocus();
  QTest::keyClick(pKnob, Qt::Key_Left);
  EXPECT_EQ(pCtl->GetPos(), nStart);
  QTest::keyClick(pKnob, Qt::Key_Home);
  EXPECT_EQ(pCtl->GetPos(), pCtl->GetRangeMin());
  QTest::keyClick(pKnob, Qt::Key_End);
  EXPECT_EQ(pCtl->GetPos(), pCtl->GetRangeMax());
}

TEST_F(WorkbenchUse, EveryPanelControlAndToolBarButtonHasATip) {
  for (QAction* a : Frame()->ToolBar()->actions()) {
    if (a->isSeparator()) continue;
    EXPECT_GT(a->toolTip().size(), a->text().size() + 5) << "the tip says what " << a->text().toStdString() << " does";
  }
  app->OnFileNew();
  CControlDlg* v = View();
  for (int nID : {IDC_INSERT, IDC_DELETE, IDC_RUN, IDC_PAUSE, IDC_STOP, IDC_DESCRIPTION})
    EXPECT_FALSE(v->Button(nID)->toolTip().isEmpty()) << nID;
  EXPECT_FALSE(v->ProcessList()->toolTip().isEmpty());
  EXPECT_FALSE(v->AvailableList()->toolTip().isEmpty());

  // Every module's panel: each control the user works has a tip.
  const QStringList names = Texts(v->AvailableList());
  for (const QString& strName : names) {
    CAction* p = InsertBeforeEnd(strName);
    ActivateControlFrame();
    CQtPanelWindow* w = FrameOf(p);
    if (!w) continue;  // no panel
    std::vector<CDialogPanelWidget*> dialogs = w->Bars();
    if (w->DialogPanel()) dialogs.push_back(w->DialogPanel());
    for (CDialogPanelWidget* d : dialogs)
      for (QWidget* c : d->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        const bool bWorks = qobject_cast<QAbstractButton*>(c) || qobject_cast<QLineEdit*>(c) ||
                            qobject_cast<QComboBox*>(c) || qobject_cast<QScrollBar*>(c) ||
                            (qobject_cast<CSurfaceWidget*>(c) && c->focusPolicy() != Qt::NoFocus);
        if (bWorks) {
          EXPECT_FALSE(c->toolTip().isEmpty()) << strName.toStdString() << ": " << c->metaObject()->className();
        }
      }
  }
}

TEST_F(WorkbenchUse, MessageBoxesAreWideEnoughForTheirCaption) {
  QuibMessageBox("OK.", MB_OK | MB_ICONWARNING);
  ASSERT_EQ(modal.m_seen.size(), 1u);
  const int nWidth = modal.m_seen[0].nWidth;
  QFont bold = QApplication::font();
  bold.setBold(true);
  EXPECT_GE(nWidth, QFontMetrics(bold).horizontalAdvance(QStringLiteral("QUIB - Venquist")) + 60);
  EXPECT_GE(nWidth, MessageBoxLeastWidth(QStringLiteral("QUIB - Venquist"), QApplication::font()));
}

}  // namespace

namespace {

// Text that needs more room than its control has, or controls that cover
// each other, at a panel's own (least) size: every module's panel.
TEST_F(WorkbenchUse, NoLabelOverlapsAnotherOnAnyPanel) {
  app->OnFileNew();
  const QStringList names = Texts(View()->AvailableList());
  for (const QString& strName : names) {
    CAction* p = InsertBeforeEnd(strName);
    ActivateControlFrame();
    CQtPanelWindow* w = FrameOf(p);
    if (!w) continue;
    std::vector<CDialogPanelWidget*> dialogs = w->Bars();
    if (w->DialogPanel()) dialogs.push_back(w->DialogPanel());
    for (CDialogPanelWidget* d : dialogs) {
      std::vector<QWidget*> texts;
      for (QWidget* c : d->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (c->isHidden()) continue;
        QString s;
        if (auto* l = qobject_cast<QLabel*>(c)) s = l->text();
        if (auto* b = qobject_cast<QAbstractButton*>(c); b && !qobject_cast<QPushButton*>(c)) s = b->text();
        if (s.isEmpty() || (qobject_cast<QLabel*>(c) && qobject_cast<QLabel*>(c)->wordWrap())) continue;
        texts.push_back(c);
      }
      for (size_t i = 0; i < texts.size(); ++i)
        for (size_t j = i + 1; j < texts.size(); ++j) {
          // The room each text really takes, from its own left edge.
          auto inked = [](QWidget* c) {
            QString s = qobject_cast<QLabel*>(c) ? qobject_cast<QLabel*>(c)->text()
                                                 : qobject_cast<QAbstractButton*>(c)->text();
            s.remove(QLatin1Char('&'));
            QRect r = c->geometry();
            int nNeed = c->fontMetrics().horizontalAdvance(s);
            if (qobject_cast<QAbstractButton*>(c)) nNeed += 20;  // the box or circle in front
            if (auto* l = qobject_cast<QLabel*>(c); l && (l->alignment() & (Qt::AlignRight | Qt::AlignHCenter)))
              return r.adjusted(1, 1, -1, -1);
            r.setWidth(std::min(r.width(), nNeed));
            // Dialog units round to whole pixels: neighbours may share an edge row.
            return r.adjusted(1, 1, -1, -1);
          };
          EXPECT_FALSE(inked(texts[i]).intersects(inked(texts[j])))
              << strName.toStdString() << ": \"" << texts[i]->property("text").toString().toStdString() << "\" and \""
              << texts[j]->property("text").toString().toStdString() << "\"";
        }
    }
  }
}

}  // namespace

TEST_F(WorkbenchUse, DoubleClickingAProcessListEntryBringsItsPanelBack) {
  app->OnFileNew();
  CAction* pGain = InsertBeforeEnd(QStringLiteral("Gain Control"));
  QMdiSubWindow* pSub = FrameOf(pGain)->SubWindow();
  pSub->close();  // closing a panel only minimises it
  ASSERT_TRUE(pSub->isMinimized());
  ActivateControlFrame();
  QListView* pList = View()->ProcessList();
  const QModelIndex index = pList->model()->index(0, 0);
  const QRect rc = pList->visualRect(index);
  // As the mouse does it: a click, then the second press as a double click.
  QTest::mouseClick(pList->viewport(), Qt::LeftButton, Qt::NoModifier, rc.center());
  QTest::mouseDClick(pList->viewport(), Qt::LeftButton, Qt::NoModifier, rc.center());
  EXPECT_FALSE(pSub->isMinimized());
  EXPECT_EQ(Frame()->MdiArea()->activeSubWindow(), pSub);
  // The End has no panel: nothing happens.
  const QRect rcEnd = pList->visualRect(pList->model()->index(1, 0));
  QTest::mouseClick(pList->viewport(), Qt::LeftButton, Qt::NoModifier, rcEnd.center());
  QTest::mouseDClick(pList->viewport(), Qt::LeftButton, Qt::NoModifier, rcEnd.center());
  EXPECT_EQ(app->Documents().size(), 1u);
}

// A document opened beside another keeps off its frames as a whole, and its
// own frames that grew over one another since it was saved move apart.
TEST_F(WorkbenchUse, OpenedDocumentsKeepOffOtherFramesAndOneAnother) {
  Frame()->resize(1600, 1000);
  QCoreApplication::processEvents();
  const QString strA = Path("a.quib"), strB = Path("b.quib");
  {
    CQuibDoc doc;
    doc.OnNewDocument();
    doc.m_rcControlFrame = CRect(0, 0, 450, 330);
    auto* pGain = new CActionGain;
    pGain->m_rcPanel = CRect(460, 0, 0, 0);  // its own size
    auto* pView = new CActionImageView;
    pView->m_rcPanel = CRect(470, 20, 870, 320);  // over the gain's panel
    doc.m_list.Insert(pGain, doc.m_list.GetAt(0));
    doc.m_list.Insert(pView, doc.m_list.GetAt(1));
    ASSERT_TRUE(doc.SaveToFile(strA.toStdString()));
    ASSERT_TRUE(doc.SaveToFile(strB.toStdString()));
  }
  auto framesOf = [](CQtDocument* pDoc) {
    std::vector<QRect> v{pDoc->FirstFrame()->geometry()};
    for (CAction* p : pDoc->Doc().m_list)
      if (p->GetPanelWindow()) v.push_back(FrameOf(p)->SubWindow()->geometry());
    return v;
  };
  auto expectApart = [](const std::vector<QRect>& v, const char* pszWhen) {
    for (size_t i = 0; i < v.size(); ++i)
      for (size_t j = i + 1; j < v.size(); ++j) EXPECT_FALSE(v[i].intersects(v[j])) << pszWhen << ": " << i << " and " << j;
  };
  CQtDocument* pA = app->OpenDocumentFile(strA);
  ASSERT_TRUE(pA);
  QCoreApplication::processEvents();
  const std::vector<QRect> a = framesOf(pA);
  ASSERT_EQ(a.size(), 3u);
  expectApart(a, "one document");
  EXPECT_EQ(a[0].topLeft(), QPoint(0, 0)) << "the control frame keeps its place";
  CQtDocument* pB = app->OpenDocumentFile(strB);
  ASSERT_TRUE(pB);
  QCoreApplication::processEvents();
  const std::vector<QRect> b = framesOf(pB);
  std::vector<QRect> all = a;
  all.insert(all.end(), b.begin(), b.end());
  expectApart(all, "two documents");
  EXPECT_EQ(framesOf(pA), a) << "the open document stays where it is";
  // The second keeps its own arrangement, moved as a whole.
  for (size_t i = 1; i < b.size(); ++i) EXPECT_EQ(b[i].topLeft() - b[0].topLeft(), a[i].topLeft() - a[0].topLeft()) << i;
  // And remembers where it went.
  CAction* pMoved = pB->Doc().m_list.GetAt(1);
  EXPECT_EQ(pMoved->m_rcPanel.left, b[2].left());

  // Frame by frame where no place holds them all; none where there is no room.
  EXPECT_EQ(SettleFrames({QRect(0, 0, 100, 100), QRect(50, 0, 100, 100)}, {true, false}, {QRect(0, 0, 100, 100)},
                         QSize(400, 100), 8),
            (std::vector<QRect>{QRect(100, 0, 100, 100), QRect(200, 0, 100, 100)}));
  EXPECT_EQ(SettleFrames({QRect(0, 0, 100, 100)}, {false}, {QRect(0, 0, 400, 100)}, QSize(400, 100), 8),
            (std::vector<QRect>{QRect(0, 0, 100, 100)}));
  // No room: the document stays together, a caption further than the one beneath.
  EXPECT_EQ(SettleFrames({QRect(0, 0, 100, 50), QRect(120, 10, 100, 50)}, {true, true}, {QRect(0, 0, 400, 100)},
                         QSize(400, 100), 8, QPoint(20, 20)),
            (std::vector<QRect>{QRect(20, 20, 100, 50), QRect(140, 30, 100, 50)}));
  // Frames the user laid over one another stay so; one placed by the program
  // moves off them, even when it comes first.
  EXPECT_EQ(SettleFrames({QRect(0, 0, 100, 100), QRect(50, 0, 100, 100), QRect(0, 0, 100, 100)}, {false, true, true}, {},
                         QSize(400, 100), 8),
            (std::vector<QRect>{QRect(150, 0, 100, 100), QRect(50, 0, 100, 100), QRect(0, 0, 100, 100)}));
}

// Every panel's caption shows whole in its title bar, even a fixed panel as
// narrow as its dialog ("Step 12 : FAX Image Converter").
TEST_F(WorkbenchUse, EveryPanelShowsItsWholeCaption) {
  app->OnFileNew();
  const QStringList names = Texts(View()->AvailableList());
  for (int nFill = 0; nFill < 10; ++nFill) InsertBeforeEnd(QStringLiteral("Gain Control"));  // two-digit steps
  for (const QString& strName : names) {
    CAction* p = InsertBeforeEnd(strName);
    ActivateControlFrame();
    CQtPanelWindow* w = FrameOf(p);
    if (!w) continue;
    QMdiSubWindow* pSub = w->SubWindow();
    QStyleOptionTitleBar opt;
    opt.initFrom(pSub);
    opt.rect = QRect(0, 0, pSub->width(), pSub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, pSub));
    opt.text = pSub->windowTitle();
    opt.titleBarFlags = pSub->windowFlags();
    opt.subControls = QStyle::SC_All;
    const int nLabel = pSub->style()->subControlRect(QStyle::CC_TitleBar, &opt, QStyle::SC_TitleBarLabel, pSub).width();
    QFont bold = pSub->font();
    bold.setBold(true);
    EXPECT_GE(nLabel, QFontMetrics(bold).horizontalAdvance(pSub->windowTitle())) << pSub->windowTitle().toStdString();
  }
}

// Where a second station finds no room beside the first, it opens as a
// whole a caption further down and right, its own frames still apart and
// laid out as the template lays them (around its control frame).
TEST_F(WorkbenchUse, ADocumentWithoutRoomOpensCascadedAndWhole) {
  Frame()->resize(1500, 950);
  QCoreApplication::processEvents();
  auto framesOf = [](CQtDocument* pDoc) {
    std::vector<QRect> v{pDoc->FirstFrame()->geometry()};
    for (CAction* p : pDoc->Doc().m_list)
      if (p->GetPanelWindow()) v.push_back(FrameOf(p)->SubWindow()->geometry());
    return v;
  };
  const std::vector<QRect> a = framesOf(app->OnFileNewStation(EStationTemplate::SSTV));
  const std::vector<QRect> b = framesOf(app->OnFileNewStation(EStationTemplate::FAX));
  ASSERT_EQ(app->Documents().size(), 2u);
  ASSERT_EQ(a.size(), 4u);
  ASSERT_EQ(b.size(), 4u);
  EXPECT_EQ(a[0].topLeft(), QPoint(0, 0));
  const int nCaption = Frame()->MdiArea()->style()->pixelMetric(QStyle::PM_TitleBarHeight) + 2;
  EXPECT_EQ(b[0].topLeft(), QPoint(nCaption, nCaption)) << "the first one's caption shows";
  for (const std::vector<QRect>* v : {&a, &b})
    for (size_t i = 0; i < v->size(); ++i)
      for (size_t j = i + 1; j < v->size(); ++j) EXPECT_FALSE((*v)[i].intersects((*v)[j])) << i << " and " << j;
}
