/*
 * Shows a core window inside a Qt widget. The window draws palette indices into an 8-bit image
 * through the blit and fill methods, and full-colour pictures are queued and painted over that
 * image. Invalidate only marks the picture stale; the next paintEvent or UpdateWindow then has
 * RenderCore call the window back to draw all of it. Mouse, key, scroll bar and timer events
 * travel the other way, into the window's handlers. The window counts in its own pixels, which
 * GetPixelRatio relates to Qt's logical ones, and SendSizeIfChanged is the one place that tells it
 * a new size.
 */
#include "qt/SurfaceWidget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/AppPalette.h"
#include "framework/FontRasterizer.h"
#include "framework/Host.h"
#include "qt/FontRasterizerQt.h"

namespace {
// BackgroundIndex and PrepareImage both decide by this test, so an index picked from the palette
// is shown with that palette's table, and a grey index with the grey ramp.
bool UsablePalette(const CAppPalette* p) { return p && p->GetEntryCount() == CAppPalette::kNumEntries; }
}  // namespace

// Gives -1 for an action without a scroll code, which OnBarAction drops.
int ScrollCodeOfAction(int nAction) {
  switch (nAction) {
    case QAbstractSlider::SliderSingleStepAdd:
      return SB_LINEDOWN;
    case QAbstractSlider::SliderSingleStepSub:
      return SB_LINEUP;
    case QAbstractSlider::SliderPageStepAdd:
      return SB_PAGEDOWN;
    case QAbstractSlider::SliderPageStepSub:
      return SB_PAGEUP;
    case QAbstractSlider::SliderToMinimum:
      return SB_TOP;
    case QAbstractSlider::SliderToMaximum:
      return SB_BOTTOM;
    case QAbstractSlider::SliderMove:
      return SB_THUMBTRACK;
    default:
      return -1;
  }
}

CSurfaceWidget::CSurfaceWidget(CCoreWindow* pWnd, QWidget* pParent) : QWidget(pParent), m_pWnd(pWnd) {
  // The picture covers every pixel; Qt need not clear behind it.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);  // core windows hear every move, as on the platform
  // Core windows shown on the desktop draw their text with its fonts.
  if (!GetFontRasterizer()) InstallQtFontRasterizer();
  if (m_pWnd) m_pWnd->AttachSite(this);
  // Knobs take the focus by click and Tab, then turn with the keys.
  if (m_pWnd && m_pWnd->TakesFocus()) setFocusPolicy(Qt::StrongFocus);
}

CSurfaceWidget::~CSurfaceWidget() { DetachCoreWindow(); }

// The timers go first, so no tick can reach the window afterwards. The site is cleared only if it
// is still this widget, because the window may have been attached to another site since. The
// window is not deleted here; with the pointer null the event handlers do nothing for it and
// RenderCore paints plain background.
void CSurfaceWidget::DetachCoreWindow() {
  m_timers.clear();
  if (m_pWnd && m_pWnd->GetSite() == this) m_pWnd->AttachSite(nullptr);
  m_pWnd = nullptr;
}

void CSurfaceWidget::SetPalette(CAppPalette* pPalette) {
  m_pPalette = pPalette;
  m_bTableMade = false;
  update();
}

CAppPalette* CSurfaceWidget::Palette() const { return m_pPalette ? m_pPalette : QuibHost().GetAppPalette(); }

// Qt holds back the resize event of a widget that is not visible until it is shown, so the window
// is told its size here. A resize event that follows finds nothing changed.
void CSurfaceWidget::PlaceAt(const QRect& rc) {
  setGeometry(rc);
  LayoutBars();
  SendSizeIfChanged();
}

uint8_t CSurfaceWidget::BackgroundIndex() const {
  // The colour the parent shows around this window, as a palette index.
  const QWidget* pFrom = parentWidget() ? parentWidget() : this;
  QColor c = pFrom->palette().color(pFrom->backgroundRole());
  const CAppPalette* p = Palette();
  if (UsablePalette(p))
    return static_cast<uint8_t>(p->GetNearestPaletteIndex(
        static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()), static_cast<uint8_t>(c.blue())));
  return static_cast<uint8_t>(qGray(c.rgb()));  // grey-ramp colour table
}

// Window pixels per logical pixel. The result is always above zero, which Invalidate and
// DrawPicture need because they divide by it.
double CSurfaceWidget::GetPixelRatio() const {
  if (!m_pWnd || !m_pWnd->DrawsInDevicePixels()) return 1.0;
  const double d = devicePixelRatioF();
  return d > 0.0 ? d : 1.0;
}

// The bars are asked for isHidden, not isVisible: a bar that is switched on must take its room
// even while this widget itself is not on screen yet.
QSize CSurfaceWidget::LogicalClientSize() const {
  int cx = width(), cy = height();
  if (m_pBars[1] && !m_pBars[1]->isHidden()) cx -= m_pBars[1]->width();
  if (m_pBars[0] && !m_pBars[0]->isHidden()) cy -= m_pBars[0]->height();
  return {std::max(cx, 0), std::max(cy, 0)};
}

CSize CSurfaceWidget::GetClientSize() const {
  const QSize sz = LogicalClientSize();
  const double r = GetPixelRatio();
  if (r == 1.0) return {sz.width(), sz.height()};
  // Every device pixel the widget covers, also at a ratio like 1.5.
  return {static_cast<int>(std::ceil(sz.width() * r - 1e-6)), static_cast<int>(std::ceil(sz.height() * r - 1e-6))};
}

CRect CSurfaceWidget::GetRectInParent() const {
  const QRect g = geometry();
  const double r = GetPixelRatio();
  // The edges are rounded, not the width, so that neighbours still meet. At 1.5 a widget at 3 with
  // width 3 spans 5 to 9 and the next one, at 6, starts at 9; a rounded width of 5 would overlap
  // it.
  auto Px = [r](int v) { return static_cast<int>(std::lround(v * r)); };
  return CRect(Px(g.left()), Px(g.top()), Px(g.left() + g.width()), Px(g.top() + g.height()));
}

// Rounds down rather than towards zero: a point at -0.4 becomes -1 and so stays outside the
// window, where a plain cast would make it 0.
CPoint CSurfaceWidget::ToWindowPoint(QPointF pt) const {
  const double r = GetPixelRatio();
  return CPoint{static_cast<int>(std::floor(pt.x() * r)), static_cast<int>(std::floor(pt.y() * r))};
}

bool CSurfaceWidget::CopyParentPixels(const CRect& rcParent, uint8_t* pDst, int nStride) {
  // The panel under a control is its plain background colour.
  if (!pDst || rcParent.Width() <= 0 || rcParent.Height() <= 0 || nStride < rcParent.Width()) return false;
  // Only the size of the rectangle matters, since one colour stands for the whole parent. Bytes
  // between the width and the stride are left as they were.
  uint8_t nIndex = BackgroundIndex();
  for (int y = 0; y < rcParent.Height(); ++y)
    std::memset(pDst + static_cast<ptrdiff_t>(y) * nStride, nIndex, static_cast<size_t>(rcParent.Width()));
  return true;
}

// The rectangle limits only what Qt repaints; RenderCore still has the window draw everything. An
// erase request stays set until the next render, even if later calls do not ask for one.
void CSurfaceWidget::Invalidate(const CRect* prc, bool bErase) {
  m_bInvalid = true;
  if (bErase) m_bErase = true;
  if (prc) {
    // The logical pixels that hold the window's.
    const double r = GetPixelRatio();
    // Rounded outward so no touched pixel is missed: at ratio 1.5 window columns 4 to 8 become
    // logical 2 to 6.
    const int l = static_cast<int>(std::floor(prc->left / r)), t = static_cast<int>(std::floor(prc->top / r));
    const int rt = static_cast<int>(std::ceil(prc->right / r)), b = static_cast<int>(std::ceil(prc->bottom / r));
    update(QRect(l, t, rt - l, b - t));
  } else
    update();
}

// Brings the picture up to date before returning. The image is rendered even while the widget is
// hidden. A call from within the window's own OnPaint returns at once, as it would otherwise start
// a render inside a render.
void CSurfaceWidget::UpdateWindow() {
  if (m_bInPaint) return;  // painting already
  if (m_bInvalid) RenderCore();
  if (isVisible()) repaint();
}

// An id already in use keeps its timer and starts over with the new interval. The signal is
// connected only on creation, or each call would add one more OnTimer per tick.
void CSurfaceWidget::SetTimer(int nIDEvent, unsigned nElapseMs) {
  auto& pTimer = m_timers[nIDEvent];
  if (!pTimer) {
    pTimer = std::make_unique<QTimer>();
    connect(pTimer.get(), &QTimer::timeout, this, [this, nIDEvent] {
      if (m_pWnd) m_pWnd->OnTimer(nIDEvent);
    });
  }
  // QTimer takes a signed interval, so a larger value is capped instead of turning negative.
  pTimer->start(static_cast<int>(std::min<unsigned>(nElapseMs, 0x7FFFFFFF)));
}

void CSurfaceWidget::KillTimer(int nIDEvent) { m_timers.erase(nIDEvent); }

void CSurfaceWidget::SetScrollRange(int nBar, int nMin, int nMax) {
  nBar &= 1;
  QScrollBar*& pBar = m_pBars[nBar];
  if (!pBar) {
    pBar = new QScrollBar(nBar ? Qt::Vertical : Qt::Horizontal, this);
    pBar->hide();
    connect(pBar, &QAbstractSlider::actionTriggered, this, [this, nBar](int a) { OnBarAction(nBar, a); });
    connect(pBar, &QAbstractSlider::sliderReleased, this, [this, nBar] { OnBarReleased(nBar); });
  }
  QSignalBlocker block(pBar);
  pBar->setRange(std::min(nMin, nMax), std::max(nMin, nMax));
  // A page is a tenth of the range but at least 1: 0 to 100 gives 10, 0 to 5 gives 1.
  pBar->setPageStep(std::max(1, (pBar->maximum() - pBar->minimum()) / 10));
  // The wanted position is kept apart from the bar, which clamps to its range. One set before the
  // bar existed, or outside an earlier range, takes effect here.
  pBar->setValue(m_nBarPos[nBar]);
  // An empty range hides the bar, as on the platform.
  pBar->setVisible(nMin != nMax);
  // The bars are laid out before the size is sent, because LogicalClientSize subtracts their
  // actual widths and heights.
  LayoutBars();
  SendSizeIfChanged();
}

void CSurfaceWidget::SetScrollPos(int nBar, int nPos) {
  nBar &= 1;
  m_nBarPos[nBar] = nPos;
  if (QScrollBar* pBar = m_pBars[nBar]) {
    QSignalBlocker block(pBar);
    pBar->setValue(nPos);
  }
}

void CSurfaceWidget::OnBarAction(int nBar, int nAction) {
  QScrollBar* pBar = m_pBars[nBar];
  int nCode = ScrollCodeOfAction(nAction);
  if (nCode < 0 || !pBar) return;
  // Qt has already moved the slider position by now, but not yet the value; it takes the value
  // from the slider position after this signal. So from 20 a line down reports 21, and the bar
  // ends at whatever the window passed to SetScrollPos, or back at 20 if it set nothing.
  int nPos = pBar->sliderPosition();
  if (m_pWnd) {
    if (nBar)
      m_pWnd->OnVScroll(nCode, nPos);
    else
      m_pWnd->OnHScroll(nCode, nPos);
  }
  // The bar shows what the window set, not what Qt would step to; only the
  // dragged thumb follows the mouse.
  if (nCode != SB_THUMBTRACK) pBar->setSliderPosition(m_nBarPos[nBar]);
}

void CSurfaceWidget::OnBarReleased(int nBar) {
  QScrollBar* pBar = m_pBars[nBar];
  if (!pBar) return;
  // Read once up front: the window may call SetScrollPos in the first notice, which moves the
  // slider, yet both notices must carry the place where the thumb was dropped.
  int nPos = pBar->sliderPosition();
  if (m_pWnd) {
    if (nBar) {
      m_pWnd->OnVScroll(SB_THUMBPOSITION, nPos);
      m_pWnd->OnVScroll(SB_ENDSCROLL, nPos);
    } else {
      m_pWnd->OnHScroll(SB_THUMBPOSITION, nPos);
      m_pWnd->OnHScroll(SB_ENDSCROLL, nPos);
    }
  }
  QSignalBlocker block(pBar);
  pBar->setValue(m_nBarPos[nBar]);
}

// Each bar stops short of the other, leaving a corner that paintEvent fills. In a 200 by 100
// widget with an extent of 16 the horizontal bar is 184 wide and the vertical one 84 high.
void CSurfaceWidget::LayoutBars() {
  int nExtent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  bool bH = m_pBars[0] && !m_pBars[0]->isHidden();
  bool bV = m_pBars[1] && !m_pBars[1]->isHidden();
  if (bH) m_pBars[0]->setGeometry(0, height() - nExtent, width() - (bV ? nExtent : 0), nExtent);
  if (bV) m_pBars[1]->setGeometry(width() - nExtent, 0, nExtent, height() - (bH ? nExtent : 0));
}

void CSurfaceWidget::SendSizeIfChanged() {
  CSize sz = GetClientSize();
  QSize q(sz.cx, sz.cy);
  // A move to a screen of another ratio is a new size to the window.
  const double dRatio = GetPixelRatio();
  if (q == m_szSent && dRatio == m_dRatioSent) return;
  // Recorded before OnSize, because the window may set a scroll range there and come back into
  // this method. The inner call then returns unless a bar really changed the client size.
  m_szSent = q;
  m_dRatioSent = dRatio;
  PrepareImage();
  m_bInvalid = m_bErase = true;
  if (m_pWnd) m_pWnd->OnSize(sz.cx, sz.cy);
  update();
}

void CSurfaceWidget::PrepareImage() {
  CSize sz = GetClientSize();
  if (m_image.isNull() || m_image.width() != sz.cx || m_image.height() != sz.cy) {
    // A QImage without width or height would be null, so an empty client area still gets one
    // pixel. A new image has no colour table, hence the flag.
    m_image = QImage(std::max(sz.cx, 1), std::max(sz.cy, 1), QImage::Format_Indexed8);
    m_bTableMade = false;
  }
  m_image.setDevicePixelRatio(GetPixelRatio());
  const CAppPalette* p = Palette();
  const CAppPalette* pTable = UsablePalette(p) ? p : nullptr;
  // The table is remembered by the palette's address, so entries changed behind the same pointer
  // are noticed only once m_bTableMade is cleared.
  if (m_bTableMade && pTable == m_pTablePalette) return;
  QList<QRgb> table(256);
  for (int i = 0; i < 256; ++i) {
    if (pTable) {
      const PALETTEENTRY& e = pTable->GetEntry(i);
      table[i] = qRgb(e.peRed, e.peGreen, e.peBlue);
    } else {
      table[i] = qRgb(i, i, i);
    }
  }
  m_image.setColorTable(table);
  m_pTablePalette = pTable;
  m_bTableMade = true;
}

void CSurfaceWidget::RenderCore() {
  PrepareImage();
  // Both flags are cleared before the window draws, so an Invalidate made during OnPaint survives
  // and leads to another render.
  m_bInvalid = false;
  bool bErase = m_bErase;
  m_bErase = false;
  bool bWasInPaint = m_bInPaint;
  m_bInPaint = true;
  // Pictures last for one render only; the window has to draw them again in each OnPaint.
  m_pictures.clear();
  if (!m_pWnd) {
    m_image.fill(BackgroundIndex());
  } else {
    // A window that returns true has filled its background itself.
    if (bErase && !m_pWnd->OnEraseBackground(*this)) m_image.fill(BackgroundIndex());
    m_pWnd->OnPaint(*this);
  }
  m_bInPaint = bWasInPaint;
}

void CSurfaceWidget::paintEvent(QPaintEvent*) {
  SendSizeIfChanged();  // the widget may have moved to a screen of another ratio
  if (m_bInvalid || m_image.isNull()) RenderCore();
  QPainter p(this);
  const CSize sz = GetClientSize();
  const QSize szLogical = LogicalClientSize();
  // An image with the ratio as its device pixel ratio fills the logical
  // size with its own pixels, one to one with the screen's.
  p.drawImage(QPointF(0, 0), m_image, QRectF(0, 0, sz.cx, sz.cy));
  if (!m_pictures.empty()) {
    p.save();
    // DrawPicture widens a picture to whole source pixels, so it can reach a little past the
    // client area; the clip cuts that off.
    p.setClipRect(QRect(QPoint(0, 0), szLogical), Qt::IntersectClip);
    for (const SPicture& pic : m_pictures) {
      p.setRenderHint(QPainter::SmoothPixmapTransform, pic.bSmooth);
      p.drawImage(pic.rcDst, pic.image);
    }
    p.restore();
  }
  // The corner between two scroll bars.
  if (m_pBars[0] && m_pBars[1] && !m_pBars[0]->isHidden() && !m_pBars[1]->isHidden())
    p.fillRect(QRect(szLogical.width(), szLogical.height(), width() - szLogical.width(), height() - szLogical.height()),
               palette().window());
  // A knob that has the keyboard shows it (the picture itself stays as drawn).
  if (hasFocus() && m_pWnd && m_pWnd->TakesFocus()) {
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    // A one-pixel pen draws the right and bottom lines just past the rectangle, so it is shrunk by
    // one to keep them inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

// Only the focus line changes, so Qt repaints the existing image and the window is not asked to
// draw.
void CSurfaceWidget::focusInEvent(QFocusEvent* e) {
  QWidget::focusInEvent(e);
  update();
}

void CSurfaceWidget::focusOutEvent(QFocusEvent* e) {
  QWidget::focusOutEvent(e);
  update();
}

void CSurfaceWidget::resizeEvent(QResizeEvent*) {
  LayoutBars();
  SendSizeIfChanged();
}

void CSurfaceWidget::mousePressEvent(QMouseEvent* e) {
  if (!m_pWnd) return;
  if (e->button() == Qt::LeftButton)
    m_pWnd->OnLButtonDown(ToWindowPoint(e->position()));
  else if (e->button() == Qt::RightButton)
    m_pWnd->OnRButtonDown(ToWindowPoint(e->position()));
}

void CSurfaceWidget::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !m_pWnd) return;
  m_pWnd->OnLButtonUp(ToWindowPoint(e->position()));
}

// Qt sends this in place of the second press, so the window hears down, up, double click, up.
void CSurfaceWidget::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !m_pWnd) return;
  m_pWnd->OnLButtonDblClk(ToWindowPoint(e->position()));
}

void CSurfaceWidget::mouseMoveEvent(QMouseEvent* e) {
  if (!m_pWnd) return;
  // Outside the window only while it holds the capture (Qt keeps sending
  // moves to the widget the button went down on).
  CPoint pt = ToWindowPoint(e->position());
  CSize sz = GetClientSize();
  bool bInside = pt.x >= 0 && pt.y >= 0 && pt.x < sz.cx && pt.y < sz.cy;
  if (bInside || m_bCapture) m_pWnd->OnMouseMove(pt);
}

// A wheel turn the window does not use is ignored, which lets Qt offer it to the parent widget.
void CSurfaceWidget::wheelEvent(QWheelEvent* e) {
  if (m_pWnd && m_pWnd->OnMouseWheel(ToWindowPoint(e->position()), e->angleDelta().y()))
    e->accept();
  else
    e->ignore();
}

void CSurfaceWidget::leaveEvent(QEvent*) {
  if (m_pWnd) m_pWnd->OnMouseLeave();
}

void CSurfaceWidget::keyPressEvent(QKeyEvent* e) {
  using EKey = CCoreWindow::EKey;
  static const std::pair<int, EKey> kKeys[] = {
      {Qt::Key_Left, EKey::Left},       {Qt::Key_Right, EKey::Right},       {Qt::Key_Up, EKey::Up},
      {Qt::Key_Down, EKey::Down},       {Qt::Key_PageUp, EKey::PageUp},     {Qt::Key_PageDown, EKey::PageDown},
      {Qt::Key_Home, EKey::Home},       {Qt::Key_End, EKey::End},
  };
  // Keys with a modifier, and keys the window turns down, go on to Qt's own handling.
  if (m_pWnd && e->modifiers() == Qt::NoModifier)
    for (const auto& k : kKeys)
      if (k.first == e->key() && m_pWnd->OnKeyDown(k.second)) {
        e->accept();
        return;
      }
  QWidget::keyPressEvent(e);
}

// Copies palette indices as they are, one byte per pixel, with no colour translation.
void CSurfaceWidget::Blit(int dx, int dy, int w, int h, const CBitmapView& src, int sx, int sy) {
  if (!src.pBits || m_image.isNull()) return;
  // Clip against the source, then against the picture.
  if (sx < 0) dx -= sx, w += sx, sx = 0;
  if (sy < 0) dy -= sy, h += sy, sy = 0;
  w = std::min(w, src.nWidth - sx);
  h = std::min(h, src.nHeight - sy);
  // What is cut on the left is skipped in the source too: dx -3, sx 0 and w 10 become dx 0, sx 3
  // and w 7. The width shrinks as the source start advances, so the earlier clip against the
  // source still holds.
  if (dx < 0) sx -= dx, w += dx, dx = 0;
  if (dy < 0) sy -= dy, h += dy, dy = 0;
  w = std::min(w, m_image.width() - dx);
  h = std::min(h, m_image.height() - dy);
  if (w <= 0 || h <= 0) return;
  for (int r = 0; r < h; ++r) std::memcpy(m_image.scanLine(dy + r) + dx, src.Pixel(sx, sy + r), static_cast<size_t>(w));
}

void CSurfaceWidget::StretchBlit(const CRect& rcDst, const CBitmapView& src, const CRect& rcSrc) {
  int dw = rcDst.Width(), dh = rcDst.Height(), sw = rcSrc.Width(), sh = rcSrc.Height();
  if (!src.pBits || m_image.isNull() || dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
  int x0 = std::max(rcDst.left, 0), x1 = std::min(rcDst.right, m_image.width());
  int y0 = std::max(rcDst.top, 0), y1 = std::min(rcDst.bottom, m_image.height());
  for (int y = y0; y < y1; ++y) {
    // Takes the nearest source row at or before the exact place, so 2 rows stretched to 4 are read
    // as 0, 0, 1, 1. It counts from the uncut top, so clipping does not shift the picture. Places
    // outside the source leave the image untouched.
    int syy = rcSrc.top + static_cast<int>(static_cast<int64_t>(y - rcDst.top) * sh / dh);
    if (syy < 0 || syy >= src.nHeight) continue;
    uint8_t* pOut = m_image.scanLine(y);
    for (int x = x0; x < x1; ++x) {
      int sxx = rcSrc.left + static_cast<int>(static_cast<int64_t>(x - rcDst.left) * sw / dw);
      if (sxx < 0 || sxx >= src.nWidth) continue;
      pOut[x] = *src.Pixel(sxx, syy);
    }
  }
}

void CSurfaceWidget::FillRect(const CRect& rc, uint8_t nIndex) {
  if (m_image.isNull()) return;
  int x0 = std::max(rc.left, 0), x1 = std::min(rc.right, m_image.width());
  int y0 = std::max(rc.top, 0), y1 = std::min(rc.bottom, m_image.height());
  // A negative width would turn into a huge size in memset; a negative height merely runs no rows.
  if (x1 <= x0) return;
  for (int y = y0; y < y1; ++y) std::memset(m_image.scanLine(y) + x0, nIndex, static_cast<size_t>(x1 - x0));
}

// Queues a copy of the visible pixels, so the source need not outlive the call. Pictures are
// painted after the palette image, so a later Blit or FillRect does not cover them.
void CSurfaceWidget::DrawPicture(const CRect& rcDst, const CColorPictureView& src, const CRect& rcSrc, bool bSmooth) {
  const int nChannels = src.nChannels == 1 ? 1 : 3;
  if (!src.pBits || src.nWidth <= 0 || src.nHeight <= 0 || src.nStride < src.nWidth * nChannels) return;
  if (rcDst.Width() <= 0 || rcDst.Height() <= 0) return;
  // Only the part of the source that exists, with the destination cut to match.
  const int x0 = std::max(rcSrc.left, 0), y0 = std::max(rcSrc.top, 0);
  const int x1 = std::min(rcSrc.right, src.nWidth), y1 = std::min(rcSrc.bottom, src.nHeight);
  if (x1 <= x0 || y1 <= y0 || rcSrc.Width() <= 0 || rcSrc.Height() <= 0) return;
  const double fx = static_cast<double>(rcDst.Width()) / rcSrc.Width();
  const double fy = static_cast<double>(rcDst.Height()) / rcSrc.Height();
  // If 100 source columns starting at -10 go to 200 pixels at 0, the scale is 2 and the first
  // existing column lands at 20.
  const QRectF dst(rcDst.left + (x0 - rcSrc.left) * fx, rcDst.top + (y0 - rcSrc.top) * fy, (x1 - x0) * fx,
                   (y1 - y0) * fy);
  // Only what can show: the rows and columns inside the window.
  const CSize sz = GetClientSize();
  const QRectF vis = dst.intersected(QRectF(0, 0, sz.cx, sz.cy));
  if (vis.isEmpty()) return;
  // Rounded outward to whole source pixels, with at least one kept. With the destination starting
  // at -30 and a scale of 4, the copy starts 7 columns in and is placed at -2, so the cut column
  // keeps its true position.
  const int vx0 = std::clamp(x0 + static_cast<int>(std::floor((vis.left() - dst.left()) / fx)), x0, x1 - 1);
  const int vy0 = std::clamp(y0 + static_cast<int>(std::floor((vis.top() - dst.top()) / fy)), y0, y1 - 1);
  const int vx1 = std::clamp(x0 + static_cast<int>(std::ceil((vis.right() - dst.left()) / fx)), vx0 + 1, x1);
  const int vy1 = std::clamp(y0 + static_cast<int>(std::ceil((vis.bottom() - dst.top()) / fy)), vy0 + 1, y1);
  QImage img(vx1 - vx0, vy1 - vy0, nChannels == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
  if (img.isNull()) return;
  // Copied row by row because QImage pads its lines to four bytes, which need not match the source
  // stride.
  for (int y = vy0; y < vy1; ++y)
    std::memcpy(img.scanLine(y - vy0), src.pBits + static_cast<ptrdiff_t>(y) * src.nStride + vx0 * nChannels,
                static_cast<size_t>(vx1 - vx0) * nChannels);
  const QRectF part(dst.left() + (vx0 - x0) * fx, dst.top() + (vy0 - y0) * fy, (vx1 - vx0) * fx, (vy1 - vy0) * fy);
  // Shown over the palette picture in the widget's logical coordinates.
  const double r = GetPixelRatio();
  const QRectF logical(part.left() / r, part.top() / r, part.width() / r, part.height() / r);
  m_pictures.push_back(SPicture{logical, std::move(img), bSmooth});
}
