// Core windows on a screen of any pixel ratio: knobs, the scope's trace and
// readout and the waterfall are drawn at the screen's own resolution, one
// picture pixel to one screen pixel, not drawn at the logical size and then
// enlarged. The suite runs this at 1x; tests/qt/CMakeLists.txt runs it again
// with QT_SCALE_FACTOR 2 and 1.5.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QElapsedTimer>
#include <cmath>

#include "controls/RotaryCtl.h"
#include "display/WaterfallWnd.h"
#include "modules/dsp/ActionGain.h"
#include "modules/dsp/ActionTrigScope.h"
#include "modules/dsp/ActionWaterfall.h"
#include "modules/dsp/LevelPanels.h"
#include "modules/audio/ActionSigGen.h"
#include "modules/audio/ActionVUMeter.h"
#include "modules/imaging/ActionSSTVReceiver.h"
#include <QToolBar>
#include <vector>
#include "framework/FontRasterizer.h"
#include "qt/DialogWidgets.h"
#include "qt/PanelWindowQt.h"
#include "qt/PanelWindowQtImpl.h"
#include "qt/SurfaceWidget.h"
#include "WorkbenchTestUtil.h"

namespace {

double ScreenRatio() { return QGuiApplication::primaryScreen()->devicePixelRatio(); }

// Aligned 2 x 2 blocks of rc that hold more than one colour. A picture drawn
// at the logical size and doubled has none at all.
int MixedBlocks(const QImage& img, QRect rc) {
  rc &= img.rect();
  int n = 0;
  for (int y = rc.top() & ~1; y + 1 <= rc.bottom(); y += 2)
    for (int x = rc.left() & ~1; x + 1 <= rc.right(); x += 2) {
      const QRgb c = img.pixel(x, y);
      n += img.pixel(x + 1, y) != c || img.pixel(x, y + 1) != c || img.pixel(x + 1, y + 1) != c;
    }
  return n;
}

// Rows of rc that hold a pixel of colour c.
int RowsWith(const QImage& img, QRect rc, QRgb c) {
  rc &= img.rect();
  int n = 0;
  for (int y = rc.top(); y <= rc.bottom(); ++y)
    for (int x = rc.left(); x <= rc.right(); ++x)
      if ((img.pixel(x, y) & 0xFFFFFF) == (c & 0xFFFFFF)) {
        ++n;
        break;
      }
  return n;
}

struct DevicePixels : ChainWorkbench {
  static CSurfaceWidget* ClientOf(CAction* p) {
    auto* w = static_cast<CQtPanelWindow*>(p->GetPanelWindow());
    return w ? w->ClientSurface() : nullptr;
  }
  static CSurfaceWidget* KnobOf(CAction* p, int nID) {
    auto* w = static_cast<CQtPanelWindow*>(p->GetPanelWindow());
    if (!w) return nullptr;
    CDialogPanelWidget* d = w->DialogPanel() ? w->DialogPanel() : (w->Bars().empty() ? nullptr : w->Bars().front());
    return d ? d->CustomWidget(nID) : nullptr;
  }
  void RunAWhile(CActionSigGen* pGen) {
    CControlDlg* v = pDoc->FirstFrame()->View();
    Frame()->MdiArea()->setActiveSubWindow(pDoc->FirstFrame());
    v->Button(IDC_RUN)->click();
    QElapsedTimer t;
    t.start();
    while (pGen->GetSamplesProduced() < 200 * 512 && t.elapsed() < 20000) QTest::qWait(5);
    v->Button(IDC_STOP)->click();
    while (v->Panel().GetRunState().IsRunning() && t.elapsed() < 30000) QTest::qWait(5);
    QCoreApplication::processEvents();
  }
};

// What the widget shows is the core window's picture pixel for pixel, and
// that picture has as many pixels as the screen gives the widget.
// Within rcSame (logical pixels; empty: all) the two are the same pixels.
void ExpectShownAtTheScreensResolution(CSurfaceWidget* w, const char* pszWhat, QRect rcSame = QRect()) {
  SCOPED_TRACE(pszWhat);
  ASSERT_NE(w, nullptr);
  const double r = ScreenRatio();
  const QImage shown = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QImage picture = w->Picture().convertToFormat(QImage::Format_RGB32);
  const CSize sz = w->GetClientSize();
  EXPECT_NEAR(picture.width(), w->width() * r, 1.0);
  EXPECT_NEAR(picture.height(), w->height() * r, 1.0);
  EXPECT_EQ(picture.width(), sz.cx);
  EXPECT_NEAR(shown.width(), picture.width(), 1.0);
  // Inside a pixel's margin (a ratio like 1.5 rounds the edge).
  QRect rc(1, 1, std::min(shown.width(), picture.width()) - 2, std::min(shown.height(), picture.height()) - 2);
  if (!rcSame.isEmpty())
    rc &= QRect(int(std::ceil(rcSame.left() * r)), int(std::ceil(rcSame.top() * r)), int(rcSame.width() * r) - 1,
                int(rcSame.height() * r) - 1);
  int nDiffer = 0;
  for (int y = rc.top(); y <= rc.bottom(); ++y)
    for (int x = rc.left(); x <= rc.right(); ++x) nDiffer += shown.pixel(x, y) != picture.pixel(x, y);
  EXPECT_EQ(nDiffer, 0) << "the picture is resampled on the way to the screen";
  if (r >= 2.0) {
    EXPECT_GT(MixedBlocks(shown, shown.rect()), 20) << "drawn at the logical size and doubled";
  }
}

}  // namespace

TEST_F(DevicePixels, KnobsScopeTraceAndReadoutWaterfallAndMeterAreDrawnAtTheScreensResolution) {
  Build({"Signal generator", "Gain Control", "Triggered Oscilloscope", "Waterfall", "Wave VU Meter"});
  auto* pGen = Step<CActionSigGen>(0);
  auto* pGain = Step<CActionGain>(1);
  auto* pScope = Step<CActionTrigScope>(2);
  auto* pWaterfall = Step<CActionWaterfall>(3);
  auto* pMeter = Step<CActionVUMeter>(4);
  ASSERT_TRUE(pGen && pGain && pScope && pWaterfall && pMeter);
  RunAWhile(pGen);
  const double r = ScreenRatio();

  CSurfaceWidget* pKnob = KnobOf(pGain, IDC_LEVEL_KNOB);
  CSurfaceWidget* pScreen = ClientOf(pScope);
  CSurfaceWidget* pFall = ClientOf(pWaterfall);
  ExpectShownAtTheScreensResolution(pKnob, "knob");
  ExpectShownAtTheScreensResolution(pScreen, "scope");
  ExpectShownAtTheScreensResolution(pFall, "waterfall");
  ExpectShownAtTheScreensResolution(ClientOf(pMeter), "meter");

  // The readout along the scope's bottom is drawn in a font the ratio's size:
  // its ink spans about as many rows as the font is high at that size.
  const QImage scope = pScreen->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const std::string strReadout = pScope->MeasurementText();
  ASSERT_FALSE(strReadout.empty());
  CFontRasterizer* pFont = GetFontRasterizer();
  ASSERT_NE(pFont, nullptr);
  const int nTextHeight = pFont->GetTextExtent(EStockFont::AnsiVar, strReadout, r).cy;
  EXPECT_NEAR(nTextHeight, pFont->GetTextExtent(EStockFont::AnsiVar, strReadout, 1.0).cy * r, 2.0 * r);
  const QRect rcReadout(0, scope.height() - nTextHeight - int(4 * r), scope.width() / 2, nTextHeight + int(4 * r));
  const int nInkRows = RowsWith(scope, rcReadout, qRgb(255, 255, 0));
  EXPECT_GE(nInkRows, nTextHeight / 2) << "the readout is drawn in the stock size";
  if (r >= 2.0) {
    EXPECT_GT(MixedBlocks(scope, rcReadout), 10) << "the readout is doubled";
  }

  // A press goes to the knob in its own pixels: straight above its centre
  // is the middle of the sweep, wherever the ratio puts that.
  auto* pRotary = dynamic_cast<CRotaryCtl*>(pKnob->CoreWindow());
  ASSERT_NE(pRotary, nullptr);
  const QPoint ptAbove(int(pRotary->GetCenterX() / r), 1);
  QTest::mousePress(pKnob, Qt::LeftButton, Qt::NoModifier, ptAbove);
  QTest::mouseRelease(pKnob, Qt::LeftButton, Qt::NoModifier, ptAbove);
  EXPECT_EQ(pRotary->GetPos(),
            pRotary->PosFromPoint(CPoint{int(std::floor(ptAbove.x() * r)), int(std::floor(ptAbove.y() * r))}));

  // The waterfall's layout keeps its logical sizes: the scale strip is 16
  // logical pixels high on any screen.
  auto* pWnd = dynamic_cast<CWaterfallWnd*>(pFall->CoreWindow());
  ASSERT_NE(pWnd, nullptr);
  EXPECT_NEAR(pWnd->GetScaleHeight(), CWaterfallWnd::kScaleHeight * r, 1.0);
}

TEST_F(DevicePixels, TheReceiveViewAndTheToolBarAreDrawnAtTheScreensResolution) {
  Build({"SSTV Receiver"});
  auto* rx = Step<CActionSSTVReceiver>(0);
  ASSERT_NE(rx, nullptr);
  CSurfaceWidget* pView = ClientOf(rx);
  ASSERT_NE(pView, nullptr);
  const double r = ScreenRatio();
  // A picture at 1:1 takes a logical pixel a picture pixel, as at 1x.
  std::vector<uint8_t> pixels(64 * 48 * 3, 200);
  rx->View().SetPicture(CColorPictureView{pixels.data(), 64, 48, 64 * 3, 3}, nullptr);
  rx->View().ZoomFactor(1.0);
  EXPECT_NEAR(rx->View().PictureRect().Width(), 64 * r, 1.0);
  EXPECT_NEAR(rx->View().ShownZoom(), 1.0, 1e-9);
  QCoreApplication::processEvents();
  // The picture itself is drawn over the palette picture; the header is its own.
  ExpectShownAtTheScreensResolution(pView, "receive view", QRect(0, 0, pView->width(), CReceiveView::kHeaderHeight));
  // The header's text and bars.
  const QImage shown = pView->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRect rcHeader(0, 0, shown.width(), int(CReceiveView::kHeaderHeight * r));
  EXPECT_GT(RowsWith(shown, rcHeader, qRgb(0, 0, 0)), int(6 * r)) << "no header text";
  if (r >= 2.0) {
    EXPECT_GT(MixedBlocks(shown, rcHeader), 20) << "the header is doubled";
  }

  // Every tool bar picture is drawn at the size the screen asks for.
  int nIcons = 0;
  for (QToolBar* pBar : Frame()->findChildren<QToolBar*>())
    for (QAction* a : pBar->actions()) {
      if (a->icon().isNull()) continue;
      SCOPED_TRACE(a->text().toStdString());
      ++nIcons;
      const QImage pm = a->icon().pixmap(QSize(16, 16), r).toImage().convertToFormat(QImage::Format_ARGB32);
      EXPECT_NEAR(pm.width(), 16 * r, 1.0);
      // Pictures of rectangles look the same doubled; the slopes of Run and
      // the question mark of About show the difference.
      if (r < 2.0 || !(a->toolTip().startsWith("Run:") || a->toolTip().startsWith("About:"))) continue;
      const QImage small = a->icon().pixmap(QSize(16, 16), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
      for (Qt::TransformationMode eMode : {Qt::FastTransformation, Qt::SmoothTransformation})
        EXPECT_NE(pm, small.scaled(pm.size(), Qt::IgnoreAspectRatio, eMode)) << "enlarged from 16 x 16";
      EXPECT_GT(MixedBlocks(pm, pm.rect()), 4) << "doubled";
    }
  EXPECT_GE(nIcons, 4);
}

// A waterfall line is a logical pixel high on any screen: the history spans
// as many lines (as much time) as at 1x, each line drawn as whole rows of
// the picture, and the labels keep their logical places.
TEST_F(DevicePixels, TheWaterfallShowsTheSameTimeSpanAtAnyRatio) {
  Build({"Signal generator", "Waterfall"});
  auto* pGen = Step<CActionSigGen>(0);
  auto* pWaterfall = Step<CActionWaterfall>(1);
  ASSERT_TRUE(pGen && pWaterfall);
  RunAWhile(pGen);
  const double r = ScreenRatio();
  CSurfaceWidget* pFall = ClientOf(pWaterfall);
  ASSERT_NE(pFall, nullptr);
  auto* pWnd = dynamic_cast<CWaterfallWnd*>(pFall->CoreWindow());
  ASSERT_NE(pWnd, nullptr);
  const int nTop = pWnd->GetWaterfallTop();
  EXPECT_NEAR(nTop, (pWnd->GetTraceHeight() / r + CWaterfallWnd::kScaleHeight) * r, 1.0);
  // As many lines as the waterfall has logical rows.
  EXPECT_NEAR(pWnd->GetWaterfallRows(), pFall->height() - nTop / r, 2.0);
  ASSERT_GT(pWnd->GetLineCount(), 10);
  const QImage picture = pFall->Picture().convertToFormat(QImage::Format_RGB32);
  int nRowsChecked = 0;
  for (int i = 0; i < pWnd->GetLineCount(); ++i) {
    const int y0 = nTop + pWnd->LineTop(i), y1 = std::min(nTop + pWnd->LineTop(i + 1), picture.height());
    EXPECT_GE(pWnd->LineTop(i + 1) - pWnd->LineTop(i), int(std::floor(r))) << "line " << i;
    for (int y = y0 + 1; y < y1; ++y, ++nRowsChecked)
      for (int x = 0; x < picture.width(); ++x)
        ASSERT_EQ(picture.pixel(x, y), picture.pixel(x, y0)) << "line " << i << " row " << y;
  }
  if (r >= 2.0) {
    EXPECT_GT(nRowsChecked, 10);
  }
  ExpectShownAtTheScreensResolution(pFall, "waterfall");
}
