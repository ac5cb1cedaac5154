// Text for the 8-bit drawing context. The host that has real fonts installs a
// rasteriser; without one (headless) text has nominal metrics and draws nothing.
#pragma once

#include <cstdint>
#include <string>

#include "framework/Types.h"

// The fonts the panels and displays draw with.
enum class EStockFont {
  System,      // the default font of a fresh drawing context
  AnsiFixed,   // the stock fixed-pitch font (up/down selector display)
  AnsiVar,     // the stock variable-pitch font (spectrum readouts)
  DialogFont,  // the panels' dialog font (button captions)
};

class CFontRasterizer {
 public:
  virtual ~CFontRasterizer() = default;
  // Size in pixels of one line of text: advance width and line height. The
  // font is dScale times its stock size (2 on a doubled screen).
  virtual CSize GetTextExtent(EStockFont eFont, const std::string& str, double dScale) = 0;
  // Draws one line of text into a coverage mask of cx x cy bytes (top row
  // first, nStride bytes per row, cleared by the caller): 0 is empty, any
  // other value is ink. The text's top-left corner is the mask's (0, 0).
  virtual void Render(EStockFont eFont, const std::string& str, double dScale, uint8_t* pMask, int cx, int cy,
                      int nStride) = 0;
};

// Nominal metrics used while no rasteriser is installed.
constexpr int kNominalCharWidth = 8;
constexpr int kNominalCharHeight = 16;

inline CFontRasterizer*& FontRasterizerSlot() {
  static CFontRasterizer* p = nullptr;
  return p;
}
// Installs the rasteriser (null: none). Not owned.
inline void SetFontRasterizer(CFontRasterizer* p) { FontRasterizerSlot() = p; }
inline CFontRasterizer* GetFontRasterizer() { return FontRasterizerSlot(); }
