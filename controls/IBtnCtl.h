// The illuminated push button: a lit (yellow) or unlit (grey) face; a click
// is reported to the panel as BN_CLICKED with the control's id. Window class
// "IllumBtnCtl".
#pragma once

#include "display/DIBSurface.h"
#include "framework/CoreWindow.h"

class CIBtnCtl : public CCoreWindow {
 public:
  static constexpr const char* kClassName = "IllumBtnCtl";
  static constexpr int kButtonID = 100;

  CIBtnCtl();
  ~CIBtnCtl() override;

  void SetUnlit(bool bUnlit);  // redrawn at once
  bool IsUnlit() const { return m_bUnlit; }
  bool IsPressed() const { return m_bPressed; }
  // The child button's rectangle (fills the control once sized).
  const CRect& GetButtonRect() const { return m_rcButton; }

  const CDIBSurface& GetSurface() const { return m_surface; }
  int GetWidth() const { return m_nWidth; }
  int GetHeight() const { return m_nHeight; }

  bool DrawsInDevicePixels() const override { return true; }
  void OnSize(int cx, int cy) override;
  void OnPaint(CPaintTarget& dc) override;
  bool OnEraseBackground(CPaintTarget& dc) override;
  void OnLButtonDown(CPoint pt) override;
  void OnLButtonUp(CPoint pt) override;
  void OnMouseMove(CPoint pt) override;
  void OnPanelPalette(CAppPalette* pPalette) override;

 private:
  void DrawFace();

  int m_nWidth = 20;
  int m_nHeight = 10;
  bool m_bUnlit = true;
  CAppPalette* m_pPalette = nullptr;
  CDIBSurface m_surface;
  CRect m_rcButton;
  bool m_bTracking = false;
  bool m_bPressed = false;
};
