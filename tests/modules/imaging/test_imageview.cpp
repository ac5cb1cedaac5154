/*
 * Checks the image viewer from the pixel buffer up to saved files. CImageWnd keeps picture lines
 * in a ring of rows as palette indices, draws them rotated by the scroll positions and also shows
 * and saves them in their own colours. CSite and CScreen take the place of the real window: one
 * records invalidated areas and scroll bars, the other holds the pixels that were painted. CViewer
 * wraps the module for tests of the panel, of runs through an action list, and of saving as BMP or
 * PNG. The order of calls matters throughout, since each added line moves the ring on by a row.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "framework/AppPalette.h"
#include "tests/TestPalette.h"
#include "engine/ActionEnd.h"
#include "engine/ActionList.h"
#include "engine/RunState.h"
#include "framework/Archive.h"
#include "framework/HeadlessHost.h"
#include "modules/imaging/ActionImageView.h"
#include "pictures/DIB.h"
#include "modules/imaging/ImageViewDialog.h"
#include "display/ImageWnd.h"
#include "pictures/PngFile.h"
#include "tests/PrivateMount.h"

namespace {

using testsupport::Palette;

// The host's side of the picture window: what was invalidated, the bars.
class CSite : public CWindowSite {
 public:
  std::vector<CRect> invalid;  // empty rect: the whole window
  int nUpdates = 0;
  // First index is the bar, 0 for horizontal and 1 for vertical; the second is the low or high
  // end.
  int nRange[2][2] = {};
  // No scroll position is negative, so -1 shows a bar that was never set.
  int nPos[2] = {-1, -1};
  void Invalidate(const CRect* prc, bool) override { invalid.push_back(prc ? *prc : CRect()); }
  void UpdateWindow() override { ++nUpdates; }
  void SetCapture() override {}
  void ReleaseCapture() override {}
  // The client size isn't asked for here: the tests hand it to the window through OnSize.
  CSize GetClientSize() const override { return {0, 0}; }
  CRect GetRectInParent() const override { return {}; }
  bool CopyParentPixels(const CRect&, uint8_t*, int) override { return false; }
  void SetTimer(int, unsigned) override {}
  void KillTimer(int) override {}
  void SetScrollRange(int nBar, int nMin, int nMax) override {
    nRange[nBar][0] = nMin;
    nRange[nBar][1] = nMax;
  }
  void SetScrollPos(int nBar, int n) override { nPos[nBar] = n; }
};

// A client area of palette indices that paints land on.
class CScreen : public CPaintTarget {
 public:
  // The fill value differs from the 0 that the tests expect for black, so an area nobody painted
  // can't pass as background.
  CScreen(int cx, int cy) : m_cx(cx), m_cy(cy), m_pixels(static_cast<size_t>(cx * cy), 0xEE) {}
  void Blit(int dx, int dy, int w, int h, const CBitmapView& src, int sx, int sy) override {
    ++nBlits;
    // The union starts as an empty rectangle at the origin, so it takes in the origin in any case;
    // what it reveals is how far right and down the copies reached.
    rcBlits.left = std::min(rcBlits.left, dx);
    rcBlits.top = std::min(rcBlits.top, dy);
    rcBlits.right = std::max(rcBlits.right, dx + w);
    rcBlits.bottom = std::max(rcBlits.bottom, dy + h);
    // The source rectangle lies inside the picture.
    EXPECT_TRUE(w > 0 && h > 0 && sx >= 0 && sy >= 0 && sx + w <= src.nWidth && sy + h <= src.nHeight);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) Put(dx + x, dy + y, *src.Pixel(sx + x, sy + y));
  }
  // Scaled copies leave no trace, so nBlits counts 1:1 copies alone.
  void StretchBlit(const CRect&, const CBitmapView&, const CRect&) override {}
  void FillRect(const CRect& rc, uint8_t n) override {
    for (int y = rc.top; y < rc.bottom; ++y)
      for (int x = rc.left; x < rc.right; ++x) Put(x, y, n);
  }
  // There is no range check: x and y must lie inside the client area.
  uint8_t At(int x, int y) const { return m_pixels[static_cast<size_t>(y * m_cx + x)]; }
  int nBlits = 0;
  CRect rcBlits{0, 0, 0, 0};  // what the copies covered

 private:
  void Put(int x, int y, uint8_t n) {
    // The window clips what lies outside its client area.
    if (x >= 0 && x < m_cx && y >= 0 && y < m_cy) m_pixels[static_cast<size_t>(y * m_cx + x)] = n;
  }
  int m_cx, m_cy;
  std::vector<uint8_t> m_pixels;
};

CDspRecordRef IndexLine(int n, uint32_t nValue) {
  CDspRecordRef r;
  r.NewRecord();
  r->Allocate(n, dspPALETTEINDEX);
  r->m_nCount = n;
  for (int i = 0; i < n; ++i) r->Indices()[i] = nValue;
  return r;
}

CDspRecordRef RGBLine(int n, uint8_t red, uint8_t green, uint8_t blue) {
  CDspRecordRef r;
  r.NewRecord();
  r->Allocate(n, dspRGBQUAD);
  r->m_nCount = n;
  // An RGBQUAD is laid out blue, green, red, reserved, the reverse of this function's arguments.
  for (int i = 0; i < n; ++i) r->Quads()[i] = {blue, green, red, 0};
  return r;
}

// Reads the window's own buffer, so y is a ring row whatever the scroll position.
uint8_t Pixel(CImageWnd& w, int x, int y) { return *w.GetSurface().GetPixelPtr(x, y); }

TEST(NearestColorMap, AgreesWithThePalette) {
  CNearestColorMap map;
  map.SetPalette(Palette());
  // The steps give 52 * 86 * 37 = 165464 colours, enough to show where the map and the palette's
  // own search part.
  for (int r = 0; r < 256; r += 5)
    for (int g = 0; g < 256; g += 3)
      for (int b = 0; b < 256; b += 7)
        ASSERT_EQ(map.Nearest(r, g, b), Palette()->GetNearestPaletteIndex(r, g, b)) << r << " " << g << " " << b;
  // Blue stops at 252 in the loop above, so these values add the very ends of the range and some
  // close neighbours.
  for (int v : {0, 7, 8, 42, 127, 128, 212, 213, 255})
    for (int w : {0, 21, 106, 255}) {
      ASSERT_EQ(map.Nearest(v, w, v), Palette()->GetNearestPaletteIndex(v, w, v)) << v << " " << w;
      ASSERT_EQ(map.Nearest(w, v, 255 - v), Palette()->GetNearestPaletteIndex(w, v, 255 - v)) << v << " " << w;
    }
  // Without a palette the answer is index 0 rather than a failed lookup.
  CNearestColorMap none;
  EXPECT_EQ(none.Nearest(200, 10, 10), 0);
}

TEST(ImageWnd, ClearDrawsTheGridAndResets) {
  CImageWnd w;
  // Before a line arrives the width is 128, and Create has already drawn the grid that Clear
  // restores.
  ASSERT_TRUE(w.Create(250, Palette()));
  EXPECT_EQ(w.GetWidth(), 128);
  EXPECT_EQ(w.GetHeight(), 250);
  const uint8_t nBack = Palette()->GetNearestPaletteIndex(212, 212, 127);
  const uint8_t nGrid = Palette()->GetNearestPaletteIndex(0, 170, 212);
  // If both colours fell on one palette entry, the comparison below would prove nothing.
  ASSERT_NE(nBack, nGrid);
  for (int y = 0; y < 250; ++y)
    for (int x = 0; x < 128; ++x) {
      // Columns 0 and 100 and rows 0, 100 and 200 are grid lines.
      bool bLine = x % 100 == 0 || y % 100 == 0;
      ASSERT_EQ(Pixel(w, x, y), bLine ? nGrid : nBack) << x << "," << y;
    }
  w.AddLine(IndexLine(128, 5));
  w.Clear();
  EXPECT_EQ(w.GetNextRow(), 0);
  EXPECT_EQ(w.GetRowsFilled(), 0);
  // Row 0 lies on a grid line, so the 5 just written there must give way to the grid colour.
  EXPECT_EQ(Pixel(w, 3, 0), nGrid);
}

TEST(ImageWnd, RingOfFourRows) {
  CImageWnd w;
  ASSERT_TRUE(w.Create(4, Palette()));
  // Line n goes to row (n - 1) mod 4, so the fifth overwrites the first. The filled count stops at
  // 4, while the next row moves on to 1.
  for (uint32_t n = 1; n <= 5; ++n) {
    ASSERT_TRUE(w.AddLine(IndexLine(128, 10 + n)));
    EXPECT_EQ(w.GetRowsFilled(), static_cast<int>(std::min(n, 4u)));
  }
  EXPECT_EQ(Pixel(w, 0, 0), 15);  // line 5 over line 1
  EXPECT_EQ(Pixel(w, 0, 1), 12);
  EXPECT_EQ(Pixel(w, 0, 3), 14);
  EXPECT_EQ(w.GetNextRow(), 1);
}

TEST(ImageWnd, LineOfAnotherWidthStartsAFreshPicture) {
  CImageWnd w;
  ASSERT_TRUE(w.Create(8, Palette()));
  w.AddLine(IndexLine(128, 3));
  w.AddLine(IndexLine(128, 3));
  // A picture has one width. The new line drops both older ones, goes to row 0 and sets the
  // horizontal range to 0 to 319.
  ASSERT_TRUE(w.AddLine(IndexLine(320, 243)));
  EXPECT_EQ(w.GetWidth(), 320);
  EXPECT_EQ(w.GetSurface().GetWidth(), 320);
  EXPECT_EQ(w.GetRowsFilled(), 1);
  EXPECT_EQ(w.GetScrollMax(0), 319);
  for (int x = 0; x < 320; ++x) ASSERT_EQ(Pixel(w, x, 0), 243) << x;
  EXPECT_EQ(Pixel(w, 300, 0), 243);
  EXPECT_EQ(Pixel(w, 1, 1), Palette()->GetNearestPaletteIndex(212, 212, 127));  // grid again
}

TEST(ImageWnd, PixelValues) {
  CImageWnd w;
  ASSERT_TRUE(w.Create(4, Palette()));
  CDspRecordRef r = IndexLine(128, 0x12345600 + 243);  // the low byte counts
  w.AddLine(r);
  EXPECT_EQ(Pixel(w, 7, 0), 243);
  w.AddLine(RGBLine(128, 255, 0, 0));
  EXPECT_EQ(Pixel(w, 7, 1), Palette()->GetNearestPaletteIndex(255, 0, 0));
  EXPECT_EQ(Palette()->GetEntry(Pixel(w, 7, 1)).peRed, 255);  // a pure red entry exists
  // Lines without pixels are ignored.
  CDspRecordRef empty = IndexLine(0, 0);
  // An empty line counts as success, but takes no row and leaves the width at 128. Were its width
  // of 0 adopted, the picture would be started afresh.
  EXPECT_TRUE(w.AddLine(empty));
  EXPECT_EQ(w.GetRowsFilled(), 2);
  EXPECT_EQ(w.GetWidth(), 128);
}

TEST(ImageWnd, OnlyTheNewRowIsInvalidated) {
  CImageWnd w;
  CSite site;
  w.AttachSite(&site);
  ASSERT_TRUE(w.Create(100, Palette()));
  w.OnSize(200, 50);
  // The first line replaces the grid view, which changes more than its own row, so it is sent
  // before the counting starts.
  w.AddLine(IndexLine(128, 1));
  site.invalid.clear();
  w.AddLine(IndexLine(128, 1));
  ASSERT_EQ(site.invalid.size(), 1u);
  // The strip is one row high but as wide as the window, 200, not the picture's 128.
  EXPECT_EQ(site.invalid[0], CRect(0, 1, 200, 2));
  // Scrolled down 5 rows: row 2 is above the top, nothing to invalidate;
  // row 7 shows at y 2; a row further down than the window, nothing.
  w.OnVScroll(SB_THUMBPOSITION, 5);
  site.invalid.clear();
  w.AddLine(IndexLine(128, 1));  // row 2
  EXPECT_TRUE(site.invalid.empty());
  for (int i = 3; i <= 7; ++i) w.AddLine(IndexLine(128, 1));
  ASSERT_EQ(site.invalid.size(), 3u);  // rows 5, 6, 7
  EXPECT_EQ(site.invalid.back(), CRect(0, 2, 200, 3));
  w.OnVScroll(SB_THUMBPOSITION, 0);
  // Rows 8 to 60 fill the ring well past the window's lower edge, and no row is reused yet.
  for (int i = 8; i <= 60; ++i) w.AddLine(IndexLine(128, 1));
  site.invalid.clear();
  w.AddLine(IndexLine(128, 1));  // row 61, below a 50-pixel window
  EXPECT_TRUE(site.invalid.empty());
}

TEST(ImageWnd, PaintRotatesByTheScrollPositions) {
  CImageWnd w;
  ASSERT_TRUE(w.Create(16, Palette()));
  // 10 rows of 20 pixels, each pixel a value of its own.
  for (int y = 0; y < 10; ++y) {
    CDspRecordRef r = IndexLine(20, 0);
    // The largest value is 9 * 20 + 19 = 199, which still fits a palette index, so each pixel can
    // be told apart.
    for (int x = 0; x < 20; ++x) r->Indices()[x] = static_cast<uint32_t>(y * 20 + x);
    w.AddLine(r);
  }
  w.OnSize(30, 12);
  w.OnHScroll(SB_THUMBTRACK, 5);
  w.OnVScroll(SB_THUMBTRACK, 3);
  CScreen screen(30, 12);
  EXPECT_TRUE(w.OnEraseBackground(screen));
  w.OnPaint(screen);
  // Scrolling both ways cuts the picture at its wrap points into four blocks: 15 and 5 columns
  // wide, 7 and 3 rows high.
  EXPECT_EQ(screen.nBlits, 4);
  // The rotation wraps at the 10 rows received, not at the buffer's 16. Screen pixel (0, 0) shows
  // row 3, column 5, which is 65.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(screen.At(x, y), ((y + 3) % 10) * 20 + (x + 5) % 20) << x << "," << y;
  // Right of the picture and below the rows received: black.
  EXPECT_EQ(screen.At(25, 3), 0);
  EXPECT_EQ(screen.At(4, 11), 0);
  // At the origin one block copy does it.
  w.OnHScroll(SB_LEFT, 0);
  // With both positions at 0 nothing wraps.
  w.OnVScroll(SB_TOP, 0);
  CScreen screen2(30, 12);
  w.OnPaint(screen2);
  EXPECT_EQ(screen2.nBlits, 1);
  EXPECT_EQ(screen2.At(19, 9), 199);
}

TEST(ImageWnd, AfterOneLineOnlyRowZeroIsPaintedAndTheRestIsBlack) {
  CImageWnd w;
  ASSERT_TRUE(w.Create(64, Palette()));
  w.OnSize(140, 40);
  // Until a line arrives the whole buffer is shown, grid included; from the first line on,
  // painting stops at the rows received.
  CScreen before(140, 40);
  w.OnEraseBackground(before);
  w.OnPaint(before);
  EXPECT_EQ(before.At(1, 30), Palette()->GetNearestPaletteIndex(212, 212, 127));  // the grid shows
  w.AddLine(IndexLine(128, 9));
  CScreen screen(140, 40);
  w.OnEraseBackground(screen);
  w.OnPaint(screen);
  for (int x = 0; x < 128; ++x) EXPECT_EQ(screen.At(x, 0), 9);
  for (int y = 1; y < 40; ++y)
    for (int x = 0; x < 140; ++x) ASSERT_EQ(screen.At(x, y), 0) << x << "," << y;
  EXPECT_EQ(screen.At(130, 0), 0);
}

TEST(ImageWnd, ScrolledAtOrBeyondTheRowsReceivedStillPaintsInside) {
  CImageWnd w;
  ASSERT_TRUE(w.Create(50, Palette()));
  for (int y = 0; y < 4; ++y) w.AddLine(IndexLine(10, static_cast<uint32_t>(y)));
  w.OnSize(10, 50);
  w.OnVScroll(SB_THUMBPOSITION, 6);  // 6 mod 4 = 2
  CScreen screen(10, 50);
  w.OnPaint(screen);
  // The copies end at row 4. Using position 6 unreduced would read below the rows received.
  EXPECT_EQ(screen.rcBlits, CRect(0, 0, 10, 4));
  EXPECT_EQ(screen.At(0, 0), 2);
  // Screen rows 0 to 3 show rows 2, 3, 0 and 1.
  EXPECT_EQ(screen.At(0, 2), 0);
}

TEST(ImageWnd, ScrollCodes) {
  CImageWnd w;
  CSite site;
  w.AttachSite(&site);
  // A page is a quarter of the range: 200 / 4 = 50 down and 127 / 4 = 31 across.
  ASSERT_TRUE(w.Create(201, Palette()));  // vertical range 0..200, page 50
  EXPECT_EQ(site.nRange[1][1], 200);
  EXPECT_EQ(site.nRange[0][1], 127);
  struct {
    // Each step starts from where the previous one ended, so the order is part of the test.
    // Positions are held to the range, 999 to 200 and -4 to 0, and SB_ENDSCROLL ignores the
    // position it brings.
    int nCode, nPos, nWant;
  } steps[] = {{SB_LINEDOWN, 0, 1}, {SB_PAGEDOWN, 0, 51},      {SB_LINEUP, 0, 50},     {SB_PAGEUP, 0, 0},
               {SB_PAGEUP, 0, 0},   {SB_THUMBTRACK, 120, 120}, {SB_ENDSCROLL, 7, 120}, {SB_THUMBPOSITION, 999, 200},
               {SB_TOP, 0, 0},      {SB_BOTTOM, 0, 200},       {SB_LINEDOWN, 0, 200},  {SB_THUMBTRACK, -4, 0}};
  for (auto s : steps) {
    int nUpdates = site.nUpdates;
    w.OnVScroll(s.nCode, s.nPos);
    EXPECT_EQ(w.GetScrollPos(1), s.nWant) << "code " << s.nCode;
    EXPECT_EQ(site.nPos[1], s.nWant);
    // This holds for steps that move nothing too, such as a page up at the top.
    EXPECT_GT(site.nUpdates, nUpdates);  // redrawn at once
  }
  w.OnHScroll(SB_PAGEDOWN, 0);  // range 0..127: page 31
  EXPECT_EQ(w.GetScrollPos(0), 31);
  w.Clear();
  EXPECT_EQ(w.GetScrollPos(0), 0);
  EXPECT_EQ(w.GetScrollPos(1), 0);
}

// --- the module ---

struct CViewer {
  CScopedHeadlessHost host;
  CActionImageView* p = nullptr;
  CViewer() {
    host->m_bQuiet = true;
    // Must be set before the action is created on the next line.
    host->m_pPalette = Palette();  // the action takes the host's palette
    p = new CActionImageView;
    // The viewer holds a reference of its own, given back in the destructor, so the action can
    // also be put into a CActionList and still be examined.
    p->AddRef();
  }
  ~CViewer() { p->Release(); }
  CDialogModel* Panel() { return p->GetPanel(); }
};

TEST(ImageView, NamesAndPanelFrame) {
  CViewer v;
  CActionImageView& a = *v.p;
  EXPECT_STREQ(a.GetName(), "Image Viewer");
  EXPECT_STREQ(a.GetTitle(), "DSP Image View");
  EXPECT_STREQ(a.GetDescription(),
               "This shows the pixels of DSP RGBQUAD or DSP PALETTEINDEX objects. It's output is the same as its "
               "input.");
  EXPECT_EQ(a.m_rcPanel, CRect(100, 100, 550, 450));
  // The step number goes into the window caption, so it is set before the panel is created.
  a.m_nStep = 4;
  a.CreatePanel();
  ASSERT_EQ(v.host->m_windows.size(), 1u);
  CHeadlessPanelWindow* w = v.host->m_windows[0];
  EXPECT_TRUE(w->m_bResizable);
  EXPECT_EQ(w->m_nIconID, 117);
  EXPECT_EQ(w->m_rc, CRect(100, 100, 550, 450));
  EXPECT_EQ(w->m_strCaption, "Step 4 : Image Viewer");
  ASSERT_EQ(w->m_bars.size(), 1u);
  EXPECT_TRUE(w->m_bars[0].second);  // along the bottom
  EXPECT_EQ(w->m_pClientWnd, &a.GetImageWnd());
  EXPECT_EQ(w->m_nActivations, 1);
  EXPECT_EQ(a.GetImageWnd().GetHeight(), 512);
  CDialogModel* p = v.Panel();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Template().nID, 118);
  EXPECT_EQ(p->GetText(IDC_IMAGE_LINES), "512");
  // Set and Cancel wait for an edit; with the stored number showing there is nothing to apply or
  // take back.
  EXPECT_FALSE(p->IsEnabled(IDC_IMAGE_SET));
  EXPECT_FALSE(p->IsEnabled(IDC_IMAGE_CANCEL));
  EXPECT_EQ(kImageViewDialog.cx, 297);
  EXPECT_EQ(kImageViewDialog.cy, 12);
}

TEST(ImageView, BufferLinesSetAndCancel) {
  CViewer v;
  v.p->CreatePanel();
  CDialogModel* p = v.Panel();
  CImageWnd& w = v.p->GetImageWnd();
  // Gives the buffer a filled row, so that the clearing done by Set can be seen.
  w.AddLine(IndexLine(128, 4));
  p->UserEditText(IDC_IMAGE_LINES, "200");
  EXPECT_TRUE(p->IsEnabled(IDC_IMAGE_SET));
  EXPECT_TRUE(p->IsEnabled(IDC_IMAGE_CANCEL));
  p->UserClick(IDC_IMAGE_SET);
  EXPECT_EQ(v.p->m_nBufferLines, 200);
  EXPECT_EQ(w.GetHeight(), 200);
  // The last row is the highest position: 200 lines give 199.
  EXPECT_EQ(w.GetScrollMax(1), 199);
  EXPECT_EQ(w.GetRowsFilled(), 0);  // cleared
  EXPECT_FALSE(p->IsEnabled(IDC_IMAGE_SET));
  EXPECT_FALSE(p->IsEnabled(IDC_IMAGE_CANCEL));

  p->UserEditText(IDC_IMAGE_LINES, "77");
  // Cancel puts the stored number back into the field and leaves the buffer as it is.
  p->UserClick(IDC_IMAGE_CANCEL);
  EXPECT_EQ(p->GetText(IDC_IMAGE_LINES), "200");
  EXPECT_EQ(v.p->m_nBufferLines, 200);
  EXPECT_FALSE(p->IsEnabled(IDC_IMAGE_SET));

  // The cases run in order, and a refused text keeps the number before it, so the last four all
  // expect 16384. Too small a number is raised to 1 without a word, too large a one is refused
  // with a message, and a leading blank is accepted.
  struct {
    const char* pszText;
    int nLines;          // after Set
    const char* pszMsg;  // or null
  } cases[] = {
      {"0", 1, nullptr},
      {"-5", 1, nullptr},
      {" 16384", 16384, nullptr},
      {"16385", 16384, "Buffer lines can be at most 16384."},
      {"99999999999999", 16384, "Buffer lines can be at most 16384."},
      {"12x", 16384, "Buffer lines must be a whole number."},
      {"", 16384, "Buffer lines must be a whole number."},
  };
  for (auto c : cases) {
    v.host->ClearMessages();
    p->UserEditText(IDC_IMAGE_LINES, c.pszText);
    p->UserClick(IDC_IMAGE_SET);
    EXPECT_EQ(v.p->m_nBufferLines, c.nLines) << c.pszText;
    EXPECT_EQ(w.GetHeight(), c.nLines) << c.pszText;
    if (c.pszMsg) {
      ASSERT_EQ(v.host->m_messages.size(), 1u) << c.pszText;
      EXPECT_EQ(v.host->m_messages[0], c.pszMsg);
      EXPECT_TRUE(p->IsEnabled(IDC_IMAGE_SET));  // still to be mended
    } else {
      EXPECT_TRUE(v.host->m_messages.empty()) << c.pszText;
      // An accepted number is written back as it was applied, so -5 reads 1 afterwards.
      EXPECT_EQ(p->GetText(IDC_IMAGE_LINES), std::to_string(c.nLines));
    }
  }
}

TEST(ImageView, ClearButton) {
  CViewer v;
  v.p->CreatePanel();
  v.p->GetImageWnd().AddLine(IndexLine(128, 4));
  v.Panel()->UserClick(IDC_IMAGE_CLEAR);
  EXPECT_EQ(v.p->GetImageWnd().GetRowsFilled(), 0);
}

// Sends picture lines (or a DSP DOUBLE record) into a run with the viewer.
class CLineSource : public CAction {
 public:
  explicit CLineSource(std::vector<CDspRecordRef> lines) : m_lines(std::move(lines)) {}
  bool Process(int32_t, int32_t) override {
    // Sends one record per call. Once they run out it still returns true, so the run goes on
    // without output until it is stopped.
    if (m_nNext < m_lines.size()) PutOutput(m_lines[m_nNext++]);
    return true;
  }
  std::vector<CDspRecordRef> m_lines;
  size_t m_nNext = 0;
};

// Keeps what reaches it.
class CSink : public CAction {
 public:
  // Takes everything waiting, not just one record, so nothing is left behind between calls. The
  // references held keep the records alive for comparison.
  bool Process(int32_t, int32_t) override {
    CDspRecordRef r;
    while (GetInput(r)) m_got.push_back(r);
    return true;
  }
  std::vector<CDspRecordRef> m_got;
};

TEST(ImageView, RunShowsLinesPassesThemOnAndCounts) {
  CViewer v;
  v.p->CreatePanel();
  // One line of each picture type, so that both ways of filling a row are used.
  CDspRecordRef a = RGBLine(64, 0, 255, 0), b = IndexLine(64, 200);
  CActionList list;
  list.AddTail(new CLineSource({a, b}));
  list.AddTail(v.p);
  CSink* pSink = new CSink;
  list.AddTail(pSink);
  list.AddTail(new CActionEnd);
  CRunState run(&list);
  v.p->GetImageWnd().AddLine(IndexLine(64, 1));  // Start clears this
  ASSERT_TRUE(run.Run());
  // Four steps are more than two lines need; the extra ones must not raise the count.
  for (int i = 0; i < 4; ++i) run.IdleStep();
  EXPECT_EQ(v.p->m_nLinesReceived, 2);
  EXPECT_EQ(v.Panel()->GetText(IDC_IMAGE_STATUS), "2 lines received");
  ASSERT_EQ(pSink->m_got.size(), 2u);
  // Comparing addresses shows that the viewer hands on the very records it received.
  EXPECT_EQ(pSink->m_got[0].Get(), a.Get());  // the same records, unchanged
  EXPECT_EQ(pSink->m_got[1].Get(), b.Get());
  EXPECT_EQ(v.p->GetImageWnd().GetRowsFilled(), 2);
  EXPECT_EQ(Pixel(v.p->GetImageWnd(), 0, 0), Palette()->GetNearestPaletteIndex(0, 255, 0));
  EXPECT_EQ(Pixel(v.p->GetImageWnd(), 0, 1), 200);
  run.Stop();
  // A stop that has been asked for is carried out in an idle step.
  run.IdleStep();
  // The picture stays after the run, to be scrolled and saved.
  EXPECT_EQ(v.p->GetImageWnd().GetRowsFilled(), 2);
  EXPECT_TRUE(v.host->m_messages.empty());
}

TEST(ImageView, DoubleRecordEndsTheRun) {
  CViewer v;
  CDspRecordRef d;
  d.NewRecord();
  d->Allocate(16, dspDOUBLE);
  d->m_nCount = 16;
  CActionList list;
  list.AddTail(new CLineSource({d}));
  list.AddTail(v.p);
  CSink* pSink = new CSink;
  list.AddTail(pSink);
  list.AddTail(new CActionEnd);
  CRunState run(&list);
  ASSERT_TRUE(run.Run());
  // The refused record asks for a stop in this step, and the next one ends the run. It is neither
  // passed on nor counted.
  run.IdleStep();
  EXPECT_TRUE(run.IsStopRequested());
  run.IdleStep();
  EXPECT_FALSE(run.IsRunning());
  EXPECT_TRUE(pSink->m_got.empty());
  ASSERT_EQ(v.host->m_messages.size(), 1u);
  EXPECT_EQ(v.host->m_messages[0], "This process needs a DSP image for its input.");
  EXPECT_EQ(v.p->m_nLinesReceived, 0);
}

TEST(ImageView, StartNeedsAnInput) {
  CViewer v;
  EXPECT_FALSE(v.p->Start(1, false));
  ASSERT_EQ(v.host->m_messages.size(), 1u);
  EXPECT_EQ(v.host->m_messages[0], "This module requires an input.");
  // Without a panel the picture is made at Start.
  EXPECT_TRUE(v.p->Start(2, true));
  // Normally CreatePanel makes the picture; a run without a panel still needs one to collect and
  // save lines.
  EXPECT_TRUE(v.p->GetImageWnd().IsCreated());
}

std::string TempPath(const char* pszName) {
  // All paths share one prefix in the temporary folder, so each test needs a file name of its own.
  return (std::filesystem::temp_directory_path() / (std::string("quib_imageview_") + pszName)).string();
}

TEST(ImageView, SaveAndSaveAsWriteThe8BitPicture) {
  CViewer v;
  v.p->CreatePanel();
  CImageWnd& w = v.p->GetImageWnd();
  for (uint32_t y = 0; y < 3; ++y) w.AddLine(IndexLine(40, 20 + y));
  w.OnVScroll(SB_THUMBPOSITION, 2);  // not rotated in the file
  const std::string strPath = TempPath("save.bmp");
  // A file left by an earlier run could make a failed save look like a good one.
  std::filesystem::remove(strPath);
  // The headless host gives this answer in place of a file dialog.
  v.host->m_saveAnswers.push_back(strPath);
  EXPECT_TRUE(v.p->OnFrameCommand(ID_FILE_SAVE));
  ASSERT_EQ(v.host->m_fileFilters.size(), 1u);
  // PNG first; the two DIB choices as they were.
  EXPECT_EQ(v.host->m_fileFilters[0], "PNG image (*.png)|*.png|8 bpp DIB (*.BMP)|*.BMP|24 bpp DIB (*.BMP)|*.BMP||");
  CDIB dib;
  ASSERT_TRUE(dib.Load(strPath));
  EXPECT_EQ(dib.GetWidth(), 40);
  // The BMP holds the whole buffer, all 512 rows, although three lines were received.
  EXPECT_EQ(dib.GetHeight(), 512);
  EXPECT_EQ(dib.GetBitCount(), 8);
  EXPECT_EQ(*dib.GetPixelPtr(0, 0), 20);
  EXPECT_EQ(*dib.GetPixelPtr(39, 2), 22);
  EXPECT_EQ(*dib.GetPixelPtr(1, 3), Palette()->GetNearestPaletteIndex(212, 212, 127));  // grid kept
  const PALETTEENTRY& e = Palette()->GetEntry(190);
  EXPECT_EQ(dib.GetColorTable()[190].rgbRed, e.peRed);
  EXPECT_EQ(dib.GetColorTable()[190].rgbBlue, e.peBlue);
  // File header 14, info header 40 and 256 colours of 4 bytes make 1078. A row of 40 pixels is
  // already a multiple of 4, so it needs no padding.
  EXPECT_EQ(std::filesystem::file_size(strPath), 1078u + 40u * 512u);

  // Save As, 24 bits: refused, nothing written.
  std::filesystem::remove(strPath);
  v.host->m_saveAnswers.push_back(strPath);
  // Filter answers count from 1, so 3 is the 24-bit choice. The path ends in .bmp, which both DIB
  // choices share, so here the filter decides.
  v.host->m_saveFilterAnswers.push_back(3);
  EXPECT_TRUE(v.p->OnFrameCommand(ID_FILE_SAVE_AS));
  ASSERT_EQ(v.host->m_messages.size(), 1u);
  EXPECT_EQ(v.host->m_messages[0], "Sorry, can only save as 8 bpp today");
  EXPECT_FALSE(std::filesystem::exists(strPath));

  // Cancelled: nothing happens.
  v.host->ClearMessages();
  v.host->m_saveAnswers.push_back(std::nullopt);
  // A cancelled save still counts as a command that was handled, unlike the two at the end.
  EXPECT_TRUE(v.p->OnFrameCommand(ID_FILE_SAVE));
  EXPECT_TRUE(v.host->m_messages.empty());
  EXPECT_FALSE(std::filesystem::exists(strPath));

  // Other commands are not the viewer's.
  EXPECT_FALSE(v.p->OnFrameCommand(ID_FILE_OPEN));
  EXPECT_FALSE(v.p->OnFrameCommand(ID_FILE_CLOSE));
}

// A line of n pixels whose colours vary along it and from line to line.
CDspRecordRef ColourLine(int n, int nLine) {
  CDspRecordRef r;
  r.NewRecord();
  r->Allocate(n, dspRGBQUAD);
  r->m_nCount = n;
  for (int i = 0; i < n; ++i)
    r->Quads()[i] = {static_cast<uint8_t>(i * 5 + nLine), static_cast<uint8_t>(nLine * 40), static_cast<uint8_t>(i), 0};
  return r;
}

TEST(ImageViewPng, HoldsTheReceivedRowsOldestFirstInTheirOwnColours) {
  CViewer v;
  v.p->CreatePanel();
  CImageWnd& w = v.p->GetImageWnd();
  // A ring of four rows is soon full, so the wrap can be tested with few lines.
  ASSERT_TRUE(w.SetHeight(4));
  std::vector<CDspRecordRef> lines;
  // Two rows: the PNG has two rows, no grid. Six: the ring wrapped, the oldest kept four.
  for (int nSent : {2, 6}) {
    w.Clear();
    lines.clear();
    for (int k = 0; k < nSent; ++k) {
      lines.push_back(ColourLine(50, k));
      ASSERT_TRUE(w.AddLine(lines.back()));
    }
    w.OnVScroll(SB_THUMBPOSITION, 1);  // the view's rotation is not the file's
    const std::string strPath = TempPath("rows.png");
    ASSERT_TRUE(v.p->SavePicture(strPath));
    CPngPicture got;
    ASSERT_TRUE(ReadPngFile(strPath, got));
    // The PNG has as many rows as the ring holds, never more than four.
    const int nRows = std::min(nSent, 4);
    ASSERT_EQ(got.nWidth, 50);
    ASSERT_EQ(got.nHeight, nRows);
    ASSERT_EQ(got.nChannels, 3);
    int nWrong = 0;
    for (int y = 0; y < nRows; ++y)
      for (int x = 0; x < 50; ++x) {
        const RGBQUAD& q = lines[static_cast<size_t>(nSent - nRows + y)]->Quads()[x];
        const uint8_t* p = &got.pixels[static_cast<size_t>(y * 50 + x) * 3];
        // Mismatches are counted, so a broken picture gives one failure instead of thousands.
        nWrong += p[0] != q.rgbRed || p[1] != q.rgbGreen || p[2] != q.rgbBlue;
      }
    EXPECT_EQ(nWrong, 0) << nSent << " lines sent";
    std::filesystem::remove(strPath);
  }
}

TEST(ImageViewPng, GreyWhenEveryRowIsGreyElseColourFromThePalette) {
  CViewer v;
  v.p->CreatePanel();
  CImageWnd& w = v.p->GetImageWnd();
  int nGrey = -1, nRed = -1;  // a grey and a coloured palette entry
  for (int i = 0; i < 256; ++i) {
    const PALETTEENTRY& e = Palette()->GetEntry(i);
    // Black is passed over, since pixels left at zero would look just like it.
    if (e.peRed == e.peGreen && e.peGreen == e.peBlue && nGrey < 0 && e.peRed > 0) nGrey = i;
    if (e.peRed > 100 && e.peGreen < 50 && nRed < 0) nRed = i;
  }
  ASSERT_GE(nGrey, 0);
  ASSERT_GE(nRed, 0);
  const uint8_t g = Palette()->GetEntry(nGrey).peRed;
  CPngPicture pic;
  // An empty picture is refused, which is why saving one as PNG ends in a message.
  EXPECT_FALSE(w.GetReceivedPicture(pic)) << "nothing received yet";
  w.AddLine(RGBLine(8, 77, 77, 77));
  w.AddLine(IndexLine(8, static_cast<uint32_t>(nGrey)));
  ASSERT_TRUE(w.GetReceivedPicture(pic));
  // Equal red, green and blue in all pixels make a picture of one channel, whether the grey came
  // from an RGB line or through the palette.
  EXPECT_EQ(pic.nChannels, 1);
  std::vector<uint8_t> want(8, 77);
  want.insert(want.end(), 8, g);
  EXPECT_EQ(pic.pixels, want);

  // A single coloured row turns the whole picture into three channels, the grey rows included.
  w.AddLine(IndexLine(8, static_cast<uint32_t>(nRed)));
  ASSERT_TRUE(w.GetReceivedPicture(pic));
  ASSERT_EQ(pic.nChannels, 3);
  ASSERT_EQ(pic.nHeight, 3);
  const PALETTEENTRY& e = Palette()->GetEntry(nRed);
  EXPECT_EQ(std::vector<uint8_t>(pic.pixels.begin(), pic.pixels.begin() + 3), (std::vector<uint8_t>{77, 77, 77}));
  // Row 1 starts at 8 pixels * 3 bytes = 24.
  EXPECT_EQ(std::vector<uint8_t>(pic.pixels.begin() + 24, pic.pixels.begin() + 27), (std::vector<uint8_t>{g, g, g}));
  EXPECT_EQ(std::vector<uint8_t>(pic.pixels.end() - 3, pic.pixels.end()),
            (std::vector<uint8_t>{e.peRed, e.peGreen, e.peBlue}));
}

TEST(ImageViewPng, TheTypeFollowsATypedExtensionAndANameIsOffered) {
  CViewer v;
  v.p->CreatePanel();
  v.p->SetDocumentFolder("/tmp/charts");
  v.p->GetImageWnd().AddLine(ColourLine(30, 1));
  // chart.png typed while the 8-bit DIB filter shows: a PNG file, not a BMP under that name.
  const std::string strPng = TempPath("chart.png"), strBmp = TempPath("chart.bmp");
  for (const std::string& s : {strPng, strBmp}) std::filesystem::remove(s);
  v.host->m_saveAnswers.push_back(strPng);
  // Filter 2 is the 8-bit DIB, which the typed extension overrules.
  v.host->m_saveFilterAnswers.push_back(2);
  v.p->OnFrameCommand(ID_FILE_SAVE);
  CPngPicture png;
  EXPECT_TRUE(ReadPngFile(strPng, png));
  // And the other way: chart.bmp with the PNG filter is an 8-bit BMP.
  v.host->m_saveAnswers.push_back(strBmp);
  v.host->m_saveFilterAnswers.push_back(1);
  v.p->OnFrameCommand(ID_FILE_SAVE);
  CDIB dib;
  EXPECT_TRUE(dib.Load(strBmp));
  EXPECT_TRUE(v.host->m_messages.empty());
  // The name offered: a PNG beside the document, named for the time.
  ASSERT_EQ(v.host->m_saveOffered.size(), 2u);
  EXPECT_EQ(v.host->m_saveOffered[0].rfind("/tmp/charts/picture-", 0), 0u) << v.host->m_saveOffered[0];
  // The time isn't known in advance, so the length is compared with a pattern of the same shape.
  EXPECT_EQ(v.host->m_saveOffered[0].size(), std::string("/tmp/charts/picture-YYYYMMDD-HHMMSS.png").size());
  std::string strText;
  EXPECT_TRUE(v.p->HasFrameCommand(ID_FILE_SAVE, strText));
  EXPECT_EQ(strText, "&Save Picture...");
  for (const std::string& s : {strPng, strBmp}) std::filesystem::remove(s);
}

TEST(ImageViewPng, SaveAsPngAndTypedNamesGetTheFiltersExtension) {
  CViewer v;
  v.p->CreatePanel();
  const std::string strBase = TempPath("typed");
  // The typed name has no extension, so the filter supplies it: 1 gives .png and 2 gives .bmp.
  for (const char* ext : {".png", ".bmp"}) std::filesystem::remove(strBase + ext);
  // Nothing received: PNG has nothing to hold, and says so.
  v.host->m_saveAnswers.push_back(strBase);
  v.host->m_saveFilterAnswers.push_back(1);
  v.p->OnFrameCommand(ID_FILE_SAVE_AS);
  ASSERT_EQ(v.host->m_messages.size(), 1u);
  EXPECT_EQ(v.host->m_messages[0], "No picture lines have been received yet: there is nothing to save as PNG.");
  EXPECT_FALSE(std::filesystem::exists(strBase + ".png"));

  v.p->GetImageWnd().AddLine(ColourLine(30, 1));
  v.host->m_saveAnswers.push_back(strBase);
  v.host->m_saveFilterAnswers.push_back(1);
  v.p->OnFrameCommand(ID_FILE_SAVE_AS);
  CPngPicture got;
  ASSERT_TRUE(ReadPngFile(strBase + ".png", got));
  EXPECT_EQ(got.nWidth, 30);
  EXPECT_EQ(got.nHeight, 1);
  // The bare name must not be left behind as a second file.
  EXPECT_FALSE(std::filesystem::exists(strBase));

  v.host->m_saveAnswers.push_back(strBase);
  v.host->m_saveFilterAnswers.push_back(2);
  v.p->OnFrameCommand(ID_FILE_SAVE);
  CDIB dib;
  EXPECT_TRUE(dib.Load(strBase + ".bmp"));
  EXPECT_FALSE(std::filesystem::exists(strBase));
  // A name with its own extension keeps it, whatever the filter.
  const std::string strOwn = TempPath("own.pic");
  v.host->m_saveAnswers.push_back(strOwn);
  v.host->m_saveFilterAnswers.push_back(2);
  v.p->OnFrameCommand(ID_FILE_SAVE);
  // With an unfamiliar extension the filter still settles the format, so own.pic holds a BMP.
  EXPECT_TRUE(dib.Load(strOwn));
  for (const std::string& s : {strBase + ".png", strBase + ".bmp", strOwn}) std::filesystem::remove(s);
}

// One message for a file nobody chose in a dialog (quib-run's --save-image):
// the file's message with its reason, headed by the module and the file. A
// full disk and a read-only folder fail for root too.
TEST(ImageView, SaveToAPlaceThatCannotBeWrittenSaysWhereAndWhy) {
  CViewer v;
  // No line is needed to reach this failure, since a BMP is made from the whole buffer.
  EXPECT_FALSE(v.p->SavePicture("/nonexistent-dir/x.bmp"));
  EXPECT_EQ(v.host->m_messages, (std::vector<std::string>{"Failed to open file (No such file or directory)"}));
  EXPECT_EQ(v.host->MessageLine(0),
            std::string(v.p->MessageSourceName()) + ", /nonexistent-dir/x.bmp: Failed to open file (No such file or directory)");
  // Gives the module its step number, which the message source shows from here on.
  v.p->Start(2, true);
  // Without a received line the PNG would be refused for that reason, before the folder came into
  // it.
  v.p->GetImageWnd().AddLine(ColourLine(10, 0));
  v.host->ClearMessages();
  EXPECT_FALSE(v.p->SavePicture("/nonexistent-dir/x.PNG"));
  ASSERT_EQ(v.host->m_messages.size(), 1u);
  EXPECT_EQ(v.host->m_messages[0], "Failed to open file (No such file or directory)");
  EXPECT_EQ(v.host->m_messageSources[0], "Image Viewer (step 2), /nonexistent-dir/x.PNG");
  // The two cases fail at different points: a read-only folder refuses the file at once, while a
  // full disk lets it open and then runs out during writing.
  for (bool bReadOnly : {false, true}) {
    const auto result = quibtest::InPrivateMount(4, bReadOnly, [&](const std::string& strDir) {
      // Noise, so that the PNG too is larger than the disk.
      uint32_t nSeed = 1;
      for (int i = 0; i < 300; ++i) {
        CDspRecordRef r = ColourLine(10, i);
        for (int k = 0; k < 10; ++k) {
          nSeed = nSeed * 1103515245u + 12345u;
          r->Quads()[k] = {static_cast<uint8_t>(nSeed >> 8), static_cast<uint8_t>(nSeed >> 16),
                           static_cast<uint8_t>(nSeed >> 24), 0};
        }
        v.p->GetImageWnd().AddLine(r);
      }
      bool bOK = true;
      for (const char* pszName : {"/big.bmp", "/big.png"}) {
        v.host->ClearMessages();
        const std::string strPath = strDir + pszName;
        // The conditions are joined into one value, because the result leaves the mount as a
        // return value. Besides the message and its source, the folder must be empty: a failed
        // save leaves no partial file.
        const bool bThis = !v.p->SavePicture(strPath) && v.host->m_messages.size() == 1 &&
                           v.host->m_messages[0] == (bReadOnly ? "Failed to open file (Read-only file system)"
                                                               : "Failed to save file (No space left on device)") &&
                           v.host->m_messageSources[0] == "Image Viewer (step 2), " + strPath &&
                           std::filesystem::is_empty(strDir);
        if (!bThis)
          for (const std::string& str : v.host->m_messages) std::fprintf(stderr, "%s\n", str.c_str());
        // Keeps an earlier failure while still trying the second format.
        bOK = bOK && bThis;
      }
      return bOK;
    });
    // Where the system doesn't permit such a mount, the test is skipped rather than failed.
    if (result == quibtest::EMountResult::kNotPermitted) GTEST_SKIP() << "no private mounts here";
    EXPECT_EQ(result, quibtest::EMountResult::kPassed) << bReadOnly;
  }
}

TEST(ImageView, SettingsBlock) {
  CViewer v;
  v.p->m_nBufferLines = 300;
  CArchive out;
  v.p->Serialize(out);
  // The panel rectangle takes 16 bytes and the line count 4, in that order.
  ASSERT_EQ(out.Buffer().size(), 20u);
  CArchive check(out.Buffer());
  EXPECT_EQ(check.ReadRect(), CRect(100, 100, 550, 450));
  EXPECT_EQ(check.ReadInt32(), 300);
  for (int32_t nStored : {300, 0, -7, 16384, 16385, 2000000000}) {
    CArchive a;
    // Writes the block by hand, so that numbers the panel would refuse can be stored.
    a << CRect(1, 2, 3, 4) << nStored;
    CArchive in(a.Buffer());
    CActionImageView t;
    t.Serialize(in);
    EXPECT_FALSE(in.Failed());
    // Here too large a number is lowered to 16384 without a message, where the panel refuses it.
    // It doesn't count as a damaged archive either.
    EXPECT_EQ(t.m_nBufferLines, std::clamp(nStored, 1, 16384)) << nStored;
  }
}

}  // namespace

// The screen's true colours beside the palette picture: what the window
// draws over the palette indices, and where, at 1:1 and scaled.
class CColourScreen : public CScreen {
 public:
  using CScreen::CScreen;
  struct CPart {
    CRect rcDst, rcSrc;
    // Colour reads through this view later on, so the window's pixels must still be there and
    // unchanged when it is called.
    CColorPictureView src;
  };
  std::vector<CPart> parts;
  void DrawPicture(const CRect& rcDst, const CColorPictureView& src, const CRect& rcSrc, bool) override {
    // Nothing is drawn; the part is kept so that Colour can work out single pixels.
    parts.push_back({rcDst, rcSrc, src});
  }
  // The colour drawn at window pixel (x, y), from the last part covering it.
  std::vector<uint8_t> Colour(int x, int y) const {
    // Goes backwards because a later part covers an earlier one, as on a real screen.
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
      if (!it->rcDst.PtInRect(CPoint{x, y})) continue;
      // Scales the offset within the target back to the source: for 200 columns shown over 400, x
      // 399 gives 399 * 200 / 400 = 199.
      const int sx = it->rcSrc.left + (x - it->rcDst.left) * it->rcSrc.Width() / it->rcDst.Width();
      const int sy = it->rcSrc.top + (y - it->rcDst.top) * it->rcSrc.Height() / it->rcDst.Height();
      const uint8_t* p = it->src.pBits + sy * it->src.nStride + sx * 3;
      return {p[0], p[1], p[2]};
    }
    // An empty result means that no colour part covers this pixel.
    return {};
  }
};

TEST(ImageWndColours, RGBLinesShowInTheirOwnColoursAndTheBufferKeepsItsIndices) {
  CImageWnd w;
  CSite site;
  w.AttachSite(&site);
  ASSERT_TRUE(w.Create(8, Palette()));
  w.OnSize(100, 50);
  // Empty: an even grey on screen, while the buffer (and its BMP) keeps the grid.
  CColourScreen empty(100, 50);
  w.OnPaint(empty);
  EXPECT_EQ(empty.Colour(0, 0), (std::vector<uint8_t>{64, 64, 64}));
  // The grey is put on the screen alone; a saved BMP still gets the grid line from the buffer.
  EXPECT_EQ(Pixel(w, 0, 0), Palette()->GetNearestPaletteIndex(0, 170, 212));
  // A cyan background and a colour no palette has: exact on screen.
  w.AddLine(RGBLine(20, 0, 255, 255));
  w.AddLine(RGBLine(20, 37, 141, 203));
  w.AddLine(IndexLine(20, 243));
  CColourScreen s(100, 50);
  w.OnPaint(s);
  EXPECT_EQ(s.Colour(5, 0), (std::vector<uint8_t>{0, 255, 255}));
  EXPECT_EQ(s.Colour(19, 1), (std::vector<uint8_t>{37, 141, 203}));
  const PALETTEENTRY& e = Palette()->GetEntry(243);
  EXPECT_EQ(s.Colour(0, 2), (std::vector<uint8_t>{e.peRed, e.peGreen, e.peBlue}));
  EXPECT_EQ(s.At(5, 0), Palette()->GetNearestPaletteIndex(0, 255, 255)) << "the indices are painted too";
  // Rotated by the bars as specified: column 5 shows at the left edge.
  w.OnHScroll(SB_THUMBPOSITION, 5);
  w.OnVScroll(SB_THUMBPOSITION, 1);
  CColourScreen r(100, 50);
  w.OnPaint(r);
  // Three rows scrolled by 1 put row 1 at the top, and row 0 comes last, at y 2, because (2 + 1)
  // mod 3 is 0.
  EXPECT_EQ(r.Colour(0, 0), (std::vector<uint8_t>{37, 141, 203}));
  EXPECT_EQ(r.Colour(14, 2), (std::vector<uint8_t>{0, 255, 255}));  // row 0 below the others
  // The site is declared after the window and so is destroyed first; detaching keeps the window
  // from holding a dead pointer.
  w.AttachSite(nullptr);
}

TEST(ImageWndColours, FitScalesTheRowsReceivedAndInvalidatesTheScaledRow) {
  CImageWnd w;
  CSite site;
  w.AttachSite(&site);
  ASSERT_TRUE(w.Create(100, Palette()));
  w.OnSize(400, 300);
  // Blue carries the row number, so a colour read back tells which row was drawn.
  for (int i = 0; i < 50; ++i) w.AddLine(RGBLine(200, 10, 20, static_cast<uint8_t>(i)));
  EXPECT_DOUBLE_EQ(w.ShownScale(), 1.0) << "1:1 unless told";
  CPictureZoom zoom;
  zoom.SetFit();
  w.SetZoom(zoom);
  // The smaller ratio wins: 400 / 200 = 2 against 300 / 50 = 6.
  EXPECT_DOUBLE_EQ(w.ShownScale(), 2.0);  // 200 x 50 into 400 x 300: the width decides
  CColourScreen s(400, 300);
  EXPECT_TRUE(w.OnEraseBackground(s));
  w.OnPaint(s);
  EXPECT_EQ(s.nBlits, 0) << "scaled, the palette picture is not copied";
  // Window row 99 maps back to 99 * 50 / 100 = 49, the last row received.
  EXPECT_EQ(s.Colour(399, 99), (std::vector<uint8_t>{10, 20, 49}));
  EXPECT_TRUE(s.Colour(0, 100).empty()) << "below the rows, the black background";
  EXPECT_EQ(s.At(0, 100), Palette()->GetNearestPaletteIndex(0, 0, 0));
  site.invalid.clear();
  w.AddLine(RGBLine(200, 1, 2, 3));
  ASSERT_FALSE(site.invalid.empty());
  // The new row covers y 50 * 2 = 100 up to 102. With 51 rows the width still sets the scale, so
  // the rest of the picture stays put.
  EXPECT_EQ(site.invalid.back(), CRect(0, 100, 400, 102)) << "row 50 at twice its height";
  // The wheel zooms from what is shown and tells the listener.
  std::string strKept;
  // The listener gets the new zoom as a value that can be turned into text for storing.
  w.SetZoomListener([&](const CPictureZoom& z) { strKept = z.ToString(); });
  EXPECT_TRUE(w.OnMouseWheel(CPoint{10, 10}, -120));
  // One notch down goes from the fitted 2.0 to 1.6, and from then on the zoom is a fixed number
  // instead of a fit.
  EXPECT_DOUBLE_EQ(w.ShownScale(), 1.6);
  EXPECT_EQ(strKept, "1.6");
  w.AttachSite(nullptr);
}
