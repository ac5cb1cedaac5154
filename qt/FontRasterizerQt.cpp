/*
 * Measures and draws text for the stock fonts through Qt and hands it back as a byte mask. The
 * constructor fixes one font per slot, and both measuring and drawing get theirs from the scaled
 * FontOf, so an extent matches what Render draws at the same scale. Scaled fonts are made on first
 * use and kept.
 */
#include "qt/FontRasterizerQt.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "qt/DialogWidgets.h"

namespace {
QFont Crisp(QFont f) {
  f.setStyleStrategy(QFont::NoAntialias);
  f.setHintingPreference(QFont::PreferFullHinting);
  return f;
}

QFont PixelSized(QFont f, int nPixels) {
  // Replaces any point size the font came with, so the screen's DPI no longer affects the glyph
  // size.
  f.setPixelSize(nPixels);
  return Crisp(f);
}

int Slot(EStockFont e) {
  switch (e) {
    case EStockFont::System:
      return 0;
    case EStockFont::AnsiFixed:
      return 1;
    case EStockFont::AnsiVar:
      return 2;
    case EStockFont::DialogFont:
      return 3;
  }
  return 0;
}
}  // namespace

CFontRasterizerQt::CFontRasterizerQt() {
  // Sizes in pixels of the stock fonts of a 96-DPI desktop: the bold system
  // font, the fixed-pitch font and the panels' 8-point sans face.
  m_fonts[0] = PixelSized(DialogQtFont({"System", 10}), 13);
  QFont fixed;
  fixed.setFamilies({"DejaVu Sans Mono", "Liberation Mono", "Courier New", "Nimbus Mono PS"});
  fixed.setStyleHint(QFont::TypeWriter);
  fixed.setFixedPitch(true);
  m_fonts[1] = PixelSized(fixed, 12);
  m_fonts[2] = PixelSized(DialogQtFont({"MS Sans Serif", 8}), 11);
  m_fonts[3] = m_fonts[2];
}

const QFont& CFontRasterizerQt::FontOf(EStockFont eFont) const { return m_fonts[Slot(eFont)]; }

const QFont& CFontRasterizerQt::FontOf(EStockFont eFont, double dScale) {
  const QFont& base = m_fonts[Slot(eFont)];
  // Written as a negation so that NaN, like zero and negative scales, falls back to the stock
  // size.
  if (!(dScale > 0.0) || dScale == 1.0) return base;
  // An 11-pixel font at scale 1.5 gives 16.5, which rounds to 17.
  const int nPixels = std::clamp(static_cast<int>(std::lround(base.pixelSize() * dScale)), 1, 400);
  // Keyed by the rounded size, so close scales share an entry; map insertions leave references
  // returned earlier valid.
  auto [it, bNew] = m_scaled.try_emplace({Slot(eFont), nPixels});
  if (bNew) it->second = PixelSized(base, nPixels);
  return it->second;
}

CSize CFontRasterizerQt::GetTextExtent(EStockFont eFont, const std::string& str, double dScale) {
  QFontMetrics fm(FontOf(eFont, dScale));
  return {fm.horizontalAdvance(QString::fromStdString(str)), fm.height()};
}

void CFontRasterizerQt::Render(EStockFont eFont, const std::string& str, double dScale, uint8_t* pMask, int cx,
                               int cy, int nStride) {
  if (!pMask || cx <= 0 || cy <= 0 || nStride < cx) return;
  const QFont& font = FontOf(eFont, dScale);
  QImage img(cx, cy, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  {
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setFont(font);
    p.setPen(Qt::white);
    // drawText takes the baseline, so the ascent puts the top of the line at row 0.
    p.drawText(QPoint(0, QFontMetrics(font).ascent()), QString::fromStdString(str));
  }
  // Only ink is written: other bytes, including the padding past cx, keep what the caller had
  // there.
  for (int y = 0; y < cy; ++y) {
    const QRgb* pIn = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    uint8_t* pOut = pMask + static_cast<ptrdiff_t>(y) * nStride;
    for (int x = 0; x < cx; ++x)
      if (qAlpha(pIn[x]) >= 128) pOut[x] = 255;
  }
}

void InstallQtFontRasterizer() {
  static CFontRasterizerQt rasterizer;
  SetFontRasterizer(&rasterizer);
}
