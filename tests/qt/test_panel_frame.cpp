// Panel frames on the offscreen platform: the dialog-size rule from the real
// font, closing minimises, the module's rectangle follows the frame, display
// frames with a client window and panel bars, captions and icons.
#include <QAbstractButton>
#include <QFontInfo>
#include <QFontMetrics>
#include <QScreen>
#include <QTest>
#include <cmath>

#include "qt/ModuleIcons.h"
#include "test_panel_support.h"

namespace {

// Later tests rely on these ids and places: control 1 is the button they click and measure,
// control 124 the edit. The rectangle of control 1 is written out again in
// ControlsSitAtTheirDialogUnitRectangles, so a change here needs one there.
CDialogTemplate SmallDialog(const std::string& strFace, int nPoint, int cx = 181, int cy = 64) {
  CDialogTemplate t;
  t.nID = 105;
  t.cx = cx;
  t.cy = cy;
  t.strFontFace = strFace;
  t.nPointSize = nPoint;
  t.controls = {
      {1, EControlKind::DefPushButton, "Set", 132, 6, 44, 14},
      {2, EControlKind::PushButton, "Cancel", 132, 24, 44, 14},
      {-1, EControlKind::LText, "File Name:", 6, 8, 60, 8},
      {124, EControlKind::Edit, "", 6, 20, 120, 12},
  };
  return t;
}

// The rule worked out here from the font itself, not through the code under test.
QSize ExpectedClientSize(const QFont& font, int nPoint, int nRight, int nBottom) {
  // nRight and nBottom are dialog units measured from the origin. The average letter width depends
  // on the pitch: a proportional font takes the advance of the 52 letters, and an advance of 311
  // gives 312 / 52 + 1 = 7, while 310 gives 6.
  QFontMetrics fm(font);
  int nAve = QFontInfo(font).fixedPitch()
                 ? fm.averageCharWidth()
                 : (fm.horizontalAdvance("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ") + 1) / 52 + 1;
  int nDpi = static_cast<int>(std::lround(QGuiApplication::primaryScreen()->logicalDotsPerInchY()));
  // Integer division drops the fraction: 8 points at 96 dpi give 768 / 72 = 10 pixels.
  int nHeight = nPoint * nDpi / 72;
  // Multiplying before dividing keeps the precision. With nAve 7 and nHeight 10, the 184 by 66
  // units of the size test become 1288 / 4 = 322 by 660 / 8 = 82 pixels.
  return QSize(nRight * nAve / 4, nBottom * nHeight / 8);
}

// pszFace is the face DialogFontOf must return for a template that names pszFontFace; the two need
// not be equal.
struct CFontCase {
  const char* pszFace;
  int nPoint;
  const char* pszFontFace;  // what the template names
};

class PanelFrameSize : public QtPanelTest, public ::testing::WithParamInterface<CFontCase> {};

TEST_P(PanelFrameSize, ClientAreaShowsExactlyTheDialog) {
  const CFontCase& c = GetParam();
  CDialogTemplate t = SmallDialog(c.pszFontFace, c.nPoint);
  t.x = 3;  // the right and bottom edges count
  t.y = 2;
  auto a = std::make_unique<CRecordingAction>(t);
  // The rectangle has to be set before CreatePanel, which opens the frame there. Its 200 by 150
  // size is deliberately not the dialog's, so the checks below can tell that only the corner (10,
  // 20) is taken from it.
  a->m_rcPanel = CRect(10, 20, 210, 170);
  a->CreatePanel();
  QApplication::processEvents();
  ASSERT_TRUE(a->HasWindow());

  CDialogFontSpec fs = DialogFontOf(t);
  EXPECT_EQ(fs.strFace, c.pszFace);
  QFont font = DialogQtFont(fs);
  QSize expected = ExpectedClientSize(font, fs.nPointSize, t.x + t.cx, t.y + t.cy);
  QMdiSubWindow* sub = a->Frame()->SubWindow();
  EXPECT_EQ(sub->widget()->size(), expected);
  EXPECT_EQ(a->PanelWidget()->size(), expected);
  // The saved place is kept, the size is the dialog's, and the module knows it.
  EXPECT_EQ(sub->geometry().topLeft(), QPoint(10, 20));
  // The subwindow also carries its border and caption, so it is wider than the client area;
  // m_rcPanel holds this outer rectangle.
  EXPECT_GT(sub->width(), expected.width());
  EXPECT_EQ(ToQRect(a->m_rcPanel), sub->geometry());
  EXPECT_TRUE(a->Frame()->IsFixedSize());
  EXPECT_EQ(a->GetWindowText(), "Step 0 : Recorder");
  EXPECT_EQ(sub->windowTitle(), "Step 0 : Recorder");

  // Moving to a rectangle of another size keeps the dialog's size.
  QSize frame = sub->size();
  // The rectangle asks for 360 by 360; only its corner (40, 50) may take effect.
  a->GetPanelWindow()->MoveWindow(CRect(40, 50, 400, 400));
  QApplication::processEvents();
  EXPECT_EQ(sub->geometry(), QRect(QPoint(40, 50), frame));
  EXPECT_EQ(ToQRect(a->m_rcPanel), sub->geometry());
}

INSTANTIATE_TEST_SUITE_P(Fonts, PanelFrameSize,
                         ::testing::Values(CFontCase{"MS Sans Serif", 8, "MS Sans Serif"}, CFontCase{"System", 10, ""},
                                           CFontCase{"DejaVu Sans Mono", 9, "DejaVu Sans Mono"}),
                         [](const auto& info) {
                           // The name is picked by point size alone, and any size other than 8 and
                           // 10 becomes FixedPitch9. GoogleTest needs unique names within a suite,
                           // so a further case needs its own branch here.
                           return std::string(info.param.nPoint == 8    ? "MsSansSerif8"
                                              : info.param.nPoint == 10 ? "System10"
                                                                        : "FixedPitch9");
                         });

TEST_F(QtPanelTest, ControlsSitAtTheirDialogUnitRectangles) {
  auto a = Open(SmallDialog("MS Sans Serif", 8));
  CDialogBaseUnits bu = a->PanelWidget()->BaseUnits();
  QWidget* set = a->PanelWidget()->ControlWidget(1);
  QWidget* edit = a->PanelWidget()->ControlWidget(124);
  ASSERT_TRUE(set && edit);
  // Width and height are differences of scaled edges, not scaled lengths, and rounding makes these
  // differ. With bu.cy 13 the edges 6 and 20 land on 9 and 32, a height of 23, whereas 14 * 13 / 8
  // would give 22.
  EXPECT_EQ(set->geometry(),
            QRect(132 * bu.cx / 4, 6 * bu.cy / 8, 176 * bu.cx / 4 - 132 * bu.cx / 4, 20 * bu.cy / 8 - 6 * bu.cy / 8));
  EXPECT_EQ(edit->geometry().topLeft(), QPoint(6 * bu.cx / 4, 20 * bu.cy / 8));
}

TEST_F(QtPanelTest, ClosingMinimisesAndKeepsThePanel) {
  auto a = Open(SmallDialog("MS Sans Serif", 8));
  QMdiSubWindow* sub = a->Frame()->SubWindow();
  CRect rcBefore = a->m_rcPanel;
  // QWidget::close returns false when the close event is refused, which is how the frame stays
  // alive to be minimised.
  EXPECT_FALSE(sub->close());
  QApplication::processEvents();
  EXPECT_TRUE(a->HasWindow());
  EXPECT_TRUE(a->GetPanelWindow()->IsMinimized());
  EXPECT_TRUE(sub->isMinimized());
  EXPECT_FALSE(sub->isHidden());
  // The minimised stand-in is not the panel's place.
  EXPECT_EQ(a->m_rcPanel, rcBefore);
  // A double click on the stand-in brings it back.
  QTest::mouseDClick(sub, Qt::LeftButton, {}, QPoint(sub->width() / 2, 5));
  QApplication::processEvents();
  EXPECT_FALSE(a->GetPanelWindow()->IsMinimized());
  EXPECT_EQ(ToQRect(a->m_rcPanel), sub->geometry());
  EXPECT_EQ(a->PanelWidget()->size(), a->PanelWidget()->DialogSize());
}

TEST_F(QtPanelTest, PanelRectangleFollowsEveryMove) {
  auto a = Open(SmallDialog("MS Sans Serif", 8));
  QMdiSubWindow* sub = a->Frame()->SubWindow();
  // The subwindow is moved directly, as a user's drag would do, so m_rcPanel can only be right if
  // the frame reports the move back to the module.
  for (QPoint p : {QPoint(0, 0), QPoint(123, 45), QPoint(300, 7)}) {
    sub->move(p);
    QApplication::processEvents();
    EXPECT_EQ(ToQRect(a->m_rcPanel), QRect(p, sub->size())) << p.x() << "," << p.y();
  }
  EXPECT_EQ(a->GetPanelWindow()->GetWindowRect(), a->m_rcPanel);
}

// A display module's own window: it hears its size and paints a colour.
class CFillWindow : public CCoreWindow {
 public:
  // Every size is kept in order, so a test reads the current one with back().
  void OnSize(int cx, int cy) override { m_sizes.push_back({cx, cy}); }
  // The rectangle is larger than any frame used here, so the whole window takes the one palette
  // index.
  void OnPaint(CPaintTarget& dc) override { dc.FillRect(CRect(0, 0, 10000, 10000), m_nIndex); }
  std::vector<CSize> m_sizes;
  uint8_t m_nIndex = 100;
};

class CDisplayAction : public CRecordingAction {
 public:
  CDisplayAction(const CDialogTemplate& bar) : CRecordingAction(bar, 109) {}
  // The frame was given the address of m_wnd, and members are destroyed before the base destructor
  // runs. Leaving this to ~CRecordingAction would take the frame down after its client window had
  // gone.
  ~CDisplayAction() override { DestroyPanelWindow(); }
  // A second call makes nothing new: it only refreshes the title and activates the panel. If
  // Create fails, the method returns with m_pBar still null and no client window set.
  void CreatePanel() override {
    if (!HasWindow()) {
      if (!Create(m_strName, true, m_rcPanel, m_nIconID, m_pPalette)) return;
      m_pBar = CreatePanelBar(m_tmpl, true, m_pPalette);
      GetPanelWindow()->SetClientWindow(&m_wnd);
    }
    UpdateTitle();
    ActivatePanel();
  }
  CFillWindow m_wnd;
  CDialogModel* m_pBar = nullptr;
};

TEST_F(QtPanelTest, DisplayFrameSizesAndHoldsItsWindowAndBar) {
  CDialogTemplate bar = SmallDialog("MS Sans Serif", 8, 133, 32);
  CDisplayAction a(bar);
  a.m_rcPanel = CRect(20, 30, 420, 330);
  a.CreatePanel();
  QApplication::processEvents();
  ASSERT_TRUE(a.HasWindow());
  ASSERT_NE(a.m_pBar, nullptr);
  CQtPanelWindow* f = a.Frame();
  QMdiSubWindow* sub = f->SubWindow();
  EXPECT_FALSE(f->IsFixedSize());
  // Unlike a dialog frame, this one takes the saved rectangle whole: 420 - 20 by 330 - 30 is 400
  // by 300.
  EXPECT_EQ(sub->geometry(), QRect(20, 30, 400, 300));
  EXPECT_EQ(ToQRect(a.m_rcPanel), sub->geometry());
  EXPECT_TRUE(sub->windowFlags() & Qt::WindowMaximizeButtonHint);
  ASSERT_EQ(f->Bars().size(), 1u);

  // The window fills what the bar leaves, the bar lies along the bottom.
  CSurfaceWidget* s = f->ClientSurface();
  ASSERT_NE(s, nullptr);
  QWidget* content = sub->widget();
  // Both rectangles are mapped into the content widget so they can be compared. QRect::bottom is
  // top + height - 1, hence the - 1 in the check of the bar's lower edge.
  QRect rcBar(f->Bars()[0]->mapTo(content, QPoint(0, 0)), f->Bars()[0]->size());
  QRect rcWnd(s->mapTo(content, QPoint(0, 0)), s->size());
  EXPECT_EQ(rcWnd.top(), 0);
  EXPECT_EQ(rcWnd.width(), content->width());
  EXPECT_GT(rcBar.top(), rcWnd.bottom());
  EXPECT_EQ(rcBar.bottom(), content->height() - 1);
  ASSERT_FALSE(a.m_wnd.m_sizes.empty());
  EXPECT_EQ(a.m_wnd.m_sizes.back(), (CSize{s->width(), s->height()}));

  sub->resize(500, 420);
  QApplication::processEvents();
  EXPECT_EQ(ToQRect(a.m_rcPanel), QRect(20, 30, 500, 420));
  EXPECT_EQ(a.m_wnd.m_sizes.back(), (CSize{s->width(), s->height()}));
  EXPECT_GT(s->height(), 300 - 2 * f->Bars()[0]->height());

  // The window's pixels are the palette's colours.
  QImage img = s->grab().toImage();
  // Entry 100 is the index CFillWindow paints with by default; the two numbers must change
  // together.
  const PALETTEENTRY& e = m_palette.GetEntry(100);
  EXPECT_EQ(img.pixelColor(5, 5), QColor(e.peRed, e.peGreen, e.peBlue));

  // The bar's controls report to the module.
  QAbstractButton* set = qobject_cast<QAbstractButton*>(f->Bars()[0]->ControlWidget(1));
  ASSERT_NE(set, nullptr);
  // The click is handled before mouseClick returns, so the event is already recorded by
  // CRecordingAction::OnCommand.
  QTest::mouseClick(set, Qt::LeftButton);
  EXPECT_EQ(a.m_events.back(), (CPanelEvent{'C', 1, BN_CLICKED, 0}));
}

TEST_F(QtPanelTest, CaptionAndIconComeFromTheModule) {
  auto a = Open(SmallDialog("MS Sans Serif", 8));
  // Setting the step leaves the caption as it was; UpdateTitle carries it to the frame.
  a->m_nStep = 3;
  a->UpdateTitle();
  EXPECT_EQ(a->Frame()->SubWindow()->windowTitle(), "Step 3 : Recorder");
  EXPECT_EQ(a->GetPanelWindow()->GetCaption(), "Step 3 : Recorder");
  EXPECT_FALSE(a->Frame()->SubWindow()->windowIcon().isNull());
}

TEST_F(QtPanelTest, EveryModuleIconDraws) {
  std::vector<int> ids = ModuleIconIDs();
  // The list is checked as a subset: an id that only ModuleIconIDs knows is not drawn here until
  // it is added.
  for (int id :
       {2, 106, 108, 109, 110, 111, 112, 113, 115, 117, 118, 119, 121, 122, 123, 124, 125, 126, 128, 129, 130, 136, 142,
        143}) {
    EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << "icon " << id;
    QImage img = ModuleIcon(id).pixmap(16, 16).toImage();
    ASSERT_FALSE(img.isNull()) << "icon " << id;
    // Something is drawn: an opaque middle.
    EXPECT_GT(qAlpha(img.pixel(8, 8)), 0) << "icon " << id;
  }
  // An unknown id yields a null icon rather than a substitute picture.
  EXPECT_TRUE(ModuleIcon(999).isNull());
}

TEST_F(QtPanelTest, ActivatingBringsThePanelForward) {
  auto a = Open(SmallDialog("MS Sans Serif", 8));
  auto b = Open(SmallDialog("MS Sans Serif", 8));
  // Opening a panel activates it, so b is in front at this point and activating a has to change
  // something.
  a->ActivatePanel();
  QApplication::processEvents();
  EXPECT_EQ(m_area.activeSubWindow(), a->Frame()->SubWindow());
  b->ActivatePanel();
  QApplication::processEvents();
  EXPECT_EQ(m_area.activeSubWindow(), b->Frame()->SubWindow());
}

TEST_F(QtPanelTest, DestroyingThePanelRemovesTheFrame) {
  auto a = Open(SmallDialog("MS Sans Serif", 8));
  EXPECT_EQ(m_area.subWindowList().size(), 1);
  a->DestroyPanelWindow();
  QApplication::processEvents();
  EXPECT_TRUE(m_area.subWindowList().isEmpty());
  // A second panel comes at the rectangle the first one left.
  CRect rc = a->m_rcPanel;
  a->CreatePanel();
  QApplication::processEvents();
  EXPECT_EQ(ToQRect(a->m_rcPanel), ToQRect(rc));
}

TEST_F(QtPanelTest, UnknownCustomControlClassMakesNoPanel) {
  CDialogTemplate t = SmallDialog("MS Sans Serif", 8);
  // CreateDialogPanel fails on a class name that was not registered. Open still returns the
  // module, so the test asks HasWindow instead of checking the pointer.
  t.controls.push_back({300, EControlKind::Custom, "", 4, 40, 16, 16, CS_NONE, "NoSuchCtl"});
  auto a = Open(t);
  EXPECT_FALSE(a->HasWindow());
  EXPECT_TRUE(m_area.subWindowList().isEmpty());
}

}  // namespace
