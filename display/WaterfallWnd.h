// The waterfall's display: a spectrum trace on top, a frequency scale, and
// below them the scrolling history of spectra, newest line at the top, in a
// colour map of palette entries. Drawn into an 8-bit surface of its own size
// when it is painted, so headless runs pay only for the lines they add.
// The wheel zooms about the pointer, a drag pans, a double click places a
// marker and a right click takes the nearest one away.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "display/DIBSurface.h"
#include "display/FramePacer.h"
#include "framework/AppPalette.h"
#include "framework/CoreWindow.h"
#include "kernels/FastLog10.h"
#include "kernels/LevelHistogram.h"
#include "kernels/WaterfallSettings.h"

class CWaterfallAnalyser;

// What the display tells the module that shows it.
class CWaterfallOwner {
 public:
  virtual ~CWaterfallOwner() = default;
  // The user zoomed or panned: span and centre of the settings changed.
  virtual void OnWaterfallViewChanged();
  // The user placed or removed a marker.
  virtual void OnWaterfallMarkersChanged();
};

class CWaterfallWnd : public CCoreWindow {
 public:
  static constexpr int kMinPicture = 10;
  // Fixed sizes in logical pixels; the picture has PixelRatio() times as
  // many of its own.
  static constexpr int kScaleHeight = 16;  // the frequency scale strip
  static constexpr int kColourCount = 64;  // steps of the colour map
  // A right click this close to a marker (pixels) takes it away.
  static constexpr int kMarkerGrab = 4;
  // Mouse wheel: the span shrinks by this factor a notch.
  static constexpr double kZoomPerNotch = 0.8;

  CWaterfallWnd();
  ~CWaterfallWnd() override;

  // The settings shown (owned by the module) and who hears the user.
  void Create(CWaterfallOwner* pOwner, CWaterfallSettings* pSettings, const CWaterfallAnalyser* pAnalyser,
              CAppPalette* pPalette);

  // Forgets the history: a new size, window or rate means new bins.
  void ClearHistory();
  // A new line of levels (dBFS per bin of the analyser) at the top.
  void AddLine(const double* pLevels, int32_t nBins);
  // The same of the analyser's latest spectrum, decided from its quick
  // levels (the history's pixels and the automatic levels are those of
  // its exact ones).
  void AddLine(const CWaterfallAnalyser& analyser);
  // Levels known within a bound (the history's floats, the automatic
  // levels are those of the exact values).
  void AddLine(const CBoundedLevels& levels);
  // Settings or the latest spectrum changed: draw anew at the next paint.
  void Refresh();
  // The trace above the waterfall on or off.
  void ShowTrace(bool bShow);
  bool IsTraceShown() const { return m_bTrace; }

  // The frequencies across the display now.
  CFrequencyView GetView() const;
  // The levels at the bottom and top of the colours now (the settings', or
  // the automatic ones).
  double GetFloorDb() const { return m_dFloorDb; }
  double GetRangeDb() const { return m_dRangeDb; }

  // The readout for the pointer: FALSE while it is outside. The level is
  // the one of that history line (or of the latest spectrum above the
  // waterfall); bLevel FALSE when there is none.
  bool GetReadout(double& dHz, double& dLevelDb, bool& bLevel) const;
  std::string ReadoutText() const;

  // Layout of the picture.
  int GetTraceHeight() const { return m_nTraceHeight; }
  int GetScaleHeight() const { return m_surface.m_dc.Scaled(kScaleHeight); }
  int GetWaterfallTop() const { return m_nTraceHeight + GetScaleHeight(); }
  // History lines shown: a line is a logical pixel high, PixelRatio() rows
  // of the picture (rounded to whole rows, crisp).
  int GetWaterfallRows() const { return m_nRows; }
  // The first picture row (below GetWaterfallTop) of line i, and the line
  // that row nRow lies in.
  int LineTop(int nLine) const;
  int LineAt(int nRow) const;
  int32_t GetLineCount() const { return m_nLineCount; }  // lines held
  // The levels of history line i (0 the newest), or null.
  const float* GetHistoryLine(int32_t i) const;

  // Draws the whole picture now (painting does this when anything changed).
  void Render();
  // Something changed since the picture was last drawn.
  bool IsRenderPending() const { return m_bDirty; }
  CDIBSurface& GetSurface() { return m_surface; }
  // The palette index of colour step i (0 the lowest level).
  uint8_t ColourIndex(int i) const { return m_colours[static_cast<size_t>(i)]; }
  // The colour step a level falls on.
  int ColourStep(double dLevelDb) const;

  // Drawn at the screen's resolution: a history line a device pixel.
  bool DrawsInDevicePixels() const override { return true; }
  void OnSize(int cx, int cy) override;
  void OnPaint(CPaintTarget& dc) override;
  void OnTimer(int nIDEvent) override;
  bool OnEraseBackground(CPaintTarget& dc) override;
  void OnLButtonDown(CPoint pt) override;
  void OnLButtonUp(CPoint pt) override;
  void OnLButtonDblClk(CPoint pt) override;
  void OnMouseMove(CPoint pt) override;
  void OnRButtonDown(CPoint pt) override;
  bool OnMouseWheel(CPoint pt, int nDelta) override;
  void OnMouseLeave() override;

 private:
  void Layout();
  void MakeColours();
  void UpdateAutoLevels(const CBoundedLevels& levels);
  void UpdateColumns();
  void RenderRow(const float* pLevels, uint8_t* pOut) const;
  void RenderWaterfall();
  void DrawTrace(CSurfaceDC& dc);
  void DrawLevels(CSurfaceDC& dc);
  void DrawScale(CSurfaceDC& dc);
  void DrawMarkers(CSurfaceDC& dc);
  void DrawReadout(CSurfaceDC& dc);
  void SetView(double dLow, double dSpan);
  double Nyquist() const;
  double BinWidth() const;
  int32_t BinAt(double dHz) const;
  // The largest level of the bins under column x, or of the nearest bin.
  template <typename T>
  double ColumnLevel(const T* pLevels, int x) const;
  // The trace's row in column x for levels known within a bound.
  int TraceRow(const CBoundedLevels& levels, int x) const;

  CWaterfallOwner* m_pOwner = nullptr;
  CWaterfallSettings* m_pSettings = nullptr;
  const CWaterfallAnalyser* m_pAnalyser = nullptr;
  CAppPalette* m_pPalette = nullptr;
  CDIBSurface m_surface;
  int m_nWidth = 0;
  int m_nHeight = 0;
  bool m_bTrace = true;
  int m_nTraceHeight = 0;
  int m_nRows = 1;
  std::array<uint8_t, kColourCount> m_colours{};

  // History: a ring of the last m_nRows lines of levels.
  int32_t m_nBins = 0;
  std::vector<float> m_history;
  int32_t m_nNewest = -1;  // ring slot of the newest line
  int32_t m_nLineCount = 0;
  int64_t m_nLinesAdded = 0;

  // The waterfall's pixels, a ring like the history, and what they were
  // drawn for; lines added since are drawn alone.
  std::vector<uint8_t> m_pixels;
  int64_t m_nLinesRendered = 0;
  bool m_bPixelsValid = false;
  double m_dRenderedLow = 0.0, m_dRenderedHigh = 0.0, m_dRenderedFloor = 0.0, m_dRenderedRange = 0.0;
  struct CColumnsKey {
    int W;
    double dLow, dHigh, dBinWidth;
    int32_t nLastBin;
    bool operator==(const CColumnsKey&) const = default;
  };
  CColumnsKey m_columnsKey{};
  bool m_bColumnsValid = false;
  std::vector<CPoint> m_tracePoints;
  std::vector<int32_t> m_columnFirst;  // per pixel column: first and last bin
  std::vector<int32_t> m_columnLast;

  CLevelHistogram m_levelHistogram;
  double m_dFloorDb = -100.0;
  double m_dRangeDb = 80.0;
  bool m_bAutoStarted = false;
  double m_dAutoNoise = 0.0;
  double m_dAutoPeak = 0.0;

  bool m_bDirty = true;
  CFramePacer m_pacer;  // a paint a frame, however many lines come
  bool m_bMouseIn = false;
  CPoint m_ptMouse;
  bool m_bDragging = false;
  int m_nDragX = 0;
  double m_dDragLow = 0.0;
};
