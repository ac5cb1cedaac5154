// The receive view: where the picture lands at each zoom, scrolling over a
// picture larger than the window, the wheel zooming about the pointer, the
// zoom kept in the application's settings, and the gallery's clicks.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <filesystem>

#include "display/ReceiveView.h"
#include "framework/HeadlessHost.h"
#include "tests/controls/ControlTestUtil.h"

namespace {

struct CScratchFolder {
  std::filesystem::path dir;
  CScratchFolder() {
    char sz[] = "/tmp/quib-view-XXXXXX";
    dir = mkdtemp(sz);
  }
  ~CScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

struct CDrawn {
  CRect rcDst, rcSrc;
  const uint8_t* pBits;
  int nChannels;
};

class CPictureTarget : public CRecordingTarget {
 public:
  std::vector<CDrawn> drawn;
  void DrawPicture(const CRect& rcDst, const CColorPictureView& src, const CRect& rcSrc, bool) override {
    drawn.push_back({rcDst, rcSrc, src.pBits, src.nChannels});
  }
};

class CScrollSite : public CFakeSite {
 public:
  int nMax[2] = {-1, -1}, nPos[2] = {-1, -1};
  double dRatio = 1.0;
  double GetPixelRatio() const override { return dRatio; }
  void SetScrollRange(int nBar, int, int n) override { nMax[nBar & 1] = n; }
  void SetScrollPos(int nBar, int n) override { nPos[nBar & 1] = n; }
};

struct CViewFixture {
  CScopedHeadlessHost host;
  CScrollSite site;
  CReceiveView view;
  std::shared_ptr<std::vector<uint8_t>> pixels;
  explicit CViewFixture(int cx = 400, int cy = 22 + 300 + CReceiveView::kGalleryHeight) {
    view.AttachSite(&site);
    view.OnPanelPalette(TestPalette());
    view.OnSize(cx, cy);
  }
  ~CViewFixture() { view.AttachSite(nullptr); }
  void Give(int w, int h) {
    pixels = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(w) * h * 3, 90);
    view.SetPicture(CColorPictureView{pixels->data(), w, h, w * 3, 3}, pixels);
  }
  CDrawn Picture() {
    CPictureTarget t;
    view.OnPaint(t);
    for (const CDrawn& d : t.drawn)
      if (pixels && d.pBits == pixels->data()) return d;
    return CDrawn{};
  }
};

}  // namespace

// The header's zoom is the user's (logical) one at any screen ratio, and
// fitting an empty view tells no factor.
TEST(ReceiveView, TheZoomTextIsTheLogicalZoom) {
  for (double dRatio : {1.0, 2.0}) {
    SCOPED_TRACE(dRatio);
    CViewFixture f;
    f.site.dRatio = dRatio;
    f.view.OnSize(static_cast<int>(400 * dRatio), static_cast<int>((22 + 300 + CReceiveView::kGalleryHeight) * dRatio));
    EXPECT_EQ(f.view.ZoomText(), "Fit");
    f.Give(400, 150);  // fits the 400-wide area at 1:1
    EXPECT_EQ(f.view.ZoomText(), "Fit 100 %");
    f.view.ZoomFactor(2.0);
    EXPECT_EQ(f.view.ZoomText(), "200 %");
  }
}

TEST(ReceiveView, FitFillsTheAreaAndFactorsScrollOverIt) {
  CViewFixture f;  // picture area 400 x 300
  f.Give(320, 256);
  // Fit: the height decides (300 / 256), centred across.
  CDrawn d = f.Picture();
  const double s = 300.0 / 256.0;
  EXPECT_NEAR(f.view.ShownScale(), s, 1e-12);
  EXPECT_EQ(d.rcSrc, CRect(0, 0, 320, 256));
  EXPECT_EQ(d.rcDst.top, CReceiveView::kHeaderHeight);
  EXPECT_EQ(d.rcDst.Height(), 300);
  EXPECT_EQ(d.rcDst.left, (400 - static_cast<int>(std::lround(320 * s))) / 2);
  EXPECT_EQ(f.site.nMax[0], 0);
  EXPECT_EQ(f.site.nMax[1], 0);
  // 2:1 is larger than the area: bars over the rest, only the visible part drawn.
  f.view.ZoomFactor(2.0);
  EXPECT_EQ(f.site.nMax[0], 640 - 400);
  EXPECT_EQ(f.site.nMax[1], 512 - 300);
  f.view.OnHScroll(SB_THUMBTRACK, 100);
  f.view.OnVScroll(SB_BOTTOM, 0);
  EXPECT_EQ(f.view.GetScrollPos(0), 100);
  EXPECT_EQ(f.view.GetScrollPos(1), 212);
  d = f.Picture();
  EXPECT_EQ(d.rcSrc, CRect(50, 106, 250, 256));
  EXPECT_EQ(d.rcDst, CRect(0, CReceiveView::kHeaderHeight, 400, CReceiveView::kHeaderHeight + 300));
  // Scrolling stays inside its range.
  f.view.OnHScroll(SB_PAGEDOWN, 0);
  f.view.OnHScroll(SB_PAGEDOWN, 0);
  EXPECT_EQ(f.view.GetScrollPos(0), 240);
  f.view.OnHScroll(SB_TOP, 0);
  EXPECT_EQ(f.view.GetScrollPos(0), 0);
  // 1:1 fits again: nothing to scroll.
  f.view.ZoomFactor(1.0);
  EXPECT_EQ(f.site.nMax[0], 0);
  EXPECT_EQ(f.Picture().rcDst, CRect(40, CReceiveView::kHeaderHeight + 22, 360, CReceiveView::kHeaderHeight + 278));
}

// A chart of no set length, fitted while it grows: its width fills the area
// from the first rows on, at the top, and the scale holds as it grows; past
// the area's height the newest rows stay in view unless the user scrolled
// away. Once whole it fits as any picture.
TEST(ReceiveView, AGrowingChartFitsItsWidthFromTheTop) {
  for (double dRatio : {1.0, 2.0}) {
    SCOPED_TRACE(dRatio);
    CViewFixture f;
    f.site.dRatio = dRatio;
    const int W = static_cast<int>(400 * dRatio), H = static_cast<int>(300 * dRatio);
    const int nTop = static_cast<int>(CReceiveView::kHeaderHeight * dRatio);
    f.view.OnSize(W, static_cast<int>((22 + 300 + CReceiveView::kGalleryHeight) * dRatio));
    f.pixels = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(1600) * 2000, 200);
    auto Grow = [&](int nRows, bool bGrowing = true) {
      f.view.SetPicture(CColorPictureView{f.pixels->data(), 1600, nRows, 1600, 1}, nullptr, bGrowing);
    };
    const double d = W / 1600.0;
    Grow(40);
    CDrawn p = f.Picture();
    EXPECT_DOUBLE_EQ(f.view.ShownScale(), d);
    EXPECT_EQ(p.rcSrc, CRect(0, 0, 1600, 40));
    EXPECT_EQ(p.rcDst, CRect(0, nTop, W, nTop + static_cast<int>(std::lround(40 * d))));
    EXPECT_EQ(f.view.ZoomText(), "Fit 25 %");
    // Taller than the area: the same scale, scrolled to the newest rows.
    const int nRows = static_cast<int>(std::ceil(H / d)) + 200;
    Grow(nRows);
    EXPECT_DOUBLE_EQ(f.view.ShownScale(), d);
    const int nMax = static_cast<int>(std::lround(nRows * d)) - H;
    EXPECT_EQ(f.site.nMax[1], nMax);
    EXPECT_EQ(f.view.GetScrollPos(1), nMax);
    EXPECT_EQ(f.Picture().rcSrc.bottom, nRows);
    // Scrolled up, the view stays where the user put it.
    f.view.OnVScroll(SB_TOP, 0);
    Grow(nRows + 100);
    EXPECT_EQ(f.view.GetScrollPos(1), 0);
    EXPECT_EQ(f.Picture().rcSrc.top, 0);
    // Whole: fitted into the area as a whole, centred.
    Grow(nRows + 100, false);
    EXPECT_NEAR(f.view.ShownScale(), static_cast<double>(H) / (nRows + 100), 1e-12);
    EXPECT_EQ(f.site.nMax[1], 0);
    // A chosen factor is kept while a chart grows.
    f.view.ZoomFactor(1.0);
    Grow(50);
    EXPECT_DOUBLE_EQ(f.view.ShownScale(), dRatio);
  }
}

TEST(ReceiveView, TheWheelZoomsAboutThePointerAndTheZoomIsKept) {
  CViewFixture f;
  f.view.SetSettingsSection("Test Receiver");
  f.Give(320, 256);
  f.view.ZoomFactor(1.6);
  EXPECT_EQ(f.host->GetProfileString("Test Receiver", "Zoom", ""), "1.6");
  // The picture point under the pointer stays under it.
  const CPoint pt{300, 200};
  const CRect before = f.Picture().rcDst;
  const double fx = (pt.x - before.left) / 1.6, fy = (pt.y - before.top) / 1.6;
  EXPECT_TRUE(f.view.OnMouseWheel(pt, 120));
  EXPECT_DOUBLE_EQ(f.view.ShownScale(), 2.0);
  const CRect after = f.view.PictureRect();
  EXPECT_NEAR(after.left + fx * 2.0, pt.x, 1.0);
  EXPECT_NEAR(after.top + fy * 2.0, pt.y, 1.0);
  EXPECT_EQ(f.host->GetProfileString("Test Receiver", "Zoom", ""), "2");
  // A new view reads it back.
  CReceiveView other;
  other.SetSettingsSection("Test Receiver");
  EXPECT_FALSE(other.Zoom().IsFit());
  EXPECT_DOUBLE_EQ(other.Zoom().Factor(), 2.0);
  f.host->WriteProfileString("Test Receiver", "Zoom", "rubbish");
  other.SetSettingsSection("Test Receiver");
  EXPECT_TRUE(other.Zoom().IsFit());
}

TEST(ReceiveView, GalleryClicksShowAPictureAndLiveGoesBack) {
  CScratchFolder scratch;
  CViewFixture f(500);
  f.Give(320, 256);
  const std::string strFile = (scratch.dir / "20270102-063000-Robot36.png").string();
  ASSERT_EQ(WritePngFile(strFile, CPngPicture{8, 6, 1, std::vector<uint8_t>(48, 200)}), 0);
  f.view.SetGalleryFolder(scratch.dir.string());
  ASSERT_EQ(f.view.Gallery().Count(), 1u);
  const CRect g = f.view.GalleryArea();
  EXPECT_EQ(f.view.TileAt(CPoint{10, g.top + 20}), -1);  // the Live tile
  const CPoint ptFile{CReceiveView::kTileWidth + 10, g.top + 20};
  ASSERT_EQ(f.view.TileAt(ptFile), 0);
  f.view.OnLButtonDown(ptFile);
  EXPECT_FALSE(f.view.IsLive());
  EXPECT_EQ(f.view.ShownFile(), strFile);
  CPictureTarget t;
  f.view.OnPaint(t);
  bool bGrey = false;
  for (const CDrawn& d : t.drawn) bGrey = bGrey || (d.nChannels == 1 && d.rcSrc == CRect(0, 0, 8, 6));
  EXPECT_TRUE(bGrey) << "the file's picture is drawn";
  // More lines of the same picture leave the gallery picture on screen...
  f.view.SetPicture(CColorPictureView{f.pixels->data(), 320, 256, 960, 3}, f.pixels);
  EXPECT_FALSE(f.view.IsLive());
  // ...Live brings the reception back.
  f.view.OnLButtonDown(CPoint{10, g.top + 20});
  EXPECT_TRUE(f.view.IsLive());
  // A new picture begins: it shows at once.
  f.view.OnLButtonDown(ptFile);
  f.Give(320, 240);
  EXPECT_TRUE(f.view.IsLive());
  // The folder changes: the gallery follows when told.
  ASSERT_EQ(WritePngFile((scratch.dir / "20270102-064000-Robot36.png").string(),
                         CPngPicture{8, 6, 1, std::vector<uint8_t>(48, 10)}),
            0);
  f.view.OnFolderChanged();
  EXPECT_EQ(f.view.Gallery().Count(), 2u);
  EXPECT_EQ(f.host->m_watched.at(&f.view), scratch.dir.string());
}

