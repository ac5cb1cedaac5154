// The receivers' receive view as a user sees it: the SSTV example decoded in
// the workbench shows its picture in its own colours (as many distinct
// colours on screen as in the saved PNG), the zoom and the gallery work with
// the real widgets, and the panel keeps its size.
#include <QElapsedTimer>
#include <QImage>
#include <QScrollBar>
#include <set>

#include "modules/imaging/ActionFAXReceiver.h"
#include "modules/imaging/ActionSSTVReceiver.h"
#include "pictures/PngFile.h"
#include "qt/PanelWindowQtImpl.h"
#include "qt/SurfaceWidget.h"
#include "tests/qt/WorkbenchTestUtil.h"

namespace {

// Runs the receiver examples from start to end and compares what the view shows with what was
// decoded. The fixture copies a document and its sound file to the test's folder, opens the
// document and runs it until it stops; FindModule then gives access to the receiver, its view and
// its panel window. RunUntil keeps the event loop turning between checks and tests the condition
// once more after the time is up. Zoom and saving are set before the run, and pixels are read
// after it.
bool RunUntil(const std::function<bool()>& done, int nMs = 60000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < nMs) QTest::qWait(2);
  return done();
}

// The bounds are inclusive, as QRect's bottom and right name the last row and column. The
// rectangle must lie inside the image, which the caller asserts first.
size_t DistinctColours(const QImage& img, const QRect& rc) {
  std::set<QRgb> colours;
  // One common format lets pixel() be read the same way whatever grab returned; the mask then
  // drops the unused top byte.
  const QImage i = img.convertToFormat(QImage::Format_RGB32);
  for (int y = rc.top(); y <= rc.bottom(); ++y)
    for (int x = rc.left(); x <= rc.right(); ++x) colours.insert(i.pixel(x, y) & 0xFFFFFF);
  return colours.size();
}

// Packs each pixel as the screen version does, so 255, 128, 0 becomes 0xFF8000 and the two counts
// compare. It steps three bytes at a time and so needs a three-channel picture.
size_t DistinctColours(const CPngPicture& pic) {
  std::set<uint32_t> colours;
  for (size_t i = 0; i + 2 < pic.pixels.size(); i += 3)
    colours.insert(pic.pixels[i] << 16 | pic.pixels[i + 1] << 8 | pic.pixels[i + 2]);
  return colours.size();
}

template <class T>
T* FindModule(CQtDocument* pDoc) {
  // The first match in list order wins; null means that the document has no such module.
  for (CAction* a : pDoc->Doc().m_list)
    if (auto* p = dynamic_cast<T*>(a)) return p;
  return nullptr;
}

struct ReceiveViewWorkbench : Workbench {
  CQtDocument* OpenExample(const char* pszDoc, const char* pszWave) {
    const QString strExamples = QStringLiteral(QUIB_BINARY_DIR "/examples/");
    // QFile::copy does not overwrite, so opening the same example twice in one folder gives null,
    // as a missing example does.
    for (const char* psz : {pszDoc, pszWave})
      if (!QFile::copy(strExamples + QString::fromLatin1(psz), Path(psz))) return nullptr;
    return app->OpenDocumentFile(Path(pszDoc));
  }
  bool Run(CQtDocument* pDoc) {
    CControlPanel& panel = pDoc->FirstFrame()->View()->Panel();
    panel.Run();
    // Checks first that the run has started; otherwise a document that failed to start would look
    // like one that had already finished. True means it started and stopped within RunUntil's time
    // limit.
    return panel.GetRunState().IsRunning() && RunUntil([&] { return !panel.GetRunState().IsRunning(); });
  }
};

}  // namespace

TEST_F(ReceiveViewWorkbench, TheDecodedPictureShowsInItsOwnColours) {
  CQtDocument* pDoc = OpenExample("sstv-receiver.quib", "sstv-martin1.wav");
  ASSERT_TRUE(pDoc);
  auto* rx = FindModule<CActionSSTVReceiver>(pDoc);
  ASSERT_TRUE(rx);
  // Set before the run, so that the decoded picture is saved and there is a file to compare the
  // screen with.
  rx->m_bAutoSave = 1;
  rx->m_strSaveFolder = dir.path().toStdString();
  auto* pWnd = dynamic_cast<CQtPanelWindow*>(rx->GetPanelWindow());
  ASSERT_TRUE(pWnd && pWnd->ClientSurface());
  EXPECT_FALSE(pWnd->IsFixedSize()) << "the receiver's frame can be made larger";
  // The window must be large enough for the whole picture at 1:1, or the check that its rectangle
  // lies inside the grabbed image fails.
  pWnd->SubWindow()->resize(900, 700);
  // One picture pixel per screen pixel: scaling would drop or blend pixels and change the number
  // of colours.
  rx->View().ZoomFactor(1.0);
  ASSERT_TRUE(Run(pDoc));
  ASSERT_FALSE(rx->m_strLastSaved.empty());
  CPngPicture png;
  ASSERT_TRUE(ReadPngFile(rx->m_strLastSaved, png));
  ASSERT_EQ(png.nChannels, 3);
  QTest::qWait(50);
  const QImage shown = pWnd->ClientSurface()->grab().toImage();
  const CRect rc = rx->View().PictureRect();
  ASSERT_EQ(rc.Width(), png.nWidth);
  ASSERT_EQ(rc.Height(), png.nHeight);
  ASSERT_TRUE(shown.rect().contains(QRect(rc.left, rc.top, rc.Width(), rc.Height())));
  const size_t nFile = DistinctColours(png);
  const size_t nScreen = DistinctColours(shown, QRect(rc.left, rc.top, rc.Width(), rc.Height()));
  // Also keeps the comparison meaningful: a view limited to a 256-entry palette could never come
  // near more than 1000 colours.
  EXPECT_GT(nFile, 1000u) << "a decoded picture has many colours";
  // Allows 3 percent either way: for 20000 colours in the file, 19400 to 20600 on screen.
  EXPECT_NEAR(static_cast<double>(nScreen), static_cast<double>(nFile), 0.03 * static_cast<double>(nFile));
  // The saved picture is in the gallery, newest first.
  ASSERT_GE(rx->View().Gallery().Count(), 1u);
  EXPECT_EQ(rx->View().Gallery().At(0).strPath, rx->m_strLastSaved);
}

TEST_F(ReceiveViewWorkbench, FitFillsTheWindowAndTheBarsScrollAZoomedChart) {
  CQtDocument* pDoc = OpenExample("fax-receiver.quib", "fax-station.wav");
  ASSERT_TRUE(pDoc);
  auto* rx = FindModule<CActionFAXReceiver>(pDoc);
  ASSERT_TRUE(rx);
  auto* pWnd = dynamic_cast<CQtPanelWindow*>(rx->GetPanelWindow());
  ASSERT_TRUE(pWnd && pWnd->ClientSurface());
  pWnd->SubWindow()->resize(1000, 700);
  rx->View().ZoomFit();
  ASSERT_TRUE(Run(pDoc));
  CSurfaceWidget* s = pWnd->ClientSurface();
  // The whole chart fits: across, it fills the window.
  const CRect rcFit = rx->View().PictureRect();
  // The width is what limits the fit here, so the picture's width equals the client width exactly.
  EXPECT_EQ(rcFit.Width(), s->GetClientSize().cx);
  // Either state will do: the bar was never created, or it exists but is hidden.
  EXPECT_TRUE(!s->ScrollBar(0) || s->ScrollBar(0)->isHidden());
  // At 1:1 the 1810-pixel lines scroll: the bar moves the picture.
  rx->View().ZoomFactor(1.0);
  // Fetched only after the zoom, since the bar may not exist before the picture is wider than the
  // window.
  QScrollBar* pBar = s->ScrollBar(0);
  ASSERT_TRUE(pBar && pBar->isVisible());
  // The range ends where the last pixel column reaches the window's right edge: a client width of
  // 980 would give 1810 - 980 = 830.
  EXPECT_EQ(pBar->maximum(), 1810 - s->GetClientSize().cx);
  const int nLeft = rx->View().PictureRect().left;
  pBar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  // Scrolling right moves the picture left. At the maximum its left edge is the client width minus
  // 1810, which puts its right edge exactly on the window's.
  EXPECT_LT(rx->View().PictureRect().left, nLeft);
  pBar->triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_EQ(rx->View().PictureRect().right, s->GetClientSize().cx);
}
