// The LED: a round lamp in any colour, drawn over a copy of the panel's own
// background so that its corners look transparent. Window class "LedCtl".
#pragma once

#include "display/DIBSurface.h"
#include "framework/AppPalette.h"
#include "framework/CoreWindow.h"

class CLedCtl : public CCoreWindow {
 public:
  static constexpr const char* kClassName = "LedCtl";

  CLedCtl();
  ~CLedCtl() override;

  // A palette-relative colour; composed and redrawn at once.
  void SetColour(COLORREF cr);
  COLORREF GetColour() const { return m_crColour; }

  CPoint GetCenter() const { return m_ptCenter; }
  int GetRadius() const { return m_nRadius; }
  const CDIBSurface& GetDisplay() const { return m_display; }
  const CDIBSurface& GetBackground() const { return m_background; }
  bool IsBackgroundCaptured() const { return m_bBackgroundCaptured; }

  void OnSize(int cx, int cy) override;
  void OnPaint(CPaintTarget& dc) override;
  bool OnEraseBackground(CPaintTarget& dc) override;
  void OnPanelPalette(CAppPalette* pPalette) override;
  bool DrawsInDevicePixels() const override { return true; }

 private:
  void RebuildSurfaces();
  void Compose();

  int m_nWidth = 0;
  int m_nHeight = 0;
  CAppPalette* m_pPalette = nullptr;
  CDIBSurface m_display;
  CDIBSurface m_background;
  bool m_bBackgroundCaptured = false;
  bool m_bComposed = false;  // the display shows m_crColour
  CPoint m_ptCenter;
  int m_nRadius = 1;
  COLORREF m_crColour = PALETTERGB(0, 0, 0);
};
