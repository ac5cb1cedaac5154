// Analogue meter windows: CMeterWnd, a dial with up to four needles, a scale
// of two coloured arcs, a label and a bevelled frame, drawn once into a
// background surface and composed with the needles in a work surface; and
// CVUMeterWnd, the two-needle level meter whose needles follow their
// targets on a 100 ms timer (the level needle a third of the way per tick,
// the peak needle up at once and down by a tenth).
#pragma once

#include <cstdint>
#include <string>

#include "display/DIBSurface.h"
#include "framework/AppPalette.h"
#include "framework/CoreWindow.h"
#include "framework/Host.h"

class CMeterWnd : public CCoreWindow {
 public:
  static constexpr int kNeedles = 4;
  struct CNeedle {
    int32_t nMin = 0;
    int32_t nMax = 0;  // equal to nMin: not in use
    int32_t nPos = 0;
    COLORREF crColour = RGB(255, 255, 255);
    CPoint ptEnd;
    bool InUse() const { return nMin != nMax; }
  };

  CMeterWnd();
  ~CMeterWnd() override;

  void SetRange(int32_t nMin, int32_t nMax, int nNeedle);
  void SetNeedleColour(COLORREF cr, int nNeedle);
  void SetRedZone(int32_t nValue);
  // A red-zone colour of kKeepColour keeps the one set before.
  static constexpr COLORREF kKeepColour = 0xFFFFFFFFu;
  void SetScaleColours(COLORREF crScale, COLORREF crRedZone);

  // Size from the rectangle (right and bottom inclusive), label, palette
  // (kept if given); rebuilds the dial and shows it. The first call makes
  // the window; later ones only resize and redraw.
  bool Create(const std::string& strLabel, const CRect& rc, int nID, CAppPalette* pPalette);
  bool IsCreated() const { return m_bCreated; }
  // Moves a needle and redraws only the area it sweeps.
  void SetNeedle(int32_t nValue, int nNeedle);

  void OnPaint(CPaintTarget& dc) override;
  bool OnEraseBackground(CPaintTarget& dc) override;
  // The dial at the screen's resolution; frame, pens and text keep their
  // logical sizes.
  bool DrawsInDevicePixels() const override { return true; }

  const CNeedle& GetNeedle(int n) const { return m_needles[n & (kNeedles - 1)]; }
  CPoint GetPivot() const { return m_ptPivot; }
  int32_t GetWidth() const { return m_nWidth; }
  int32_t GetHeight() const { return m_nHeight; }
  int32_t GetRedZone() const { return m_nRedZone; }
  const CDIBSurface& GetWorkSurface() const { return m_work; }
  const CDIBSurface& GetBackgroundSurface() const { return m_background; }
  const std::string& GetLabel() const { return m_strLabel; }

  // The needle's end point at a value (integer arithmetic).
  CPoint EndPoint(int32_t nValue, int nNeedle) const;

  static constexpr COLORREF kFrameGrey = RGB(192, 192, 192);
  static constexpr COLORREF kDarkGrey = RGB(128, 128, 128);

 protected:
  // Called once, when the window is first made.
  virtual void OnCreate();

 private:
  void RebuildBackground();
  // Composes the work surface within rc (the whole with null).
  void Compose(const CRect* prc);
  CRect NeedleBounds(int nNeedle) const;
  void ShowRect(const CRect& rc);

  int32_t m_nWidth = 0;
  int32_t m_nHeight = 0;
  CAppPalette* m_pPalette = nullptr;
  COLORREF m_crBackground = RGB(0, 0, 0);
  COLORREF m_crLabel = RGB(192, 192, 192);
  CNeedle m_needles[kNeedles];
  CPoint m_ptPivot;
  CDIBSurface m_work;
  CDIBSurface m_background;
  std::string m_strLabel;
  int32_t m_nRedZone = 0;
  COLORREF m_crScale = RGB(255, 255, 255);
  COLORREF m_crRedZone = RGB(255, 255, 255);
  bool m_bCreated = false;
};

class CVUMeterWnd : public CMeterWnd, public CTimerClient {
 public:
  static constexpr int kTimerID = 1;
  static constexpr unsigned kTimerMs = 100;
  static constexpr int32_t kFullScale = 32767;

  CVUMeterWnd() = default;
  ~CVUMeterWnd() override;

  // The VU dial (two needles 0 .. 32767, red zone from 29490), then the
  // meter's Create.
  bool CreateVU(const std::string& strLabel, const CRect& rc, int nID, CAppPalette* pPalette);
  void SetLevels(int32_t nTarget0, int32_t nTarget1);

  // Resizing makes the dial anew at the client size and drops the targets.
  void OnSize(int cx, int cy) override;
  // One tick of the needle ballistics.
  void OnTimer(int nIDEvent) override;

  int32_t GetTarget(int n) const { return m_anTarget[n & 1]; }
  int32_t GetShown(int n) const { return m_anShown[n & 1]; }

 protected:
  void OnCreate() override;

 private:
  bool m_bTimer = false;
  int32_t m_anTarget[2] = {0, 0};
  int32_t m_anShown[2] = {0, 0};
};
