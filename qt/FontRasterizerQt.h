// Text for the 8-bit drawing context from the desktop's real fonts, drawn
// without smoothing so that every pixel is ink or not.
#pragma once

#include <QFont>

#include "framework/FontRasterizer.h"

class CFontRasterizerQt : public CFontRasterizer {
 public:
  CFontRasterizerQt();
  CSize GetTextExtent(EStockFont eFont, const std::string& str) override;
  void Render(EStockFont eFont, const std::string& str, uint8_t* pMask, int cx, int cy, int nStride) override;

  // The Qt font a stock font is drawn with.
  const QFont& FontOf(EStockFont eFont) const;

 private:
  QFont m_fonts[4];
};

// Installs one rasteriser for the process (idempotent); main thread only.
void InstallQtFontRasterizer();
