// Reads arbitrary bytes as a BMP file; a loaded image must be addressable,
// remappable and survive a save and reload unchanged.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "framework/AppPalette.h"
#include "pictures/DIB.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CAppPalette palette = [] {
    CAppPalette p;
    p.Build();
    return p;
  }();
  CDIB dib;
  if (!dib.LoadFromMemory(data, size)) {
    // A refused file leaves the default image.
    if (dib.GetWidth() != 16 || dib.GetHeight() != 16 || dib.GetBitCount() != 8) std::abort();
    return 0;
  }
  int w = dib.GetWidth(), h = dib.GetHeight();
  if (w <= 0 || h <= 0 || w > CDIB::kMaxFileDimension || h > CDIB::kMaxFileDimension) std::abort();
  if (static_cast<uint64_t>(dib.GetRowBytes()) * h > dib.GetBitsSize()) std::abort();
  // Touch the first and last pixel of a few rows.
  unsigned sum = 0;
  for (int y : {0, h / 2, h - 1})
    for (int x : {0, w - 1})
      if (const uint8_t* p = dib.GetPixelPtr(x, y)) sum += *p;
  if (dib.GetPixelPtr(w, 0) || dib.GetPixelPtr(0, h)) std::abort();

  std::ostringstream os(std::ios::binary);
  if (!dib.Save(os)) std::abort();
  std::string saved = os.str();
  CDIB again;
  if (!again.LoadFromMemory(saved.data(), saved.size())) std::abort();
  if (again.GetWidth() != w || again.GetHeight() != h || again.GetBitCount() != dib.GetBitCount()) std::abort();
  size_t n = static_cast<size_t>(dib.GetRowBytes()) * h;
  if (std::memcmp(again.GetBits(), dib.GetBits(), n) != 0) std::abort();

  dib.RemapToPalette(&palette);
  CDIB dst;
  dst.Create(64, 64, &palette);
  if (dib.GetBitCount() == 8) {
    dib.CopyRegion(&dst, -3, -5, w, h, 1, 2, PALETTEINDEX(static_cast<uint8_t>(sum)));
    dib.StretchRegion(&dst, 7, -2, 50, 70, 0, 0, w, h, kCopyAllPixels);
  }
  return 0;
}
