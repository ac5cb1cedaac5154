/*
 * Fills a table of 256 colours and finds the entry nearest to a given colour. Build must run
 * first: until then, and again after DeleteObject, the entry count is 0, so copies return nothing
 * and searches answer 0. Both searches end in NearestEntry over the same table.
 */
#include "framework/AppPalette.h"

#include <algorithm>

// The static colours Windows reserved on a 256-colour display, in order.
const std::array<PALETTEENTRY, 20> CAppPalette::kStaticColors = {{
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
    {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
    {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
    {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
}};

// Layout: statics at 0-9, a 6x6x6 colour cube at 10-225, twenty greys at 226-245, the other
// statics at 246-255.
bool CAppPalette::Build() {
  DeleteObject();
  for (int i = 0; i < 10; ++i) {
    m_entries[i] = kStaticColors[i];
    m_entries[246 + i] = kStaticColors[10 + i];
  }
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) {
        PALETTEENTRY& e = m_entries[10 + 36 * r + 6 * g + b];
        // Dividing by 6 gives levels 0, 42, 85, 127, 170, 212; full 255 comes only from the static
        // entries.
        e.peRed = static_cast<uint8_t>(255 * r / 6);
        e.peGreen = static_cast<uint8_t>(255 * g / 6);
        e.peBlue = static_cast<uint8_t>(255 * b / 6);
        e.peFlags = PC_NOCOLLAPSE;
      }
  for (int k = 0; k < 20; ++k) {
    uint8_t v = static_cast<uint8_t>(255 * k / 20);
    m_entries[226 + k] = {v, v, v, PC_NOCOLLAPSE};
  }
  m_bBuilt = true;
  return true;
}

void CAppPalette::DeleteObject() {
  m_entries.fill(PALETTEENTRY{});
  m_bBuilt = false;
}

int CAppPalette::GetPaletteEntries(int nStart, int nCount, PALETTEENTRY* pEntries) const {
  int nTotal = GetEntryCount();
  if (nStart < 0 || nCount <= 0 || nStart >= nTotal || !pEntries) return 0;
  // Clips at the end of the table: start 250, count 10 copies 6.
  int n = std::min(nCount, nTotal - nStart);
  std::copy_n(m_entries.begin() + nStart, n, pEntries);
  return n;
}

int CAppPalette::GetNearestPaletteIndex(uint8_t r, uint8_t g, uint8_t b) const {
  int n =
      NearestEntry(m_entries.data(), GetEntryCount(), r, g, b, [](const PALETTEENTRY& e, int& er, int& eg, int& eb) {
        er = e.peRed;
        eg = e.peGreen;
        eb = e.peBlue;
      });
  return n < 0 ? 0 : n;
}

int CAppPalette::GetNearestPaletteIndex(COLORREF cr) const {
  // An index value skips the search, even on an empty palette.
  if (IsPaletteIndex(cr)) return cr & 0xFF;
  return GetNearestPaletteIndex(GetRValue(cr), GetGValue(cr), GetBValue(cr));
}
