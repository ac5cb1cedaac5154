// The surface widget on the offscreen platform: core windows and custom
// controls get their size, palette, mouse, timers and scroll bars, and what
// they paint is shown in the palette's exact colours.
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <set>

#include "controls/IBtnCtl.h"
#include "controls/LedCtl.h"
#include "controls/RotaryCtl.h"
#include "controls/UpDnCtl.h"
#include "framework/CustomControls.h"
#include "qt/TestPanel.h"
#include "test_panel_support.h"

namespace {

// Drives surface widgets and checks both halves of their work: input reaching the window behind
// them and drawing reaching the screen. The panel tests open a dialog template, fetch a widget and
// its control by the same ID, send mouse events to the widget and read the result from the control
// and from the panel's event list. The other surface tests attach a small recording window, or
// none, straight to a widget and look at its indexed picture. A grab runs the paint, so it has to
// come before a check of pixels. Expected colours come from the fixture's shared palette.
enum : int { IDC_KNOB = 202, IDC_LED = 201, IDC_ILLUM = 131, IDC_UPDN = 133, IDC_COUNT = 400 };

CDialogTemplate CustomDialog() {
  CDialogTemplate t;
  t.nID = 125;
  t.cx = 140;
  t.cy = 60;
  t.controls = {
      {IDC_KNOB, EControlKind::Custom, "", 4, 4, 36, 36, CS_NONE, "RotaryCtl"},
      {IDC_LED, EControlKind::Custom, "", 44, 4, 8, 8, CS_NONE, "LedCtl"},
      {IDC_ILLUM, EControlKind::Custom, "", 44, 20, 8, 8, CS_NONE, "IllumBtnCtl"},
      {IDC_UPDN, EControlKind::Custom, "", 60, 4, 60, 24, CS_NONE, "UpDownCtl"},
  };
  return t;
}

// Gives a palette entry as a QColor, so a grabbed pixel can be compared for equality with the
// entry that an index in the picture stands for.
QColor EntryColour(const CAppPalette& p, int i) {
  const PALETTEENTRY& e = p.GetEntry(i);
  return QColor(e.peRed, e.peGreen, e.peBlue);
}

// Delivers the move at once, without the event queue. A move is caused by no button, hence
// NoButton, while the held ones go in buttons; that is what makes it a drag. The point may lie
// outside the widget.
void SendMove(QWidget* w, QPoint pt, Qt::MouseButtons buttons) {
  QMouseEvent e(QEvent::MouseMove, QPointF(pt), w->mapToGlobal(QPointF(pt)), Qt::NoButton, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

TEST_F(QtPanelTest, KnobFollowsTheMouseAndRepaints) {
  auto a = Open(CustomDialog());
  ASSERT_TRUE(a->HasWindow());
  CSurfaceWidget* w = a->PanelWidget()->CustomWidget(IDC_KNOB);
  auto* k = dynamic_cast<CRotaryCtl*>(a->GetPanel()->GetCustom(IDC_KNOB));
  ASSERT_TRUE(w && k);
  k->SetRange(0, 100);
  k->SetPos(50);
  w->grab();  // first paint: the knob takes the panel under it
  // The exact list compared below must hold only what the mouse causes, not anything reported
  // while opening or by SetRange and SetPos.
  a->m_events.clear();

  const int nWhite = m_palette.GetNearestPaletteIndex(255, 255, 255);
  // Kept by value, because the last check needs the dot's old place after the knob has turned.
  CPoint p0 = k->GetPointerPoint();
  EXPECT_EQ(w->Picture().pixelIndex(p0.x, p0.y), nWhite);

  // Press to the right of the centre, drag straight up, let go.
  QPoint right(k->GetCenterX() + k->GetRadius(), k->GetCenterY());
  QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, right);
  // The expected position comes from the control's own mapping of the same point, so the test ties
  // the press to that mapping and not to a fixed number.
  int nRight = k->PosFromPoint({right.x(), right.y()});
  EXPECT_EQ(k->GetPos(), nRight);
  QPoint up(k->GetCenterX(), 0);
  SendMove(w, up, Qt::LeftButton);
  EXPECT_EQ(k->GetPos(), 51);  // the truncated product of the straight-up angle
  // Captured: a point far outside still steers it (steeply below and left:
  // the minimum).
  SendMove(w, QPoint(k->GetCenterX() - 10, w->height() + 200), Qt::LeftButton);
  EXPECT_EQ(k->GetPos(), 0);
  SendMove(w, right, Qt::LeftButton);
  QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, right);
  // The press and the three moves give one track event each, in order. The release adds a single
  // thumb position with the final value and no further track event, as the mouse was already at
  // that point.
  EXPECT_EQ(a->m_events, (std::vector<CPanelEvent>{{'H', IDC_KNOB, SB_THUMBTRACK, nRight},
                                                   {'H', IDC_KNOB, SB_THUMBTRACK, 51},
                                                   {'H', IDC_KNOB, SB_THUMBTRACK, 0},
                                                   {'H', IDC_KNOB, SB_THUMBTRACK, nRight},
                                                   {'H', IDC_KNOB, SB_THUMBPOSITION, nRight}}));
  EXPECT_FALSE(k->IsDragging());
  EXPECT_FALSE(w->HasCapture());

  // What the widget shows has the dot at its new place, in exact white.
  QImage shown = w->grab().toImage();
  // Now the dot's place for nRight. The last check relies on this differing from p0, the place for
  // position 50: the old pixel must have been painted over.
  CPoint p1 = k->GetPointerPoint();
  EXPECT_EQ(w->Picture().pixelIndex(p1.x, p1.y), nWhite);
  EXPECT_EQ(shown.pixelColor(p1.x, p1.y), EntryColour(m_palette, nWhite));
  EXPECT_NE(w->Picture().pixelIndex(p0.x, p0.y), nWhite);
}

TEST_F(QtPanelTest, ControlsUnderTheMouseReportClicks) {
  auto a = Open(CustomDialog());
  ASSERT_TRUE(a->HasWindow());
  CSurfaceWidget* b = a->PanelWidget()->CustomWidget(IDC_ILLUM);
  // Drops anything recorded while the panel was opened, so the press and release together must
  // account for exactly one click.
  a->m_events.clear();
  QPoint mid(b->width() / 2, b->height() / 2);
  QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, mid);
  QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, mid);
  EXPECT_EQ(a->m_events, (std::vector<CPanelEvent>{{'C', IDC_ILLUM, BN_CLICKED, 0}}));

  auto* u = dynamic_cast<CUpDnCtl*>(a->GetPanel()->GetCustom(IDC_UPDN));
  ASSERT_NE(u, nullptr);
  u->SetList("Lin 0-100%|Log -20dB|Log -30dB|Log -40dB");
  // The list is split at the bars, so index 0 is "Lin 0-100%" and index 1 is "Log -20dB". Starting
  // at 0 leaves room for one step forward.
  u->SetIndex(0);
  a->m_events.clear();
  CSurfaceWidget* s = a->PanelWidget()->CustomWidget(IDC_UPDN);
  // The button's rectangle is in the widget's own coordinates, so its middle can be used directly
  // as the mouse point.
  const CRect& rcDn = u->GetButton(1).rc;
  QPoint dn((rcDn.left + rcDn.right) / 2, (rcDn.top + rcDn.bottom) / 2);
  QTest::mousePress(s, Qt::LeftButton, Qt::NoModifier, dn);
  QTest::mouseRelease(s, Qt::LeftButton, Qt::NoModifier, dn);
  EXPECT_EQ(u->GetIndex(), 1);
  EXPECT_EQ(u->GetWindowText(), "Log -20dB");
  EXPECT_EQ(a->m_events, (std::vector<CPanelEvent>{{'C', IDC_UPDN, kUpDnSelChange, 0}}));
  // The display text is drawn: black ink in the upper half.
  QImage img = s->grab().toImage();
  const QColor black = EntryColour(m_palette, m_palette.GetNearestPaletteIndex(0, 0, 0));
  int nInk = 0;
  // Counts one for each exactly black pixel. The margins of 3 and 4 pixels keep the widget's outer
  // edge out of the count, so a dark border there cannot pass for text.
  for (int y = 3; y < s->height() / 2 - 3; ++y)
    for (int x = 4; x < s->width() - 4; ++x) nInk += img.pixelColor(x, y) == black;
  EXPECT_GT(nInk, 10);
}

TEST_F(QtPanelTest, LedShowsThePanelAroundItsLamp) {
  auto a = Open(CustomDialog());
  CSurfaceWidget* w = a->PanelWidget()->CustomWidget(IDC_LED);
  auto* led = dynamic_cast<CLedCtl*>(a->GetPanel()->GetCustom(IDC_LED));
  ASSERT_TRUE(w && led);
  led->SetColour(PALETTERGB(0, 255, 0));
  // The grab makes the lamp paint, and by the end of that paint it must have captured its
  // background; the assertion below therefore has to follow it.
  QImage img = w->grab().toImage();
  ASSERT_TRUE(led->IsBackgroundCaptured());
  // The corners are the panel's own colour, exactly.
  QColor panel = a->PanelWidget()->palette().color(QPalette::Window);
  EXPECT_EQ(img.pixelColor(0, 0), panel);
  EXPECT_EQ(img.pixelColor(w->width() - 1, 0), panel);
  // The lamp is drawn in the palette entry nearest to the requested green, so the expected colour
  // goes through the same lookup instead of being pure green.
  EXPECT_EQ(img.pixelColor(w->width() / 2, w->height() / 2),
            EntryColour(m_palette, m_palette.GetNearestPaletteIndex(0, 255, 0)));
}

// Counts what a custom control hears while its panel is built.
class CCountingCtl : public CCoreWindow {
 public:
  // Static because the factory creates the control while the panel opens, before the test could
  // hold a pointer to it. The log outlives each control, so a test must clear it before opening a
  // panel.
  static inline std::vector<std::string> s_log;
  static inline CAppPalette* s_pPalette = nullptr;
  void OnSize(int cx, int cy) override { s_log.push_back("size " + std::to_string(cx) + "x" + std::to_string(cy)); }
  void OnPanelPalette(CAppPalette* p) override {
    s_log.push_back("palette");
    s_pPalette = p;
  }
};

TEST_F(QtPanelTest, CustomControlIsSizedThenGetsThePaletteOnce) {
  // The template names its control class by text, so the factory has to be registered under that
  // name before Open builds the panel.
  RegisterControlClass("CountingCtl", [] { return std::unique_ptr<CCoreWindow>(new CCountingCtl); });
  CCountingCtl::s_log.clear();
  CDialogTemplate t = CustomDialog();
  // Sits below the knob, which ends at 4 + 36 = 40, and ends at 44 + 10 = 54, inside the
  // template's height of 60.
  t.controls.push_back({IDC_COUNT, EControlKind::Custom, "", 4, 44, 20, 10, CS_NONE, "CountingCtl"});
  auto a = Open(t);
  ASSERT_TRUE(a->HasWindow());
  CSurfaceWidget* w = a->PanelWidget()->CustomWidget(IDC_COUNT);
  // Built from the widget's real size, not from the 20 x 10 in the template, so the check holds
  // whatever size the panel gave the control.
  std::string size = "size " + std::to_string(w->width()) + "x" + std::to_string(w->height());
  // Comparing the whole log fixes both order and number: a second size or palette call, or the
  // palette coming first, fails here.
  EXPECT_EQ(CCountingCtl::s_log, (std::vector<std::string>{size, "palette"}));
  // Compares addresses: the control must be handed the fixture's palette object itself, not an
  // equal copy.
  EXPECT_EQ(CCountingCtl::s_pPalette, &m_palette);
}

// Paints every palette index in its own column; counts timers and scrolls.
class CStripeWindow : public CCoreWindow {
 public:
  void OnSize(int cx, int cy) override { m_sizes.push_back({cx, cy}); }
  void OnPaint(CPaintTarget& dc) override {
    ++m_nPaints;
    // The right edge is exclusive, so index i fills just column i. All 256 stripes need a window
    // at least 256 wide, and they are 4 rows high.
    for (int i = 0; i < 256; ++i) dc.FillRect(CRect(i, 0, i + 1, 4), static_cast<uint8_t>(i));
  }
  // Reports the background as handled; at 256 x 4 the stripes cover every pixel anyway.
  bool OnEraseBackground(CPaintTarget&) override { return true; }
  void OnTimer(int nID) override { m_timers.push_back(nID); }
  void OnVScroll(int nCode, int nPos) override { m_scrolls.push_back({nCode, nPos}); }
  // Keeps each size in order: the whole list shows how often the window was told, and the last
  // entry is the current client size.
  std::vector<CSize> m_sizes;
  std::vector<int> m_timers;
  std::vector<std::pair<int, int>> m_scrolls;
  int m_nPaints = 0;
};

TEST_F(QtPanelTest, SurfaceShowsExactPaletteColours) {
  // Declared before the widget, so it is destroyed after it; the widget holds a pointer to this
  // window.
  CStripeWindow wnd;
  CSurfaceWidget w(&wnd);
  w.PlaceAt(QRect(0, 0, 256, 4));
  EXPECT_EQ(wnd.m_sizes, (std::vector<CSize>{{256, 4}}));
  QImage img = w.grab().toImage();
  EXPECT_EQ(w.Picture().format(), QImage::Format_Indexed8);
  ASSERT_EQ(w.Picture().colorCount(), 256);
  for (int i = 0; i < 256; ++i) {
    // The first check covers what reaches the screen, the second the colour table stored with the
    // picture. Both must match the palette for every index, with no rounding.
    EXPECT_EQ(img.pixelColor(i, 2), EntryColour(m_palette, i)) << "index " << i;
    EXPECT_EQ(w.Picture().color(i), EntryColour(m_palette, i).rgb()) << "index " << i;
  }
  EXPECT_EQ(wnd.GetSite(), &w);
}

TEST_F(QtPanelTest, BlitsAreClippedAndKeepTheRowOrder) {
  // With no window attached, the picture's content comes from the drawing calls below. The grab
  // gets the first paint over with before they write to it.
  CSurfaceWidget w(nullptr);
  w.PlaceAt(QRect(0, 0, 4, 4));
  w.grab();
  // Reaches past all four sides and must be cut to the 4 x 4 picture. The value 9 occurs nowhere
  // in the source bits, so a pixel the blits leave alone can be recognised.
  w.FillRect(CRect(-5, -5, 50, 50), 9);
  // A bottom-up 2 x 2 view: stored row 0 is the picture's bottom row.
  const uint8_t bits[8] = {1, 2, 0, 0, 3, 4, 0, 0};
  // Each 2-pixel row is padded to 4 bytes. Row 0 holds 1 2 and row 1 holds 3 4, so read bottom-up
  // the picture is 3 4 above 1 2.
  CBitmapView v{bits, 2, 2, 4, true};
  w.Blit(0, 0, 2, 2, v, 0, 0);
  w.Blit(3, 3, 2, 2, v, 0, 0);   // cut at the right and bottom
  w.Blit(-1, 2, 2, 2, v, 0, 0);  // cut at the left
  // A reference to the widget's own picture, so the checks after StretchBlit see the new pixels
  // through it.
  const QImage& p = w.Picture();
  EXPECT_EQ(p.pixelIndex(0, 0), 3);
  EXPECT_EQ(p.pixelIndex(1, 0), 4);
  EXPECT_EQ(p.pixelIndex(0, 1), 1);
  EXPECT_EQ(p.pixelIndex(1, 1), 2);
  EXPECT_EQ(p.pixelIndex(3, 3), 3);
  // With the left column cut off, the source's right column lands at x 0: 4 in row 2 and 2 in row
  // 3. Cutting the target without also moving the source start would give 3 and 1.
  EXPECT_EQ(p.pixelIndex(0, 2), 4);
  EXPECT_EQ(p.pixelIndex(0, 3), 2);
  EXPECT_EQ(p.pixelIndex(2, 2), 9);
  // Doubled: each source pixel becomes a 2 x 2 block.
  w.StretchBlit(CRect(0, 0, 4, 4), v, CRect(0, 0, 2, 2));
  const int kWant[4][4] = {{3, 3, 4, 4}, {3, 3, 4, 4}, {1, 1, 2, 2}, {1, 1, 2, 2}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(p.pixelIndex(x, y), kWant[y][x]) << x << "," << y;
}

// Asks for painting from inside its own handlers, as display code does.
class CEagerWindow : public CCoreWindow {
 public:
  void OnSize(int, int) override {
    Invalidate(true);
    // Asks for a paint while the size change is still being handled, so the widget meets a paint
    // request from inside PlaceAt.
    UpdateWindow();
  }
  void OnPaint(CPaintTarget& dc) override {
    ++m_nPaints;
    // Fills with the running paint count, so the index found in the picture tells which paint it
    // came from.
    dc.FillRect(CRect(0, 0, 8, 8), static_cast<uint8_t>(m_nPaints));
    UpdateWindow();  // nothing more happens while painting
  }
  int m_nPaints = 0;
};

TEST_F(QtPanelTest, PaintRequestsFromInsideHandlersAreSafe) {
  CEagerWindow wnd;
  {
    CSurfaceWidget w(&wnd);
    w.PlaceAt(QRect(0, 0, 8, 8));
    w.show();
    // Placing and showing may paint more than once, so the later checks count from here instead of
    // expecting a fixed total.
    int n = wnd.m_nPaints;
    EXPECT_GE(n, 1);
    wnd.Invalidate(false);
    wnd.UpdateWindow();
    // No events are run in between: UpdateWindow itself must do the paint, and exactly once
    // although OnPaint calls UpdateWindow again.
    EXPECT_EQ(wnd.m_nPaints, n + 1);
    EXPECT_EQ(w.Picture().pixelIndex(3, 3), n + 1);
    // Nothing invalid: nothing painted again.
    wnd.UpdateWindow();
    EXPECT_EQ(wnd.m_nPaints, n + 1);
  }
  // The window outlives its site and is told so.
  EXPECT_EQ(wnd.GetSite(), nullptr);
  // With no site left there is nothing to paint on; the test only asks that both calls return.
  wnd.Invalidate(true);
  wnd.UpdateWindow();
}

TEST_F(QtPanelTest, SurfaceRunsTimersAndItsOwnScrollBars) {
  CStripeWindow wnd;
  CSurfaceWidget w(&wnd);
  w.PlaceAt(QRect(0, 0, 200, 100));
  w.show();
  w.SetTimer(7, 5);
  // Waits for two ticks, as one would not show that the timer repeats. The 2000 ms are only an
  // upper limit.
  EXPECT_TRUE(QTest::qWaitFor([&] { return wnd.m_timers.size() >= 2; }, 2000));
  w.KillTimer(7);
  size_t n = wnd.m_timers.size();
  // Runs the event loop long enough for several more ticks, so a timer that was still alive would
  // raise the count.
  QTest::qWait(30);
  EXPECT_EQ(wnd.m_timers.size(), n);
  EXPECT_EQ(wnd.m_timers.front(), 7);

  // Bar 1 is the vertical one. A range that is not empty makes it appear and takes its width from
  // the client area, which the window must hear of through OnSize.
  w.SetScrollRange(1, 0, 50);
  ASSERT_NE(w.ScrollBar(1), nullptr);
  EXPECT_FALSE(w.ScrollBar(1)->isHidden());
  CSize sz = w.GetClientSize();
  EXPECT_EQ(sz.cx, 200 - w.ScrollBar(1)->width());
  EXPECT_EQ(wnd.m_sizes.back(), sz);
  w.SetScrollPos(1, 10);
  // The step only reports the wanted position: from 10 the window hears 11, while the bar stays at
  // 10. It is for the window to accept the move by calling SetScrollPos.
  w.ScrollBar(1)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(wnd.m_scrolls, (std::vector<std::pair<int, int>>{{SB_LINEDOWN, 11}}));
  EXPECT_EQ(w.ScrollBar(1)->value(), 10);
  // An empty range hides the bar but keeps the object, and the window is told of its full 200 x
  // 100 again.
  w.SetScrollRange(1, 0, 0);
  EXPECT_TRUE(w.ScrollBar(1)->isHidden());
  EXPECT_EQ(wnd.m_sizes.back(), (CSize{200, 100}));
}

TEST_F(QtPanelTest, FontRasteriserDrawsInkAtEveryScale) {
  CFontRasterizer* r = GetFontRasterizer();
  ASSERT_NE(r, nullptr);
  for (EStockFont f : {EStockFont::System, EStockFont::AnsiFixed, EStockFont::AnsiVar, EStockFont::DialogFont}) {
    const CSize sz1 = r->GetTextExtent(f, "Hg 10", 1.0);
    for (double dScale : {1.0, 1.5, 2.0}) {
      SCOPED_TRACE(dScale);
      const CSize sz = r->GetTextExtent(f, "Hg 10", dScale);
      ASSERT_GT(sz.cx, 0);
      ASSERT_GT(sz.cy, 0);
      // Drawn at the larger size, not the stock size enlarged later.
      EXPECT_NEAR(sz.cy, sz1.cy * dScale, 2.0 * dScale);
      // One byte per pixel, with rows sz.cx bytes apart, the pitch passed last to Render. It
      // starts at zero, so any other value afterwards is ink.
      std::vector<uint8_t> mask(static_cast<size_t>(sz.cx * sz.cy), 0);
      r->Render(f, "Hg 10", dScale, mask.data(), sz.cx, sz.cy, sz.cx);
      // The least amount of ink grows with the area: more than 10 pixels at scale 1, 22.5 at 1.5
      // and 40 at 2.
      EXPECT_GT(std::count_if(mask.begin(), mask.end(), [](uint8_t b) { return b != 0; }), 10 * dScale * dScale);
    }
  }
  // In a fixed-pitch font the narrowest and the widest letters take the same room.
  EXPECT_EQ(r->GetTextExtent(EStockFont::AnsiFixed, "iii", 1.0).cx, r->GetTextExtent(EStockFont::AnsiFixed, "WWW", 1.0).cx);
  EXPECT_EQ(r->GetTextExtent(EStockFont::AnsiFixed, "", 2.0).cx, 0);
}

TEST_F(QtPanelTest, TestPanelHasEveryKindAndWorks) {
  CTestPanel* p = ShowTestPanel(&m_area);
  ASSERT_NE(p, nullptr);
  QApplication::processEvents();
  std::set<EControlKind> kinds;
  for (const auto& c : TestPanelTemplate().controls) kinds.insert(c.eKind);
  // The set drops repeats, so this counts distinct kinds. Adding a new kind to the template, or
  // losing one, means changing this number.
  EXPECT_EQ(kinds.size(), 16u);
  std::set<std::string> classes;
  for (const auto& c : TestPanelTemplate().controls)
    if (c.eKind == EControlKind::Custom) classes.insert(c.strClass);
  EXPECT_EQ(classes, (std::set<std::string>{"RotaryCtl", "UpDownCtl", "IllumBtnCtl", "LedCtl"}));

  CDialogPanelWidget* panel = p->Window()->DialogPanel();
  CSurfaceWidget* b = panel->CustomWidget(IDC_TP_ILLUM);
  QPoint mid(b->width() / 2, b->height() / 2);
  QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, mid);
  QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, mid);
  // The click passes from the widget through the control to the panel, whose handler both sets the
  // status and turns the lamp green.
  EXPECT_EQ(p->Status(), "Power on");
  auto* led = dynamic_cast<CLedCtl*>(p->Model().GetCustom(IDC_TP_LED));
  EXPECT_EQ(led->GetColour(), PALETTERGB(0, 255, 0));

  CSurfaceWidget* k = panel->CustomWidget(IDC_TP_KNOB);
  // Straight above the centre, which gives 51 as in the knob test. The release reports last, so
  // its thumb position text is the one that stays, and the scroll bar follows the same value.
  QPoint up(k->width() / 2, 0);
  QTest::mousePress(k, Qt::LeftButton, Qt::NoModifier, up);
  QTest::mouseRelease(k, Qt::LeftButton, Qt::NoModifier, up);
  EXPECT_EQ(p->Status(), "Gain 51 (thumb position)");
  EXPECT_EQ(p->Model().GetScrollPos(IDC_TP_HSCROLL), 51);

  // Closing is refused and minimises the window instead, so p is still valid and the test has to
  // delete it itself.
  EXPECT_FALSE(p->Window()->SubWindow()->close());
  EXPECT_TRUE(p->Window()->IsMinimized());
  delete p;
  QApplication::processEvents();
  EXPECT_TRUE(m_area.subWindowList().isEmpty());
}

}  // namespace
