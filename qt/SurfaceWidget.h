// A Qt widget that hosts one core window (a display or a custom panel
// control): it forwards size, mouse, timer and scroll events, runs the core
// window's paint handler into an 8-bit picture and shows that picture with
// the application palette as its colour table, so colours are exact. A
// window that draws in device pixels gets a picture of the screen's own
// resolution, its size and points in those pixels; any other is drawn at
// the logical size and enlarged by Qt.
#pragma once

#include <QImage>
#include <QWidget>
#include <map>
#include <memory>
#include <vector>

#include "framework/CoreWindow.h"

class CAppPalette;
class QScrollBar;
class QTimer;

class CSurfaceWidget : public QWidget, public CWindowSite, public CPaintTarget {
  Q_OBJECT

 public:
  // Attaches itself as pWnd's site; pWnd may be null (an empty area).
  explicit CSurfaceWidget(CCoreWindow* pWnd, QWidget* pParent = nullptr);
  ~CSurfaceWidget() override;

  CCoreWindow* CoreWindow() const { return m_pWnd; }
  // Forgets the core window (before it goes away).
  void DetachCoreWindow();

  // The palette the picture is shown with; null: the host's.
  void SetPalette(CAppPalette* pPalette);
  CAppPalette* Palette() const;

  // Places the widget and tells the core window its size at once, as a
  // freshly created window hears it before anything else.
  void PlaceAt(const QRect& rc);

  // The picture last painted by the core window (Indexed8, client size in
  // the window's pixels, with the pixel ratio as its device pixel ratio).
  const QImage& Picture() const { return m_image; }
  // The palette index the window's background is erased with.
  uint8_t BackgroundIndex() const;

  // CWindowSite
  void Invalidate(const CRect* prc, bool bErase) override;
  void UpdateWindow() override;
  void SetCapture() override { m_bCapture = true; }
  void ReleaseCapture() override { m_bCapture = false; }
  CSize GetClientSize() const override;
  CRect GetRectInParent() const override;
  bool CopyParentPixels(const CRect& rcParent, uint8_t* pDst, int nStride) override;
  void SetTimer(int nIDEvent, unsigned nElapseMs) override;
  void KillTimer(int nIDEvent) override;
  void SetScrollRange(int nBar, int nMin, int nMax) override;
  void SetScrollPos(int nBar, int nPos) override;
  double GetPixelRatio() const override;

  // CPaintTarget (into the picture, clipped to it)
  void Blit(int dx, int dy, int w, int h, const CBitmapView& src, int sx, int sy) override;
  void StretchBlit(const CRect& rcDst, const CBitmapView& src, const CRect& rcSrc) override;
  void FillRect(const CRect& rc, uint8_t nIndex) override;
  void DrawPicture(const CRect& rcDst, const CColorPictureView& src, const CRect& rcSrc, bool bSmooth) override;

  bool HasCapture() const { return m_bCapture; }
  QScrollBar* ScrollBar(int nBar) const { return m_pBars[nBar & 1]; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  // Logical client size, before the pixel ratio.
  QSize LogicalClientSize() const;
  CPoint ToWindowPoint(QPointF pt) const;
  void LayoutBars();
  void SendSizeIfChanged();
  void PrepareImage();
  void RenderCore();
  void OnBarAction(int nBar, int nAction);
  void OnBarReleased(int nBar);

  CCoreWindow* m_pWnd = nullptr;
  CAppPalette* m_pPalette = nullptr;
  QImage m_image;
  // True-colour pictures drawn over m_image at paint time, at the screen's
  // resolution (the palette picture is made at the window's logical size).
  struct SPicture {
    QRectF rcDst;
    QImage image;
    bool bSmooth = false;
  };
  std::vector<SPicture> m_pictures;
  const CAppPalette* m_pTablePalette = nullptr;  // palette the colour table was made from
  bool m_bTableMade = false;
  QSize m_szSent{-1, -1};
  double m_dRatioSent = 0.0;
  bool m_bInvalid = true;
  bool m_bErase = true;
  bool m_bInPaint = false;
  bool m_bCapture = false;
  std::map<int, std::unique_ptr<QTimer>> m_timers;
  QScrollBar* m_pBars[2] = {nullptr, nullptr};
  int m_nBarPos[2] = {0, 0};
};

// Maps a scroll bar's action to the scroll code a core handler expects
// (-1 for none).
int ScrollCodeOfAction(int nAction);
