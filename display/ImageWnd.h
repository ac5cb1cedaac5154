// The image viewer's picture window: a ring of picture rows in an 8-bit
// surface, shown rotated by its scroll positions so that any row can be
// brought to the top and any column to the left edge.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "display/DIBSurface.h"
#include "display/PictureZoom.h"
#include "engine/DspRecord.h"
#include "framework/CoreWindow.h"

class CAppPalette;
struct CPngPicture;

// The nearest entry of a palette for RGB colours, the same answer as
// CAppPalette::GetNearestPaletteIndex, found among the few entries that can
// be nearest within the colour's 8 x 8 x 8 cell (worked out on first use of
// the cell) instead of among all 256.
class CNearestColorMap {
 public:
  void SetPalette(const CAppPalette* pPalette);
  uint8_t Nearest(uint8_t r, uint8_t g, uint8_t b);

 private:
  void BuildCell(int nCell);

  const CAppPalette* m_pPalette = nullptr;
  std::vector<int32_t> m_cellStart;     // per cell: first candidate, -1 not yet built
  std::vector<uint16_t> m_cellCount;    // per cell: number of candidates
  std::vector<uint8_t> m_candidates;    // entry indices, ascending within a cell
  uint32_t m_nLastColor = 0xFFFFFFFFu;  // a one-colour cache for runs of equal pixels
  uint8_t m_nLastIndex = 0;
};

class CImageWnd : public CCoreWindow {
 public:
  CImageWnd();
  ~CImageWnd() override;

  // Picture height nRows (at least 1), the palette (not owned); clears.
  // FALSE when the picture cannot be held.
  bool Create(int nRows, CAppPalette* pPalette);
  bool IsCreated() const { return m_bCreated; }
  void Clear();
  // The record's elements as the next row; a line of another width starts a
  // fresh picture. FALSE (nothing written) when the picture cannot be held.
  bool AddLine(const CDspRecordRef& line);
  // FALSE when the picture cannot be held at that height.
  bool SetHeight(int nRows);
  void SetScrollRanges();
  // The picture buffer unrotated, 8 bits per pixel; 24 answers "Sorry, can
  // only save as 8 bpp today" and writes nothing.
  // nError: the errno of a failed write, else 0.
  bool SaveImage(const std::string& strPath, int nBitsPerPixel, int* pnError = nullptr);
  // The rows received since the last Clear, oldest at the top, in the colours
  // they came in: 8-bit grey when every row is grey, RGB otherwise. FALSE
  // when no row has been received.
  bool GetReceivedPicture(CPngPicture& pic) const;
  // GetReceivedPicture as a PNG file, with the file messages of a BMP save.
  bool SavePng(const std::string& strPath, int* pnError = nullptr);
  void InvalidateRow(int nRow);

  void OnSize(int cx, int cy) override;
  void OnPaint(CPaintTarget& dc) override;
  bool OnEraseBackground(CPaintTarget& dc) override;
  void OnHScroll(int nSBCode, int nPos) override;
  void OnVScroll(int nSBCode, int nPos) override;
  // The wheel zooms (the scroll bars keep rotating the picture).
  bool OnMouseWheel(CPoint pt, int nDelta) override;

  // 1:1 unless told otherwise; fitting scales the rows shown to the window.
  void SetZoom(const CPictureZoom& zoom);
  const CPictureZoom& GetZoom() const { return m_zoom; }
  double ShownScale() const;
  // Told when the wheel changed the zoom (to keep it).
  void SetZoomListener(std::function<void(const CPictureZoom&)> fn) { m_fnZoomed = std::move(fn); }
  // Rows painted: those received since the last Clear, or all before the first.
  int ShownRows() const;
  // Screen colours of every picture pixel (m_nHeight rows of m_nWidth * 3).
  const std::vector<uint8_t>& GetShownColours() const { return m_rgb; }

  int GetWidth() const { return m_nWidth; }
  int GetHeight() const { return m_nHeight; }
  int GetNextRow() const { return m_nNextRow; }
  int GetRowsFilled() const { return m_nRowsFilled; }
  int GetScrollPos(int nBar) const { return m_nScrollPos[nBar & 1]; }
  int GetScrollMax(int nBar) const { return m_nScrollMax[nBar & 1]; }
  CDIBSurface& GetSurface() { return m_surface; }
  CSize GetClientSize() const { return {m_cx, m_cy}; }

  // The grid's colours, as palette-relative colours.
  static constexpr COLORREF kBackground = PALETTERGB(212, 212, 127);
  static constexpr COLORREF kGridLine = PALETTERGB(0, 170, 212);
  // What the screen shows where no row has come yet.
  static constexpr uint8_t kEmptyGrey = 64;

 private:
  void Scroll(int nBar, int nSBCode, int nPos);
  void RedrawNow();

  int32_t m_nWidth = 128;
  int32_t m_nHeight = 128;
  CAppPalette* m_pPalette = nullptr;
  CDIBSurface m_surface;
  int32_t m_nNextRow = 0;
  int32_t m_nRowsFilled = 0;

  bool m_bCreated = false;
  int m_cx = 0, m_cy = 0;  // client size
  int m_nScrollPos[2] = {0, 0};
  int m_nScrollMax[2] = {0, 0};  // ranges start at 0
  CNearestColorMap m_nearest;
  CPictureZoom m_zoom{[] {
    CPictureZoom z;
    z.SetFactor(1.0);
    return z;
  }()};
  std::function<void(const CPictureZoom&)> m_fnZoomed;
  // Colours of the rows as received, beside the palette indices: what the
  // screen shows (RGB lines in theirs, palette lines in the palette's).
  std::vector<uint8_t> m_rgb;       // m_nHeight rows of m_nWidth * 3 bytes
  std::vector<uint8_t> m_rowIsRGB;  // per row: its colours are in m_rgb
  std::vector<uint8_t> m_rowIsGrey; // per row: every pixel has red = green = blue
};
