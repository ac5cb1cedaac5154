// The one fixed 256-colour palette every panel, control, surface and picture
// draws with. Pixel values of palette-index records are indices into it.
#pragma once

#include <array>
#include <cstdint>

struct PALETTEENTRY {
  uint8_t peRed = 0;
  uint8_t peGreen = 0;
  uint8_t peBlue = 0;
  uint8_t peFlags = 0;
  bool operator==(const PALETTEENTRY&) const = default;
};

// Entry flag: the entry is kept apart from an equal one.
constexpr uint8_t PC_NOCOLLAPSE = 0x04;

// A colour value: 0x00bbggrr for a plain RGB colour, 0x02bbggrr for a
// palette-relative colour (drawn as the nearest palette entry), 0x010000ii for
// palette index ii. Drawing maps plain and palette-relative colours alike.
using COLORREF = uint32_t;

constexpr COLORREF RGB(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr COLORREF PALETTERGB(uint8_t r, uint8_t g, uint8_t b) { return 0x02000000u | RGB(r, g, b); }
constexpr COLORREF PALETTEINDEX(uint8_t i) { return 0x01000000u | i; }
constexpr uint8_t GetRValue(COLORREF c) { return static_cast<uint8_t>(c & 0xFF); }
constexpr uint8_t GetGValue(COLORREF c) { return static_cast<uint8_t>((c >> 8) & 0xFF); }
constexpr uint8_t GetBValue(COLORREF c) { return static_cast<uint8_t>((c >> 16) & 0xFF); }
constexpr bool IsPaletteIndex(COLORREF c) { return (c >> 24) == 0x01; }

class CAppPalette {
 public:
  static constexpr int kNumEntries = 256;
  // The twenty fixed colours of a 256-colour display (entries 0-9, 246-255).
  static const std::array<PALETTEENTRY, 20> kStaticColors;

  CAppPalette() = default;

  // (Re)builds the 256 entries; a palette built before is replaced.
  bool Build();
  // Empties the palette (no entries).
  void DeleteObject();
  bool IsBuilt() const { return m_bBuilt; }

  // 256 once built, 0 while empty.
  int GetEntryCount() const { return m_bBuilt ? kNumEntries : 0; }
  // Entry i (0..255); an empty palette gives black entries.
  const PALETTEENTRY& GetEntry(int i) const { return m_entries[static_cast<uint8_t>(i)]; }
  const std::array<PALETTEENTRY, kNumEntries>& GetEntries() const { return m_entries; }
  // Copies nCount entries from nStart; returns how many were copied.
  int GetPaletteEntries(int nStart, int nCount, PALETTEENTRY* pEntries) const;

  // Index of the entry of least squared RGB distance, lowest index on ties;
  // 0 for an empty palette.
  int GetNearestPaletteIndex(uint8_t r, uint8_t g, uint8_t b) const;
  // The same for a colour value; a palette-index value gives its index.
  int GetNearestPaletteIndex(COLORREF cr) const;

 private:
  std::array<PALETTEENTRY, kNumEntries> m_entries{};
  bool m_bBuilt = false;
};

// Nearest of nCount entries by least squared RGB distance, lowest index on
// ties; -1 when nCount is 0. Shared by the palette and by colour tables.
template <typename Entry, typename GetRGB>
int NearestEntry(const Entry* pEntries, int nCount, uint8_t r, uint8_t g, uint8_t b, GetRGB getRGB) {
  int nBest = -1;
  int nBestDist = 0;
  for (int i = 0; i < nCount; ++i) {
    int er, eg, eb;
    getRGB(pEntries[i], er, eg, eb);
    int dr = er - r, dg = eg - g, db = eb - b;
    int d = dr * dr + dg * dg + db * db;
    if (nBest < 0 || d < nBestDist) {
      nBest = i;
      nBestDist = d;
      if (d == 0) break;
    }
  }
  return nBest;
}
