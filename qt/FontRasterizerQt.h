// Text for the 8-bit drawing context from the desktop's real fonts, drawn
// without smoothing so that every pixel is ink or not.
#pragma once

#include <QFont>
#include <map>
#include <utility>

#include "framework/FontRasterizer.h"

class CFontRasterizerQt : public CFontRasterizer {
 public:
  CFontRasterizerQt();
  CSize GetTextExtent(EStockFont eFont, const std::string& str, double dScale) override;
  void Render(EStockFont eFont, const std::string& str, double dScale, uint8_t* pMask, int cx, int cy,
              int nStride) override;

  // The Qt font a stock font is drawn with, at its stock size.
  const QFont& FontOf(EStockFont eFont) const;
  // The same font dScale times that size (whole pixels).
  const QFont& FontOf(EStockFont eFont, double dScale);

 private:
  QFont m_fonts[4];
  std::map<std::pair<int, int>, QFont> m_scaled;  // (slot, pixel size)
};

// Installs one rasteriser for the process (idempotent); main thread only.
void InstallQtFontRasterizer();
