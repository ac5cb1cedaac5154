// A window whose behaviour lives in the core: display windows (screens,
// meters, the image window) and the custom panel controls. A host widget
// (the "site") shows it, forwards its input and asks it to paint.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/Types.h"

class CAppPalette;
class CPanelClient;

// A view of 8-bit palette-indexed pixels; row 0 is the top row of the picture
// when stride is negative-free top-down, or the bottom row when bBottomUp.
struct CBitmapView {
  const uint8_t* pBits = nullptr;
  int nWidth = 0;
  int nHeight = 0;
  int nStride = 0;  // bytes from one stored row to the next
  bool bBottomUp = true;
  // Address of pixel (x, y), y counted from the top.
  const uint8_t* Pixel(int x, int y) const {
    int row = bBottomUp ? (nHeight - 1 - y) : y;
    return pBits + static_cast<ptrdiff_t>(row) * nStride + x;
  }
};

// A true-colour picture, top row first: three bytes (red, green, blue) a
// pixel, or one (a grey level) when nChannels is 1.
struct CColorPictureView {
  const uint8_t* pBits = nullptr;
  int nWidth = 0;
  int nHeight = 0;
  int nStride = 0;  // bytes from one row to the next
  int nChannels = 3;
};

// What a paint handler draws on: the window's device, in palette indices.
class CPaintTarget {
 public:
  virtual ~CPaintTarget() = default;
  // Copies w x h pixels of src at (sx, sy) to (dx, dy); y counts from the top.
  virtual void Blit(int dx, int dy, int w, int h, const CBitmapView& src, int sx, int sy) = 0;
  // Copies the src rectangle scaled to the destination rectangle.
  virtual void StretchBlit(const CRect& rcDst, const CBitmapView& src, const CRect& rcSrc) = 0;
  virtual void FillRect(const CRect& rc, uint8_t nIndex) = 0;
  // Shows the src rectangle of a true-colour picture scaled to rcDst, over
  // what the palette drawing put there, at the screen's full resolution
  // (smoothed when bSmooth). A target that holds palette indices only keeps
  // what it has.
  virtual void DrawPicture(const CRect& rcDst, const CColorPictureView& src, const CRect& rcSrc, bool bSmooth) {
    (void)rcDst, (void)src, (void)rcSrc, (void)bSmooth;
  }
};

// The host's side of a core window.
class CWindowSite {
 public:
  virtual ~CWindowSite() = default;
  // Marks the whole window (prc null) or a rectangle for repainting.
  virtual void Invalidate(const CRect* prc, bool bErase) = 0;
  // Paints what is invalid at once.
  virtual void UpdateWindow() = 0;
  virtual void SetCapture() = 0;
  virtual void ReleaseCapture() = 0;
  virtual CSize GetClientSize() const = 0;
  // The window's rectangle in its parent's client coordinates.
  virtual CRect GetRectInParent() const = 0;
  // Copies the parent's pixels under rcParent into dst (palette indices,
  // top row first, nStride bytes per row). False when the host cannot.
  virtual bool CopyParentPixels(const CRect& rcParent, uint8_t* pDst, int nStride) = 0;
  virtual void SetTimer(int nIDEvent, unsigned nElapseMs) = 0;
  virtual void KillTimer(int nIDEvent) = 0;
  // The window's own scroll bars (bar: 0 horizontal, 1 vertical).
  virtual void SetScrollRange(int nBar, int nMin, int nMax) = 0;
  virtual void SetScrollPos(int nBar, int nPos) = 0;
  // Pixels of the window per logical pixel of the desktop: the screen's
  // device pixel ratio (2 on a doubled screen) for a window that draws in
  // device pixels, else 1.
  virtual double GetPixelRatio() const { return 1.0; }
};

class CCoreWindow {
 public:
  virtual ~CCoreWindow();

  void AttachSite(CWindowSite* pSite) { m_pSite = pSite; }
  CWindowSite* GetSite() const { return m_pSite; }
  // The panel a control in a dialog reports to, and its control id.
  void SetParentClient(CPanelClient* pParent, int nID) {
    m_pParentClient = pParent;
    m_nCtrlID = nID;
  }
  CPanelClient* GetParentClient() const { return m_pParentClient; }
  int GetCtrlID() const { return m_nCtrlID; }

  // Window events; the base does nothing.
  virtual void OnSize(int cx, int cy);
  virtual void OnPaint(CPaintTarget& dc);
  // True when the handler erased the background itself (or wants none).
  virtual bool OnEraseBackground(CPaintTarget& dc);
  virtual void OnLButtonDown(CPoint pt);
  virtual void OnLButtonUp(CPoint pt);
  virtual void OnLButtonDblClk(CPoint pt);
  virtual void OnMouseMove(CPoint pt);
  virtual void OnRButtonDown(CPoint pt);
  // The wheel turned by nDelta (120 a notch, positive away from the user)
  // over pt; FALSE lets the host hand the turn to the parent (to scroll).
  virtual bool OnMouseWheel(CPoint pt, int nDelta);
  // The pointer left the window.
  virtual void OnMouseLeave();
  virtual void OnTimer(int nIDEvent);
  virtual void OnHScroll(int nSBCode, int nPos);
  virtual void OnVScroll(int nSBCode, int nPos);
  // The palette message sent once after the panel is built.
  virtual void OnPanelPalette(CAppPalette* pPalette);
  // Keyboard, for windows that take the focus; TRUE when used.
  enum class EKey { Left, Right, Up, Down, PageUp, PageDown, Home, End };
  virtual bool TakesFocus() const { return false; }
  virtual bool OnKeyDown(EKey eKey);

  // TRUE for a window that draws at the screen's own resolution: its size,
  // the points it hears, what it invalidates and what it paints count the
  // screen's device pixels, and it scales its fixed sizes (text, margins,
  // line widths) by PixelRatio(). Otherwise it works in logical pixels and
  // the host enlarges its picture.
  virtual bool DrawsInDevicePixels() const { return false; }
  // The site's pixel ratio, kept within sensible bounds (1 without a site).
  double PixelRatio() const;

  // Helpers for subclasses that tolerate a missing site (headless).
  void Invalidate(bool bErase = false);
  void UpdateWindow();

 protected:
  CWindowSite* m_pSite = nullptr;
  CPanelClient* m_pParentClient = nullptr;
  int m_nCtrlID = 0;
};
