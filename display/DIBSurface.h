// An off-screen 8-bit picture whose colour table is the application palette,
// with a drawing context on its pixels; hosts show it through its bitmap view.
#pragma once

#include <vector>

#include "display/SurfaceDC.h"
#include "pictures/DIB.h"

class CDIBSurface : public CDIB {
 public:
  CDIBSurface();
  ~CDIBSurface() override;

  // (Re)builds the surface: w x h pixels (cleared to 0), the palette's entries
  // as colour table (colours used 256). FALSE for negative or too large sizes.
  bool Create(int nWidth, int nHeight, const CAppPalette* pPalette);

  const CAppPalette* GetPalette() const { return m_pPalette; }
  CSurfaceDC& GetDC() { return m_dc; }

  // Copies the whole surface to (0, 0) of the target.
  void Blit(CPaintTarget& dc);
  // Copies w x h at (sx, sy) of the surface to (x, y) of the target.
  void BlitRegion(CPaintTarget& dc, int x, int y, int w, int h, int sx, int sy);

  // Fills the whole surface with one index.
  void Fill(uint8_t nIndex);

  // The drawing context (named as module code expects it).
  CSurfaceDC m_dc;

 protected:
  const CAppPalette* m_pPalette = nullptr;
  std::vector<uint8_t> m_pixels;  // the pixel memory, attached not owned
};
