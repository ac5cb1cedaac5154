/*
 * Provides the pixel memory for an 8-bit picture and copies parts of it to a paint target. Create
 * allocates the pixels in m_pixels and attaches them to the base image, which only refers to them.
 * They must therefore be detached before the vector is replaced or destroyed.
 */
#include "display/DIBSurface.h"

#include <algorithm>
#include <cstring>
#include <new>

CDIBSurface::CDIBSurface() : m_dc(*this) {}

CDIBSurface::~CDIBSurface() {
  // The pixels are ours, not the image's: detach them before they go.
  Attach(nullptr, nullptr, 0, false);
}

bool CDIBSurface::Create(int nWidth, int nHeight, const CAppPalette* pPalette) {
  if (nWidth < 0 || nHeight < 0) return false;
  int64_t nBytes = RowBytesOf(8, nWidth) * nHeight;
  if (static_cast<uint64_t>(nBytes) > kMaxCreateBytes) return false;
  BITMAPINFO info;
  std::memset(static_cast<void*>(&info), 0, sizeof info);
  info.bmiHeader = BITMAPINFOHEADER{};
  info.bmiHeader.biWidth = nWidth;
  info.bmiHeader.biHeight = nHeight;
  if (pPalette) {
    int k = pPalette->GetEntryCount();
    for (int i = 0; i < k; ++i) {
      const PALETTEENTRY& e = pPalette->GetEntry(i);
      info.bmiColors[i] = {e.peBlue, e.peGreen, e.peRed, 0};
    }
    // Without a palette this stays 0, which in a bitmap header means the full 256 colours.
    info.bmiHeader.biClrUsed = static_cast<uint32_t>(k);
  }
  m_pPalette = pPalette;
  std::vector<uint8_t> pixels;
  // Allocating before detaching keeps the old picture when memory runs out.
  try {
    pixels.assign(static_cast<size_t>(nBytes), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Detach the old pixels before they are freed.
  Attach(nullptr, nullptr, 0, false);
  m_pixels.swap(pixels);
  return Attach(&info, m_pixels.empty() ? nullptr : m_pixels.data(), m_pixels.size(), false);
}

void CDIBSurface::Blit(CPaintTarget& dc) { BlitRegion(dc, 0, 0, GetWidth(), GetHeight(), 0, 0); }

void CDIBSurface::BlitRegion(CPaintTarget& dc, int x, int y, int w, int h, int sx, int sy) {
  CBitmapView v = GetBitmapView();
  if (!v.pBits || w <= 0 || h <= 0) return;
  // Only the part that lies inside the surface.
  if (sx < 0) {
    // A start at sx -3 with x 10 and w 20 becomes sx 0, x 13 and w 17.
    x -= sx;
    w += sx;
    sx = 0;
  }
  if (sy < 0) {
    y -= sy;
    h += sy;
    sy = 0;
  }
  w = std::min(w, v.nWidth - sx);
  h = std::min(h, v.nHeight - sy);
  if (w <= 0 || h <= 0) return;
  dc.Blit(x, y, w, h, v, sx, sy);
}

void CDIBSurface::Fill(uint8_t nIndex) {
  if (m_pBits && m_nBitsSize) std::memset(m_pBits, nIndex, m_nBitsSize);
}
