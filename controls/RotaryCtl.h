// The rotary knob: turned by dragging over a 270-degree sweep, reports every
// change to its panel like a horizontal scroll bar (SB_THUMBTRACK while
// dragging, SB_THUMBPOSITION on release). Window class "RotaryCtl".
#pragma once

#include "display/DIBSurface.h"
#include "framework/CoreWindow.h"

class CRotaryCtl : public CCoreWindow {
 public:
  static constexpr const char* kClassName = "RotaryCtl";

  CRotaryCtl();
  ~CRotaryCtl() override;

  void SetRange(int nMin, int nMax);
  void SetPos(int nPos);  // not clamped; redrawn at once
  int GetPos() const { return m_nPos; }
  int GetRangeMin() const { return m_nMin; }
  int GetRangeMax() const { return m_nMax; }

  // The position a mouse point (client coordinates) selects.
  int PosFromPoint(CPoint pt) const;
  // Centre of the pointer dot for the current position.
  CPoint GetPointerPoint() const;
  // Pointer angle in radians (0 right, counter-clockwise) for a position.
  double PointerAngle(int nPos) const;

  int GetCenterX() const { return m_nWidth / 2; }
  int GetCenterY() const { return m_nHeight / 2; }
  int GetRadius() const;
  bool IsDragging() const { return m_bDragging; }
  // What the window shows.
  const CDIBSurface& GetComposed() const { return m_composed; }
  const CDIBSurface& GetFace() const { return m_face; }
  const CDIBSurface& GetBackground() const { return m_background; }

  void OnSize(int cx, int cy) override;
  void OnPaint(CPaintTarget& dc) override;
  bool OnEraseBackground(CPaintTarget& dc) override;
  void OnLButtonDown(CPoint pt) override;
  void OnLButtonUp(CPoint pt) override;
  void OnMouseMove(CPoint pt) override;
  void OnPanelPalette(CAppPalette* pPalette) override;
  // Turned without dragging: arrow keys and wheel notches one position each,
  // Page Up/Down a tenth of the range, Home/End to the ends.
  bool TakesFocus() const override { return true; }
  // Drawn at the screen's resolution: sizes, points and the geometry below
  // count its device pixels; pens and the dot keep their logical sizes.
  bool DrawsInDevicePixels() const override { return true; }
  bool OnKeyDown(EKey eKey) override;
  bool OnMouseWheel(CPoint pt, int nDelta) override;
  // Moves by nDelta within the range and reports it as a finished turn.
  void Turn(int64_t nDelta);

 private:
  void RebuildSurfaces();
  void DrawFace();
  void Compose();
  void Notify(int nSBCode);

  CDIBSurface m_composed;
  CDIBSurface m_face;
  CDIBSurface m_background;
  bool m_bBackgroundCaptured = false;
  int m_nWidth = 0;
  int m_nHeight = 0;
  CAppPalette* m_pPalette = nullptr;
  int m_nMin = 0;
  int m_nMax = 100;
  int m_nPos = 50;
  bool m_bDragging = false;
  int m_nWheelRest = 0;  // eighths of a degree short of a notch
};
