/*
 * Collects picture lines in a ring of rows and shows, scrolls, zooms and saves them. AddLine
 * stores a row twice, as palette indices in m_surface and as true colours in m_rgb, with flags
 * that say where its colours come from and whether it is grey. OnPaint draws the rows in buffer
 * order, while GetReceivedPicture puts them in order of arrival for the PNG file. Create,
 * SetHeight and a line of another width rebuild the buffers and drop the rows received so far.
 * CNearestColorMap finds the palette index for a true colour and searches only a short list of
 * candidates for each small cube of colours.
 */
#include "display/ImageWnd.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "framework/AppPalette.h"
#include "framework/Host.h"
#include "framework/MessageSource.h"
#include "framework/RegularFile.h"
#include "pictures/PngFile.h"

// Must be called again when the palette's entries change, since the candidate lists are built from
// them. A start of -1 marks a cell not built yet, and the last colour is set to a value that no
// 24-bit colour can equal.
void CNearestColorMap::SetPalette(const CAppPalette* pPalette) {
  m_pPalette = pPalette;
  m_cellStart.assign(32 * 32 * 32, -1);
  m_cellCount.assign(32 * 32 * 32, 0);
  m_candidates.clear();
  m_nLastColor = 0xFFFFFFFFu;
}

// An entry can be the nearest for some colour of the cell only if its least
// distance to the cell is within the smallest greatest distance of any entry
// to it. Keeping the candidates in index order keeps "lowest index on ties".
void CNearestColorMap::BuildCell(int nCell) {
  // The cell number holds five bits each of red, green and blue, and a cell spans 8 values per
  // channel. Cell 25990 is 25, 12, 6 and starts at (200, 96, 48).
  const int lo[3] = {(nCell >> 10) * 8, ((nCell >> 5) & 31) * 8, (nCell & 31) * 8};
  const int nEntries = m_pPalette->GetEntryCount();
  std::vector<int> dMin(static_cast<size_t>(nEntries));
  int nThreshold = -1;
  for (int i = 0; i < nEntries; ++i) {
    const PALETTEENTRY& e = m_pPalette->GetEntry(i);
    const int c[3] = {e.peRed, e.peGreen, e.peBlue};
    int nNear = 0, nFar = 0;
    for (int a = 0; a < 3; ++a) {
      int dLo = c[a] - lo[a], dHi = c[a] - (lo[a] + 7);
      // Nearest and farthest distance to the cell along one channel. For a cell of 96..103 the
      // value 110 gives 7 and 14, and 100, which lies inside, gives 0 and 4.
      int dIn = dLo < 0 ? -dLo : dHi > 0 ? dHi : 0;
      int dOut = std::max(dLo < 0 ? -dLo : dLo, dHi < 0 ? -dHi : dHi);
      nNear += dIn * dIn;
      nFar += dOut * dOut;
    }
    dMin[static_cast<size_t>(i)] = nNear;
    // The entry that sets the threshold is itself no farther than it, so a cell has at least one
    // candidate as long as the palette is not empty.
    if (nThreshold < 0 || nFar < nThreshold) nThreshold = nFar;
  }
  m_cellStart[static_cast<size_t>(nCell)] = static_cast<int32_t>(m_candidates.size());
  int nCount = 0;
  for (int i = 0; i < nEntries; ++i)
    if (dMin[static_cast<size_t>(i)] <= nThreshold) {
      m_candidates.push_back(static_cast<uint8_t>(i));
      ++nCount;
    }
  m_cellCount[static_cast<size_t>(nCell)] = static_cast<uint16_t>(nCount);
}

uint8_t CNearestColorMap::Nearest(uint8_t r, uint8_t g, uint8_t b) {
  const uint32_t nColor = r | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16);
  // Neighbouring pixels often share a colour, so a repeat skips the search.
  if (nColor == m_nLastColor) return m_nLastIndex;
  if (!m_pPalette || m_pPalette->GetEntryCount() == 0) return 0;
  if (m_cellStart.empty()) SetPalette(m_pPalette);
  const int nCell = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
  if (m_cellStart[static_cast<size_t>(nCell)] < 0) BuildCell(nCell);
  const uint8_t* p = m_candidates.data() + m_cellStart[static_cast<size_t>(nCell)];
  const int n = m_cellCount[static_cast<size_t>(nCell)];
  int nBest = p[0], nBestDist = -1;
  for (int k = 0; k < n; ++k) {
    const PALETTEENTRY& e = m_pPalette->GetEntry(p[k]);
    int dr = e.peRed - r, dg = e.peGreen - g, db = e.peBlue - b;
    int d = dr * dr + dg * dg + db * db;
    // The strict comparison keeps the first of equally near candidates.
    if (nBestDist < 0 || d < nBestDist) {
      nBest = p[k];
      nBestDist = d;
    }
  }
  m_nLastColor = nColor;
  m_nLastIndex = static_cast<uint8_t>(nBest);
  return m_nLastIndex;
}

CImageWnd::CImageWnd() = default;
CImageWnd::~CImageWnd() = default;

// Keeps the current width; a line of another width adjusts it later. Fewer than one row becomes
// one.
bool CImageWnd::Create(int nRows, CAppPalette* pPalette) {
  if (nRows < 1) nRows = 1;
  m_pPalette = pPalette;
  m_nearest.SetPalette(pPalette);
  m_nNextRow = 0;
  if (!m_surface.Create(m_nWidth, nRows, pPalette)) return false;
  m_nHeight = nRows;
  m_bCreated = true;
  SetScrollRanges();
  Clear();
  return true;
}

void CImageWnd::RedrawNow() {
  Invalidate(true);
  UpdateWindow();
}

// Forgets the received rows, scrolls back to the origin and repaints at once. It also sizes m_rgb
// and the row flags to the current width and height, so it must follow any change of these.
void CImageWnd::Clear() {
  CRect rc;
  m_surface.GetRect(rc);
  CSurfaceDC& dc = m_surface.GetDC();
  dc.FillRect(rc, CBrush(kBackground));
  CPen penOld = dc.SelectPen(CPen(PS_SOLID, 1, kGridLine));
  for (int x = 0; x < rc.right; x += 100) {
    dc.MoveTo(x, 0);
    dc.LineTo(x, rc.bottom);
  }
  for (int y = 0; y < rc.bottom; y += 100) {
    dc.MoveTo(0, y);
    dc.LineTo(rc.right, y);
  }
  dc.SelectPen(penOld);
  m_nNextRow = 0;
  m_nRowsFilled = 0;
  // The screen shows rows not received yet as an even dark grey, not the
  // grid: the grid stays in the picture buffer (and in its BMP file).
  m_rgb.assign(static_cast<size_t>(std::max(m_nWidth, 0)) * 3 * static_cast<size_t>(std::max(m_nHeight, 0)), kEmptyGrey);
  m_rowIsRGB.assign(static_cast<size_t>(std::max(m_nHeight, 0)), 0);
  m_rowIsGrey.assign(static_cast<size_t>(std::max(m_nHeight, 0)), 0);
  for (int nBar = 0; nBar < 2; ++nBar) {
    m_nScrollPos[nBar] = 0;
    if (m_pSite) m_pSite->SetScrollPos(nBar, 0);
  }
  RedrawNow();
}

// Returns true for a missing or empty record, which is simply skipped, and false when the row
// cannot be stored.
bool CImageWnd::AddLine(const CDspRecordRef& line) {
  const CDspRecord* r = line.Get();
  if (!r || !r->m_pData) return true;
  // Trusts neither number alone: the smaller one bounds the reads from the record.
  const int n = std::min(r->m_nCount, r->m_nSize);
  if (n <= 0) return true;  // no pixels: nothing to show
  // Rows of different widths cannot share the surface, so the lines received before are lost here.
  if (n != m_nWidth) {
    if (!m_surface.Create(n, m_nHeight, m_pPalette)) return false;
    m_nWidth = n;
    SetScrollRanges();
    Clear();
  }
  uint8_t* pRow = m_surface.GetPixelPtr(0, m_nNextRow);
  if (!pRow) return false;
  const size_t nRow = static_cast<size_t>(m_nNextRow);
  bool bGrey = true;
  if (r->m_nType == dspRGBQUAD) {
    const RGBQUAD* q = r->Quads();
    for (int i = 0; i < n; ++i) pRow[i] = m_nearest.Nearest(q[i].rgbRed, q[i].rgbGreen, q[i].rgbBlue);
    const size_t nRowBytes = static_cast<size_t>(m_nWidth) * 3;
    if (m_rgb.size() < nRowBytes * static_cast<size_t>(m_nHeight)) return false;
    uint8_t* pRGB = m_rgb.data() + nRow * nRowBytes;
    for (int i = 0; i < n; ++i, pRGB += 3) {
      pRGB[0] = q[i].rgbRed;
      pRGB[1] = q[i].rgbGreen;
      pRGB[2] = q[i].rgbBlue;
      // Stays true only while the pixels have equal red, green and blue; GetReceivedPicture uses
      // it to choose one channel or three.
      bGrey = bGrey && q[i].rgbRed == q[i].rgbGreen && q[i].rgbGreen == q[i].rgbBlue;
    }
  } else {
    const uint32_t* p = r->Indices();
    // Only the low byte counts: 300 becomes index 44.
    for (int i = 0; i < n; ++i) pRow[i] = static_cast<uint8_t>(p[i] & 0xFF);
    const size_t nRowBytes = static_cast<size_t>(m_nWidth) * 3;
    uint8_t* pRGB = m_rgb.size() >= nRowBytes * static_cast<size_t>(m_nHeight) ? m_rgb.data() + nRow * nRowBytes : nullptr;
    for (int i = 0; i < n; ++i) {
      uint8_t c[3] = {pRow[i], pRow[i], pRow[i]};  // no palette: the surface's grey ramp
      // The colour is looked up now, so the true-colour copy keeps it even if the palette changes
      // later.
      if (m_pPalette && pRow[i] < m_pPalette->GetEntryCount()) {
        const PALETTEENTRY& e = m_pPalette->GetEntry(pRow[i]);
        c[0] = e.peRed, c[1] = e.peGreen, c[2] = e.peBlue;
      }
      bGrey = bGrey && c[0] == c[1] && c[1] == c[2];
      if (pRGB) pRGB[3 * i] = c[0], pRGB[3 * i + 1] = c[1], pRGB[3 * i + 2] = c[2];
    }
  }
  if (nRow < m_rowIsRGB.size()) {
    m_rowIsRGB[nRow] = r->m_nType == dspRGBQUAD;
    m_rowIsGrey[nRow] = bGrey;
  }
  InvalidateRow(m_nNextRow);
  // After the last row the ring starts again at the top and overwrites the oldest line. The count
  // of filled rows stops at the height.
  if (++m_nNextRow >= m_nHeight) m_nNextRow = 0;
  if (m_nRowsFilled < m_nHeight) ++m_nRowsFilled;
  return true;
}

bool CImageWnd::SetHeight(int nRows) {
  if (nRows < 1) nRows = 1;
  if (!m_surface.Create(m_nWidth, nRows, m_pPalette)) return false;
  m_nHeight = nRows;
  SetScrollRanges();
  Clear();
  return true;
}

void CImageWnd::SetScrollRanges() {
  // The range ends at the last column or row, not at the last full view, because OnPaint wraps the
  // picture around.
  m_nScrollMax[0] = m_nWidth - 1;
  m_nScrollMax[1] = m_nHeight - 1;
  for (int nBar = 0; nBar < 2; ++nBar) {
    // Pulls a position back into a smaller range. The inner maximum keeps the bounds valid when a
    // width of 0 makes the range end at -1.
    m_nScrollPos[nBar] = std::clamp(m_nScrollPos[nBar], 0, std::max(0, m_nScrollMax[nBar]));
    if (m_pSite) {
      m_pSite->SetScrollRange(nBar, 0, m_nScrollMax[nBar]);
      m_pSite->SetScrollPos(nBar, m_nScrollPos[nBar]);
    }
  }
}

// Saves the whole 8-bit surface, with the grid in the rows not received yet. An error of 0
// together with false means that no file was attempted.
bool CImageWnd::SaveImage(const std::string& strPath, int nBitsPerPixel, int* pnError) {
  if (pnError) *pnError = 0;
  if (nBitsPerPixel == 24) {
    QuibMessageBox("Sorry, can only save as 8 bpp today");
    return false;
  }
  if (strPath.empty()) return false;
  int nError = 0;
  const bool bSaved = m_surface.Save(strPath, nError);
  if (pnError) *pnError = nError;
  return bSaved;
}

// Delivers only the rows received, oldest first; on failure the picture is left empty.
bool CImageWnd::GetReceivedPicture(CPngPicture& pic) const {
  pic = CPngPicture();
  const int nRows = std::min(m_nRowsFilled, m_nHeight);
  if (nRows <= 0 || m_nWidth <= 0 || m_rowIsRGB.size() < static_cast<size_t>(m_nHeight)) return false;
  // Once the ring has wrapped, the oldest row is the one written next.
  const int nFirst = m_nRowsFilled < m_nHeight ? 0 : m_nNextRow;
  bool bGrey = true;
  // With height 100 and 130 lines received, the next row is 30: the copy runs from row 30 to 99
  // and then from 0 to 29. One coloured row is enough to make the whole picture three-channel.
  for (int k = 0; k < nRows; ++k) bGrey = bGrey && m_rowIsGrey[static_cast<size_t>((nFirst + k) % m_nHeight)];
  pic.nWidth = m_nWidth;
  pic.nHeight = nRows;
  pic.nChannels = bGrey ? 1 : 3;
  const size_t nOutRow = static_cast<size_t>(m_nWidth) * static_cast<size_t>(pic.nChannels);
  pic.pixels.resize(nOutRow * static_cast<size_t>(nRows));
  for (int k = 0; k < nRows; ++k) {
    const int y = (nFirst + k) % m_nHeight;
    uint8_t* pOut = pic.pixels.data() + static_cast<size_t>(k) * nOutRow;
    const uint8_t* pIndex = m_surface.GetPixelPtr(0, y);
    // Rows that arrived as indices take their colour from the palette here, the others from m_rgb.
    const bool bRGB = m_rowIsRGB[static_cast<size_t>(y)] && !m_rgb.empty();
    const uint8_t* pRGB = bRGB ? m_rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(m_nWidth) * 3 : nullptr;
    for (int x = 0; x < m_nWidth; ++x) {
      uint8_t c[3] = {0, 0, 0};
      if (pRGB) {
        c[0] = pRGB[3 * x];
        c[1] = pRGB[3 * x + 1];
        c[2] = pRGB[3 * x + 2];
      } else if (pIndex && m_pPalette && pIndex[x] < m_pPalette->GetEntryCount()) {
        const PALETTEENTRY& e = m_pPalette->GetEntry(pIndex[x]);
        c[0] = e.peRed;
        c[1] = e.peGreen;
        c[2] = e.peBlue;
      } else if (pIndex) {
        c[0] = c[1] = c[2] = pIndex[x];  // no palette: the surface's grey ramp
      }
      if (bGrey) {
        pOut[x] = c[0];
      } else {
        pOut[3 * x] = c[0];
        pOut[3 * x + 1] = c[1];
        pOut[3 * x + 2] = c[2];
      }
    }
  }
  return true;
}

bool CImageWnd::SavePng(const std::string& strPath, int* pnError) {
  if (pnError) *pnError = 0;
  CPngPicture pic;
  // Checked before the path, so the user gets the message even when the path is empty.
  if (!GetReceivedPicture(pic)) {
    QuibMessageBox("No picture lines have been received yet: there is nothing to save as PNG.");
    return false;
  }
  if (strPath.empty()) return false;
  const int nErr = WritePngFile(strPath, pic);
  if (nErr == 0) return true;
  if (pnError) *pnError = nErr;
  // The folder cannot take the file, or writing it failed.
  const CMessageSource about = CMessageSource::AboutFile(strPath);
  // Errors that concern the path or the access to it are told apart from later ones such as a full
  // disk.
  QuibMessageBox(CMessageSource::WithReason(
      nErr == ENOENT || nErr == EACCES || nErr == EROFS || nErr == ENOTDIR || nErr == EISDIR ? "Failed to open file"
                                                                                           : "Failed to save file",
      OpenErrorText(nErr)));
  return false;
}

void CImageWnd::InvalidateRow(int nRow) {
  // Only the screen rows that show it; a row rotated below the others shows
  // at the next full paint.
  const int s = m_nScrollPos[1];
  if (nRow < s || !m_pSite) return;
  const double d = ShownScale();
  // Rounds outward so that partly covered pixels are redrawn too. At scale 2.5 row 3 covers 7.5 to
  // 10 and invalidates 7 to 10.
  const int y0 = static_cast<int>(std::floor((nRow - s) * d)), y1 = static_cast<int>(std::ceil((nRow - s + 1) * d));
  if (y0 > m_cy) return;
  CRect rc(0, y0, m_cx, std::max(y1, y0 + 1));
  m_pSite->Invalidate(&rc, true);
}

void CImageWnd::OnSize(int cx, int cy) {
  m_cx = cx;
  m_cy = cy;
  SetScrollRanges();
}

// Before the first line the full height is shown, as the empty grey picture.
int CImageWnd::ShownRows() const { return m_nRowsFilled > 0 ? m_nRowsFilled : m_nHeight; }

double CImageWnd::ShownScale() const { return m_zoom.Scale(m_nWidth, ShownRows(), m_cx, m_cy); }

void CImageWnd::SetZoom(const CPictureZoom& zoom) {
  m_zoom = zoom;
  RedrawNow();
}

// Only zooming by wheel is passed to m_fnZoomed; SetZoom leaves that to its caller.
bool CImageWnd::OnMouseWheel(CPoint, int nDelta) {
  m_zoom.Wheel(nDelta, ShownScale());
  RedrawNow();
  if (m_fnZoomed) m_fnZoomed(m_zoom);
  return true;
}

void CImageWnd::OnPaint(CPaintTarget& dc) {
  const int W = m_nWidth;
  const int H = ShownRows();
  if (W <= 0 || H <= 0) return;
  // Scrolled at or beyond the rows received so far: rotate by what is left.
  const int sx = m_nScrollPos[0] % W, sy = m_nScrollPos[1] % H;
  const double d = ShownScale();
  const CColorPictureView rgb{m_rgb.data(), W, m_nHeight, W * 3, 3};
  const bool bRGB = m_rgb.size() >= static_cast<size_t>(W) * 3 * static_cast<size_t>(m_nHeight);
  // Both edges of a part go through the same rounding, so neighbouring parts meet without a gap or
  // an overlap at any scale.
  auto at = [d](int n) { return static_cast<int>(std::lround(n * d)); };
  auto Copy = [&](int x, int y, int w, int h, int fromX, int fromY) {
    if (w == 0 || h == 0) return;
    // The palette picture at 1:1 as the platform showed it, then the same
    // part in its own colours where the screen has them.
    if (d == 1.0) m_surface.BlitRegion(dc, x, y, w, h, fromX, fromY);
    if (bRGB)
      dc.DrawPicture(CRect(at(x), at(y), at(x + w), at(y + h)), rgb, CRect(fromX, fromY, fromX + w, fromY + h), d < 1.0);
  };
  // The picture is rotated by the scroll position and so falls into up to four parts. With 100 x
  // 80 pixels scrolled by (30, 20), the 70 x 60 part from (30, 20) comes to the origin, the left
  // 30 columns go to x 70, the top 20 rows to y 60, and the corner to (70, 60).
  Copy(0, 0, W - sx, H - sy, sx, sy);
  Copy(W - sx, 0, sx, H - sy, 0, sy);
  Copy(0, H - sy, W - sx, sy, sx, 0);
  Copy(W - sx, H - sy, sx, sy, 0, 0);
}

// Blackens only what lies right of and below the received rows. At 1:1 the picture's own area is
// left alone, since OnPaint covers it.
bool CImageWnd::OnEraseBackground(CPaintTarget& dc) {
  const uint8_t nBlack = m_pPalette ? static_cast<uint8_t>(m_pPalette->GetNearestPaletteIndex(0, 0, 0)) : 0;
  const double d = ShownScale();
  const int w = static_cast<int>(std::lround(m_nWidth * d)), h = static_cast<int>(std::lround(m_nRowsFilled * d));
  if (m_cx > w) dc.FillRect(CRect(w, 0, m_cx, m_cy), nBlack);
  if (m_cy > h) dc.FillRect(CRect(0, h, m_cx, m_cy), nBlack);
  // Scaled, the palette picture is not drawn: its place starts black too.
  if (d != 1.0) dc.FillRect(CRect(0, 0, std::min(w, m_cx), std::min(h, m_cy)), nBlack);
  return true;
}

void CImageWnd::OnHScroll(int nSBCode, int nPos) { Scroll(0, nSBCode, nPos); }
void CImageWnd::OnVScroll(int nSBCode, int nPos) { Scroll(1, nSBCode, nPos); }

// Serves both bars, 0 for horizontal and 1 for vertical, since the left and right scroll codes
// have the same values as up and down.
void CImageWnd::Scroll(int nBar, int nSBCode, int nPos) {
  const int nMin = 0, nMax = m_nScrollMax[nBar];
  // A page is a quarter of the range: 800 columns end at 799 and move by 199.
  const int nPage = (nMax - nMin) / 4;
  int p = m_nScrollPos[nBar];
  switch (nSBCode) {
    case SB_LINEUP:
      p -= 1;
      break;
    case SB_LINEDOWN:
      p += 1;
      break;
    case SB_PAGEUP:
      p -= nPage;
      break;
    case SB_PAGEDOWN:
      p += nPage;
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      p = nPos;
      break;
    case SB_TOP:
      p = nMin;
      break;
    case SB_BOTTOM:
      p = nMax;
      break;
    default:
      break;
  }
  // Holds line, page and thumb moves within the range; an unknown code keeps the position and just
  // repaints.
  p = std::clamp(p, nMin, std::max(nMin, nMax));
  m_nScrollPos[nBar] = p;
  if (m_pSite) m_pSite->SetScrollPos(nBar, p);
  RedrawNow();
}
