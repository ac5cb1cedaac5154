// The instrument screen of the display modules: an off-screen picture the
// size of the window filled with a background colour, a graticule drawn over
// it on request, copied to the window when it paints. Left-button presses
// and mouse moves go on to the owner.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "display/DIBSurface.h"
#include "framework/AppPalette.h"
#include "framework/CoreWindow.h"
#include "display/FramePacer.h"
#include "display/SurfaceDamage.h"

// A pixel coordinate from a double, truncated toward zero; values beyond the
// picture saturate far outside it (and not-a-number gives 0), so drawing
// clips them instead of overflowing.
inline int TruncPixel(double d) {
  constexpr double kLimit = 1 << 28;
  if (d != d) return 0;
  if (d > kLimit) return 1 << 28;
  if (d < -kLimit) return -(1 << 28);
  return static_cast<int>(d);
}

// What the screen tells the module that shows it.
class CScreenOwner {
 public:
  virtual ~CScreenOwner() = default;
  // Key flags (CScreenWnd::kLButton while the left button is held) and the
  // point in the screen's client coordinates.
  virtual void OnScreenLButtonDown(int nID, unsigned nFlags, CPoint pt);
  virtual void OnScreenMouseMove(int nID, unsigned nFlags, CPoint pt);
  // After the screen has rebuilt its picture for a new client size.
  virtual void OnScreenSize(int nID, int cx, int cy);
  // The picture is wanted (painted, read or saved) and a redraw was asked
  // for since it was last drawn: draw it now.
  virtual void OnScreenRender(int nID);
};

class CScreenWnd : public CCoreWindow {
 public:
  static constexpr unsigned kLButton = 0x0001;
  // The smallest picture, whatever the window's size.
  static constexpr int kMinPicture = 10;

  CScreenWnd();
  ~CScreenWnd() override;

  // Stores the settings; the picture stays empty until the first size.
  void Create(CScreenOwner* pParent, int nID, int nXDiv, int nYDiv, int nXSub, int nYSub, int nXAxis, int nYAxis,
              CAppPalette* pPalette, COLORREF crBackground);
  // New y grid: then Clear and DrawGrid (no repaint asked for).
  void SetYGrid(int nYDiv, int nYSub, int nYAxis);
  // Fills the whole picture with the background colour.
  void Clear();
  // The graticule over the picture, laid out on the reported client size.
  void DrawGrid();

  // The owner's picture is drawn when it is wanted, not at every change:
  // records may come far faster than any screen shows them, so the window
  // is asked to paint at most once a frame (CFramePacer).
  void RequestRender();
  // Draws the picture now if a redraw was asked for.
  void UpdatePicture();
  bool IsRenderPending() const { return m_bRenderPending; }
  // Pictures drawn so far (each a redraw that was asked for and then shown).
  int64_t GetRenderCount() const { return m_nRenders; }

  // A redraw that costs what changed: BeginTrace gives the picture as Clear
  // and DrawGrid would leave it but the grid under what is drawn next, by
  // putting back only the rows the last trace touched; GridOverTrace lays
  // the graticule over what was drawn since, as DrawGrid would; EndTrace
  // closes it. The pixels are those of Clear, trace, DrawGrid, over-grid.
  // bKeepSettled: the settled drawing stays (else it is dropped first).
  CSurfaceDC& BeginTrace(bool bKeepSettled = false);
  void GridOverTrace();
  void EndTrace();

  // Drawing that stays from trace to trace until it is dropped (the
  // finished part of a slow sweep): fnDraw draws on the picture as any
  // trace does and, while the clean layer is kept, in that layer too, under
  // its graticule, so that later traces start with it and draw only what
  // is new. Between BeginTrace and GridOverTrace; FALSE when nothing was
  // kept (it is on the picture alone and must be drawn again).
  bool DrawSettled(const std::function<void(CSurfaceDC&)>& fnDraw);
  // Drops the settled drawing (within a trace, off the picture too).
  void ClearSettled();
  // Changes whenever settled drawing is dropped or lost with the layer.
  uint64_t GetSettledSerial() const { return m_nSettledSerial; }

  // The picture, drawn first if a redraw is pending (reading it, saving it
  // or drawing into it).
  CSurfaceDC& GetDC();
  void GetRect(CRect& rc) const { m_surface.GetRect(rc); }
  CDIBSurface& GetSurface();
  // The picture as it stands, nothing drawn (a pending redraw stays pending).
  const CDIBSurface& Picture() const { return m_surface; }

  int GetWidth() const { return m_nWidth; }
  int GetHeight() const { return m_nHeight; }
  int GetXDivisions() const { return m_nXDiv; }
  int GetYDivisions() const { return m_nYDiv; }
  int GetXSubdivisions() const { return m_nXSub; }
  int GetYSubdivisions() const { return m_nYSub; }
  int GetXAxis() const { return m_nXAxis; }
  int GetYAxis() const { return m_nYAxis; }
  COLORREF GetBackground() const { return m_crBackground; }

  // Drawn at the screen's resolution; the owners scale their fixed sizes
  // with the picture's drawing context (CSurfaceDC::Scaled).
  bool DrawsInDevicePixels() const override { return true; }
  void OnSize(int cx, int cy) override;
  void OnPaint(CPaintTarget& dc) override;
  void OnTimer(int nIDEvent) override;
  bool OnEraseBackground(CPaintTarget& dc) override;
  void OnLButtonDown(CPoint pt) override;
  void OnLButtonUp(CPoint pt) override;
  void OnMouseMove(CPoint pt) override;

 private:
  // What the graticule's pixels depend on.
  struct CGridKey {
    uint64_t nVersion;
    int32_t nWidth, nHeight, nXDiv, nYDiv, nXSub, nYSub, nXAxis, nYAxis;
    CRect rcClip;
    double dScale;
    bool operator==(const CGridKey&) const = default;
  };
  void DrawGridLines(CSurfaceDC& dc, COLORREF crPen);
  bool MakeGridPixels();
  CGridKey GridKey() const;
  bool MakeCleanLayer();
  void StampGrid(uint8_t* pBits, const CSurfaceDamage* pOnly);
  void DropSettled();
  void DropSettledMark();

  // The last picture drawn through BeginTrace: background, settled drawing
  // and graticule (m_clean) except on the rows m_damage holds.
  CDIBSurface m_clean;
  bool m_bHasSettled = false;
  uint64_t m_nSettledSerial = 0;
  CGridKey m_cleanKey{};
  bool m_bCleanValid = false;
  bool m_bOnClean = false;  // the picture is m_clean but for m_damage
  bool m_bFastTrace = false;
  bool m_bInTrace = false;
  bool m_bGridEverywhere = false;  // the trace began on a cleared picture
  CSurfaceDamage m_damage;
  bool m_bRenderPending = false;
  CFramePacer m_pacer;
  int64_t m_nRenders = 0;
  bool m_bRendering = false;

  CDIBSurface m_surface;
  CGridKey m_gridKey{};
  bool m_bGridValid = false;
  // The graticule as runs of pixels in the picture's bits.
  struct CGridRun {
    uint32_t nOffset, nLength;
  };
  std::vector<CGridRun> m_gridRuns;
  void StampGridRuns(uint8_t* pBits, const CGridRun* first, const CGridRun* last) const;
  uint8_t m_nGridIndex = 0;
  int32_t m_nWidth = 0;
  int32_t m_nHeight = 0;
  CAppPalette* m_pPalette = nullptr;
  COLORREF m_crBackground = RGB(0, 0, 0);
  int32_t m_nXDiv = 1;
  int32_t m_nYDiv = 1;
  int32_t m_nXSub = 0;
  int32_t m_nYSub = 0;
  int32_t m_nXAxis = 0;
  int32_t m_nYAxis = 0;
  CScreenOwner* m_pOwner = nullptr;
  int m_nID = 0;
  bool m_bLButton = false;
};
