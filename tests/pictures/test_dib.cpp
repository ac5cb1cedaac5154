/*
 * Checks the bitmap class by building BMP files byte by byte in memory, loading them and comparing
 * header, colour table and pixels with values worked out from the builder's fixed patterns.
 * MakeBmp turns a BmpSpec into file bytes, LoadString feeds them to an image and SaveString
 * returns what the image writes. Tests that need a damaged file patch a good one at known offsets
 * with Put16 and Put32. The later tests cover region copies, remapping to the application palette
 * and named files, where a headless host answers the file questions and records the messages.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/AppPalette.h"
#include "framework/Archive.h"
#include "framework/HeadlessHost.h"
#include "pictures/DIB.h"

namespace {

// Stores the low byte first, as BMP fields require, whatever the byte order of the machine. It
// overwrites in place, so both at and at + 1 must already lie inside the string.
void Put16(std::string& s, size_t at, uint16_t v) {
  s[at] = static_cast<char>(v);
  s[at + 1] = static_cast<char>(v >> 8);
}
void Put32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}
// Grows the string by two zero bytes first, because Put16 can only write over bytes that exist.
void App16(std::string& s, uint16_t v) {
  s.append(2, '\0');
  Put16(s, s.size() - 2, v);
}
void App32(std::string& s, uint32_t v) {
  s.append(4, '\0');
  Put32(s, s.size() - 4, v);
}

// A BMP file as a writer of the format lays it out.
struct BmpSpec {
  int32_t w = 5, h = 3;
  uint16_t bpp = 8;
  // Independent of used and bpp, so a header can promise a table that the file does not carry.
  int nColors = 256;  // entries written
  uint32_t used = 0;
  bool core = false;
  // Changes only the size field that is written; the header's real length still follows core.
  uint32_t headerSize = 0;  // 0: 40 or 12
};

// Lays out file header, info header, colour table and pixels without gaps. Nothing is checked, so
// that specs the loader must refuse can be built too. The default spec gives 14 + 40 + 1024 + 24 =
// 1102 bytes.
std::string MakeBmp(const BmpSpec& b) {
  // Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
  // words, 16 bytes. The 64-bit product keeps extreme widths from overflowing.
  int64_t row = ((int64_t{b.bpp} * b.w + 31) / 32) * 4;
  std::string info;
  if (b.core) {
    App32(info, b.headerSize ? b.headerSize : 12);
    App16(info, static_cast<uint16_t>(b.w));
    App16(info, static_cast<uint16_t>(b.h));
    App16(info, 1);
    App16(info, b.bpp);
    // Core table entries have three bytes, blue, green, red. The multipliers 3 and 5 make the
    // channels differ, so a swapped channel shows up; the products wrap at 256.
    for (int i = 0; i < b.nColors; ++i) info += {char(i), char(i * 3), char(i * 5)};
  } else {
    App32(info, b.headerSize ? b.headerSize : 40);
    App32(info, static_cast<uint32_t>(b.w));
    App32(info, static_cast<uint32_t>(b.h));
    App16(info, 1);
    App16(info, b.bpp);
    // Compression, image size and the two resolutions, all zero. Compression therefore sits 16
    // bytes into the info header, where the refusal test patches it.
    for (int i = 0; i < 4; ++i) App32(info, 0);
    App32(info, b.used);
    App32(info, 0);
    for (int i = 0; i < b.nColors; ++i) info += {char(i), char(i * 3), char(i * 5), char(0)};
  }
  std::string pix;
  // A negative height would give a negative count; it is taken as zero, so such a file has no
  // pixel bytes.
  int64_t n = row * std::max(b.h, 0);
  // Stored byte i holds i * 7 + 1 modulo 256, so a test can tell from a pixel's value which file
  // offset it came from: 1, 8, 15 and so on.
  for (int64_t i = 0; i < n; ++i) pix += static_cast<char>(i * 7 + 1);
  std::string f = "BM";
  uint32_t off = static_cast<uint32_t>(14 + info.size());
  App32(f, static_cast<uint32_t>(off + pix.size()));
  App32(f, 0);
  App32(f, off);
  return f + info + pix;
}

bool LoadString(CDIB& dib, const std::string& s) { return dib.LoadFromMemory(s.data(), s.size()); }

// Uses EXPECT_TRUE because the fatal ASSERT macros return without a value and cannot stand in a
// function that returns a string.
std::string SaveString(CDIB& dib) {
  std::ostringstream os(std::ios::binary);
  EXPECT_TRUE(dib.Save(os));
  return os.str();
}

// Build has to run before the palette is of use: a CAppPalette without it is refused by both
// Create and RemapToPalette in the tests below.
CAppPalette Palette() {
  CAppPalette p;
  p.Build();
  return p;
}

}  // namespace

TEST(DIB, NewImageIs16By16GreyRampAllZero) {
  CDIB dib;
  EXPECT_EQ(dib.GetWidth(), 16);
  EXPECT_EQ(dib.GetHeight(), 16);
  EXPECT_EQ(dib.GetBitCount(), 8);
  EXPECT_EQ(dib.GetInfo()->bmiHeader.biClrUsed, 0u);
  EXPECT_EQ(dib.GetInfo()->bmiHeader.biSize, 40u);
  EXPECT_EQ(dib.GetNumColors(), 256);
  for (int i = 0; i < 256; ++i)
    EXPECT_EQ(dib.GetColorTable()[i], (RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0})) << i;
  ASSERT_EQ(dib.GetBitsSize(), 256u);
  for (size_t i = 0; i < 256; ++i) EXPECT_EQ(dib.GetBits()[i], 0);
  CRect rc;
  dib.GetRect(rc);
  EXPECT_EQ(rc, CRect(0, 0, 16, 16));
}

// The widths lie around the word boundaries. At 1 bit, 33 pixels need a second word and give 8
// bytes; at 4 bits, 7 pixels fit in one word (28 bits) while 9 do not (36 bits).
TEST(DIB, RowBytes) {
  struct {
    int bpp, w, row;
  } cases[] = {{8, 1, 4}, {24, 5, 16}, {8, 5, 8}, {1, 9, 4}, {1, 33, 8}, {4, 7, 4}, {4, 9, 8}, {16, 3, 8}, {32, 2, 8}};
  for (auto c : cases) EXPECT_EQ(CDIB::RowBytesOf(c.bpp, c.w), c.row) << c.bpp << " bpp, width " << c.w;
  CDIB dib;
  ASSERT_TRUE(dib.Create(1, 2, nullptr));
  EXPECT_EQ(dib.GetRowBytes(), 4);
  BmpSpec b;
  b.w = 5;
  b.h = 2;
  b.bpp = 24;
  b.nColors = 0;
  ASSERT_TRUE(LoadString(dib, MakeBmp(b)));
  EXPECT_EQ(dib.GetRowBytes(), 16);
}

// Rows are stored bottom up, so row y starts at (height - 1 - y) * row bytes. With 10 rows of 8
// bytes, pixel (5, 2) is at 7 * 8 + 5 = 61. Coordinates outside the image give a null pointer
// instead of an address.
TEST(DIB, PixelPtrCountsRowsFromTheTop) {
  CDIB dib;
  ASSERT_TRUE(dib.Create(6, 10, nullptr));
  int row = dib.GetRowBytes();
  EXPECT_EQ(row, 8);
  EXPECT_EQ(dib.GetPixelPtr(0, 0) - dib.GetBits(), 9 * row);
  EXPECT_EQ(dib.GetPixelPtr(0, 9) - dib.GetBits(), 0);
  EXPECT_EQ(dib.GetPixelPtr(5, 2) - dib.GetBits(), 7 * row + 5);
  EXPECT_EQ(dib.GetPixelPtr(6, 0), nullptr);
  EXPECT_EQ(dib.GetPixelPtr(0, 10), nullptr);
  EXPECT_EQ(dib.GetPixelPtr(-1, 0), nullptr);
  EXPECT_EQ(dib.GetPixelPtr(0, -1), nullptr);

  // Below 8 bits the pointer names the byte that holds the pixel: x = 13 is in byte 13 / 8 = 1 at
  // 1 bit and in byte 13 / 2 = 6 at 4 bits. Above 8 bits x is multiplied, so x = 3 at 24 bits
  // gives 9.
  struct {
    uint16_t bpp;
    int x, off;
  } cases[] = {{1, 13, 1}, {4, 13, 6}, {16, 3, 6}, {24, 3, 9}};
  for (auto c : cases) {
    BmpSpec b;
    b.w = 20;
    b.h = 4;
    b.bpp = c.bpp;
    b.nColors = c.bpp <= 8 ? (1 << c.bpp) : 0;
    ASSERT_TRUE(LoadString(dib, MakeBmp(b))) << c.bpp;
    EXPECT_EQ(dib.GetPixelPtr(c.x, 1) - dib.GetBits(), 2 * dib.GetRowBytes() + c.off) << c.bpp << " bpp";
  }
  // A 32-bit file loads, yet has no pixel pointer even for a valid position, so callers must be
  // ready for null after a successful load.
  BmpSpec b32;
  b32.bpp = 32;
  b32.nColors = 0;
  ASSERT_TRUE(LoadString(dib, MakeBmp(b32)));
  EXPECT_EQ(dib.GetPixelPtr(0, 0), nullptr);
}

// A used count of zero means the full table of the depth, 2 to the power of bpp. Up to 8 bits a
// larger count is capped at that, so 300 becomes 256; above 8 bits the count is taken as it
// stands. A core header has no such field and goes by depth alone.
TEST(DIB, NumColorsOfAHeader) {
  struct {
    uint16_t bpp;
    uint32_t used;
    bool core;
    int n;
  } cases[] = {{1, 0, false, 2},     {4, 0, false, 16},   {8, 0, false, 256}, {24, 0, false, 0}, {8, 20, false, 20},
               {8, 300, false, 256}, {4, 200, false, 16}, {1, 5, false, 2},   {24, 7, false, 7}, {16, 300, false, 300},
               {8, 0, true, 256},    {4, 0, true, 16},    {24, 0, true, 0}};
  for (auto c : cases) {
    BmpSpec b;
    b.bpp = c.bpp;
    b.used = c.used;
    b.core = c.core;
    b.nColors = 0;
    // The files carry no table at all, so the answer has to come from the header, which starts
    // after the 14 bytes of the file header.
    std::string s = MakeBmp(b);
    EXPECT_EQ(CDIB::GetNumColors(s.data() + 14), c.n) << c.bpp << " bpp, used " << c.used << (c.core ? " core" : "");
  }
}

TEST(DIB, LoadsAnEightBitFile) {
  BmpSpec b;
  std::string s = MakeBmp(b);
  CDIB dib;
  ASSERT_TRUE(LoadString(dib, s));
  EXPECT_EQ(dib.GetWidth(), 5);
  EXPECT_EQ(dib.GetHeight(), 3);
  EXPECT_EQ(dib.GetColorTable()[3], (RGBQUAD{3, 9, 15, 0}));
  EXPECT_EQ(*dib.GetPixelPtr(0, 2), 1);  // the first stored byte is the bottom row
  EXPECT_EQ(*dib.GetPixelPtr(1, 2), 8);
  // The top row is stored last, after two rows of 8 bytes, so its first byte is number 16 and
  // holds 113.
  EXPECT_EQ(*dib.GetPixelPtr(0, 0), static_cast<uint8_t>(16 * 7 + 1));
}

// The 12-byte header and its three-byte entries are converted on load to the 40-byte header and
// four-byte entries, so users of the image see one layout whichever kind the file had.
TEST(DIB, CoreHeaderEntriesAreWidened) {
  BmpSpec b;
  b.core = true;
  b.w = 4;
  b.h = 2;
  CDIB dib;
  ASSERT_TRUE(LoadString(dib, MakeBmp(b)));
  const BITMAPINFOHEADER& h = dib.GetInfo()->bmiHeader;
  EXPECT_EQ(h.biSize, 40u);
  EXPECT_EQ(h.biWidth, 4);
  EXPECT_EQ(h.biHeight, 2);
  EXPECT_EQ(h.biBitCount, 8);
  EXPECT_EQ(h.biClrUsed, 0u);
  for (int i = 0; i < 256; ++i)
    EXPECT_EQ(dib.GetColorTable()[i], (RGBQUAD{uint8_t(i), uint8_t(i * 3), uint8_t(i * 5), 0})) << i;
  EXPECT_EQ(*dib.GetPixelPtr(0, 1), 1);
  // A core file too small to hold a 40-byte header still loads.
  BmpSpec tiny;
  tiny.core = true;
  tiny.w = 3;
  tiny.h = 1;
  tiny.bpp = 1;
  tiny.nColors = 2;
  std::string t = MakeBmp(tiny);
  // The whole file has 14 + 12 + 6 + 4 = 36 bytes, less than a file header plus a 40-byte info
  // header. A loader that read 40 bytes before looking at the size field would refuse it.
  ASSERT_LT(t.size(), 54u);
  ASSERT_TRUE(LoadString(dib, t));
  EXPECT_EQ(dib.GetWidth(), 3);
  EXPECT_EQ(dib.GetColorTable()[1], (RGBQUAD{1, 3, 5, 0}));
}

// The image keeps room for 256 entries even when the depth uses none, and Save writes them all: 14
// + 40 + 1024 = 1078 bytes come before the pixels.
TEST(DIB, TwentyFourBitsWithAnEmptyTableSaves1078BytesOfHeader) {
  BmpSpec b;
  b.bpp = 24;
  b.nColors = 0;
  CDIB dib;
  ASSERT_TRUE(LoadString(dib, MakeBmp(b)));
  EXPECT_EQ(dib.GetNumColors(), 0);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(dib.GetColorTable()[i], RGBQUAD{}) << i;
  std::string s = SaveString(dib);
  ASSERT_EQ(s.size(), 1078u + 16 * 3);
  // The source had its pixels right after the headers, at 54; the saved file has them at 1078.
  // Reloading therefore works only if the loader follows the pixel offset in the file header and
  // does not compute it from the colour count.
  EXPECT_EQ(s.substr(1078), MakeBmp(b).substr(54));
  CDIB again;
  ASSERT_TRUE(LoadString(again, s));
  EXPECT_EQ(again.GetBitCount(), 24);
  EXPECT_EQ(std::memcmp(again.GetBits(), dib.GetBits(), 48), 0);
}

TEST(DIB, SaveWritesTheFixedLayoutAndLoadsBack) {
  CAppPalette pal = Palette();
  CDIB dib;
  ASSERT_TRUE(dib.Create(7, 3, &pal));
  // The values run from 0 to 26 without a repeat, so swapped rows or columns cannot pass
  // unnoticed.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 7; ++x) *dib.GetPixelPtr(x, y) = static_cast<uint8_t>(10 * y + x);
  std::string s = SaveString(dib);
  ASSERT_EQ(s.size(), 1078u + 8 * 3);
  EXPECT_EQ(s.substr(0, 2), "BM");
  uint32_t size, reserved, off;
  std::memcpy(&size, s.data() + 2, 4);
  std::memcpy(&reserved, s.data() + 6, 4);
  std::memcpy(&off, s.data() + 10, 4);
  EXPECT_EQ(size, 1078u + 24);
  EXPECT_EQ(reserved, 0u);
  EXPECT_EQ(off, 1078u);
  // The 40-byte header and the 1024-byte table lie together in memory exactly as in the file, so
  // one comparison of 1064 bytes covers both.
  EXPECT_EQ(std::memcmp(s.data() + 14, dib.GetInfo(), 1064), 0);

  CDIB again;
  ASSERT_TRUE(LoadString(again, s));
  EXPECT_EQ(again.GetWidth(), 7);
  EXPECT_EQ(again.GetHeight(), 3);
  EXPECT_EQ(again.GetNumColors(), 256);
  EXPECT_EQ(std::memcmp(again.GetColorTable(), dib.GetColorTable(), 1024), 0);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(*again.GetPixelPtr(x, y), 10 * y + x);
}

// One Serialize both writes and reads, depending on how the archive was opened. The integers on
// either side show that it takes up exactly its own bytes: 4 + 1078 + 8 + 4 = 1094.
TEST(DIB, SerializeEmbedsABmpFileInTheArchive) {
  CDIB dib;
  ASSERT_TRUE(dib.Create(3, 2, nullptr));
  *dib.GetPixelPtr(2, 1) = 9;
  CArchive out;
  out << int32_t{7};
  dib.Serialize(out);
  out << int32_t{8};
  ASSERT_FALSE(out.Failed());
  ASSERT_EQ(out.Buffer().size(), 4u + 1078u + 4u * 2u + 4u);
  EXPECT_EQ(std::string(out.Buffer().begin() + 4, out.Buffer().begin() + 6), "BM");

  CArchive in(out.Buffer());
  int32_t a = 0, b = 0;
  CDIB again;
  in >> a;
  again.Serialize(in);
  in >> b;
  EXPECT_FALSE(in.Failed());
  EXPECT_EQ(a, 7);
  EXPECT_EQ(b, 8);  // read on right after the embedded file
  EXPECT_EQ(again.GetWidth(), 3);
  EXPECT_EQ(*again.GetPixelPtr(2, 1), 9);

  // Not a BMP file at that point: the archive fails and the image stays.
  CArchive bad(out.Buffer());
  // This archive is still at its start, where the integer 7 stands instead of the BM signature.
  again.Serialize(bad);
  EXPECT_TRUE(bad.Failed());
  EXPECT_EQ(again.GetWidth(), 3);
}

TEST(DIB, LoadStartsAtTheStreamPosition) {
  std::string s = "prefix:" + MakeBmp(BmpSpec{});
  std::istringstream is(s, std::ios::binary);
  // Skips the seven characters of the prefix. The offsets inside the file must then count from
  // this position and not from the start of the stream.
  is.seekg(7);
  CDIB dib;
  ASSERT_TRUE(dib.Load(is));
  EXPECT_EQ(dib.GetWidth(), 5);
  EXPECT_EQ(*dib.GetPixelPtr(0, 2), 1);
}

// Every refused file leaves the image exactly as it was.
TEST(DIB, RefusedFilesLeaveTheImageAlone) {
  // Most cases below are this accepted file with one thing changed, so the change is what gets it
  // refused.
  const std::string good = MakeBmp(BmpSpec{});
  auto withHeader = [](BmpSpec b) { return MakeBmp(b); };
  struct Case {
    const char* name;
    std::string file;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", ""});
  cases.push_back({"short file header", good.substr(0, 13)});
  {
    std::string s = good;
    s[0] = 'M';
    s[1] = 'B';
    cases.push_back({"wrong signature", s});
  }
  // 12, 16, 40, 52, 56, 64, 108 and 124 are the header sizes there are.
  for (uint32_t size : {0u, 13u, 20u, 41u, 100u, 200u}) {
    std::string s = good;
    Put32(s, 14, size);
    cases.push_back({"header size", s});
  }
  cases.push_back({"short info header", good.substr(0, 14 + 39)});
  cases.push_back({"short colour table", good.substr(0, 14 + 40 + 1000)});
  {
    std::string s = good;
    // The bitmap needs 24 pixel bytes and is left with 23. First the file is really cut and its
    // size field agrees; then the file is whole and just the field is short. Both must be refused,
    // so neither length may be trusted alone.
    Put32(s, 2, static_cast<uint32_t>(s.size() - 1));  // one pixel byte too few
    cases.push_back({"pixel bytes fewer than needed", s.substr(0, s.size() - 1)});
    cases.push_back({"declared size short of the pixels", s});
  }
  {
    std::string s = good;
    Put32(s, 2, 0xFFFFFFF0u);  // more pixel bytes declared than the file holds
    cases.push_back({"absurd file size", s});
  }
  {
    std::string s = good;
    Put32(s, 10, static_cast<uint32_t>(s.size() + 10));
    cases.push_back({"pixel offset past the end", s});
  }
  {
    std::string s = good;
    Put32(s, 10, 0xFFFFFFFFu);
    cases.push_back({"pixel offset above the file size", s});
  }
  for (uint32_t nCompression : {3u, 4u, 5u, 7u}) {  // bit fields of 8-bit pixels, embedded JPEG and PNG, unknown
    std::string s = good;
    Put32(s, 14 + 16, nCompression);
    cases.push_back({"compression", s});
  }
  {
    std::string s = good;
    // Run-length coding is defined for bottom-up images, so compression 1 together with a negative
    // height is contradictory.
    Put32(s, 14 + 16, 1);
    Put32(s, 14 + 8, static_cast<uint32_t>(-3));
    cases.push_back({"top-down RLE", s});
  }
  for (auto [w, h] : {std::pair{-5, 3}, {0, 3}, {5, 0}, {32768, 1}, {1, 32768}, {1, -32768}}) {
    BmpSpec b;
    b.w = w;
    b.h = h;
    b.nColors = 0;
    std::string s = withHeader(b);
    cases.push_back({"size", s});
  }
  {
    BmpSpec b;
    b.core = true;
    // 40000 fits the unsigned 16-bit width of a core header but is beyond the 32767 that the cases
    // above leave as the limit. Table and pixels are all present, so the size is the one reason to
    // refuse.
    b.w = 40000;
    b.h = 1;
    cases.push_back({"core width over the cap", withHeader(b)});
  }
  for (uint16_t bpp : {0, 33, 0xFFFF}) {
    std::string s = good;
    Put16(s, 14 + 14, bpp);
    cases.push_back({"depth", s});
  }
  {
    std::string s = good;
    // Each side is below the size limit, so the refusal has to come from comparing the pixel bytes
    // needed with those present, before memory is set aside for them.
    Put32(s, 14 + 4, 30000);
    Put32(s, 14 + 8, 30000);  // 900 MB of pixels declared, 15 bytes present
    cases.push_back({"huge image in a small file", s});
  }

  for (const Case& c : cases) {
    CDIB dib;
    ASSERT_TRUE(dib.Create(3, 2, nullptr));
    *dib.GetPixelPtr(2, 1) = 42;
    // The same address after the failed load shows that the old pixel buffer was not replaced, so
    // pointers taken before it remain usable.
    const uint8_t* pBits = dib.GetBits();
    EXPECT_FALSE(LoadString(dib, c.file)) << c.name;
    EXPECT_EQ(dib.GetWidth(), 3) << c.name;
    EXPECT_EQ(dib.GetHeight(), 2) << c.name;
    EXPECT_EQ(dib.GetBits(), pBits) << c.name;
    EXPECT_EQ(*dib.GetPixelPtr(2, 1), 42) << c.name;
    EXPECT_EQ(dib.GetColorTable()[200], (RGBQUAD{200, 200, 200, 0})) << c.name;
  }
}

TEST(DIB, ExtraPixelBytesAreKept) {
  std::string s = MakeBmp(BmpSpec{}) + "tail";
  // The size field has to cover the tail as well. In memory the image then holds 28 bytes, while
  // Save writes just the 24 that its rows need.
  Put32(s, 2, static_cast<uint32_t>(s.size()));
  CDIB dib;
  ASSERT_TRUE(LoadString(dib, s));
  EXPECT_EQ(dib.GetBitsSize(), 8u * 3 + 4);
  EXPECT_EQ(SaveString(dib).size(), 1078u + 24);
}

TEST(DIB, CopyRegionTransparency) {
  CDIB src, dst;
  ASSERT_TRUE(src.Create(4, 3, nullptr));
  ASSERT_TRUE(dst.Create(6, 5, nullptr));
  // The diagonal holds 5, the index left out in the first copy; the other values start at 11 and
  // so never match it by chance.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) *src.GetPixelPtr(x, y) = static_cast<uint8_t>(x == y ? 5 : 10 + x + 4 * y);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) *dst.GetPixelPtr(x, y) = 99;

  src.CopyRegion(&dst, 1, 2, 4, 3, 0, 0, PALETTEINDEX(5));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) {
      // Goes back from destination to source coordinates, the copy having been placed at (1, 2).
      // Pixels outside the rectangle and those over the source diagonal must keep 99.
      int sx = x - 1, sy = y - 2;
      bool in = sx >= 0 && sx < 4 && sy >= 0 && sy < 3;
      int want = in && sx != sy ? 10 + sx + 4 * sy : 99;
      EXPECT_EQ(*dst.GetPixelPtr(x, y), want) << x << "," << y;
    }
  src.CopyRegion(&dst, 1, 2, 4, 3, 0, 0, kCopyAllPixels);
  EXPECT_EQ(*dst.GetPixelPtr(1, 2), 5);
  EXPECT_EQ(*dst.GetPixelPtr(3, 4), 5);

  // Nothing for empty sizes; rectangles reaching outside are cut to fit.
  src.CopyRegion(&dst, 0, 0, 0, 3, 0, 0, kCopyAllPixels);
  EXPECT_EQ(*dst.GetPixelPtr(0, 0), 99);
  // Cutting off two columns and one row at the destination moves the source start by the same
  // amount, so (0, 0) receives source pixel (2, 1). Of the 4 by 3 source a 2 by 2 piece is left,
  // and (2, 1) stays untouched.
  src.CopyRegion(&dst, -2, -1, 10, 10, 0, 0, kCopyAllPixels);
  EXPECT_EQ(*dst.GetPixelPtr(0, 0), *src.GetPixelPtr(2, 1));
  EXPECT_EQ(*dst.GetPixelPtr(1, 1), *src.GetPixelPtr(3, 2));
  EXPECT_EQ(*dst.GetPixelPtr(2, 1), 99);
  src.CopyRegion(&dst, 5, 4, 4, 3, 3, 2, kCopyAllPixels);
  EXPECT_EQ(*dst.GetPixelPtr(5, 4), *src.GetPixelPtr(3, 2));
  src.CopyRegion(&dst, 0, 0, 4, 3, 100, 100, kCopyAllPixels);  // source outside: nothing
  // Position plus size would overflow an int here, so clipping must not form that sum in 32 bits.
  // There is nothing to compare afterwards; the call just has to return.
  src.CopyRegion(&dst, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, 0, 0, kCopyAllPixels);
}

TEST(DIB, StretchAndDouble) {
  CDIB src, dst;
  ASSERT_TRUE(src.Create(2, 2, nullptr));
  *src.GetPixelPtr(0, 0) = 1;
  *src.GetPixelPtr(1, 0) = 2;
  *src.GetPixelPtr(0, 1) = 3;
  *src.GetPixelPtr(1, 1) = 4;
  ASSERT_TRUE(dst.Create(6, 6, nullptr));
  src.StretchRegion(&dst, 1, 1, 4, 4, 0, 0, 2, 2, kCopyAllPixels);  // hands over to doubling
  const int want[4][4] = {{1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(*dst.GetPixelPtr(x + 1, y + 1), want[y][x]) << x << "," << y;
  EXPECT_EQ(*dst.GetPixelPtr(0, 0), 0);
  EXPECT_EQ(*dst.GetPixelPtr(5, 5), 0);

  // Creating the image again sets all pixels to zero, so the pixels left out below can be
  // recognised by their 0.
  ASSERT_TRUE(dst.Create(6, 6, nullptr));
  // Two columns spread over six and two rows over two: destination x takes source column x * 2 /
  // 6, which is 0, 0, 0, 1, 1, 1.
  src.StretchRegion(&dst, 0, 0, 6, 2, 0, 0, 2, 2, PALETTEINDEX(2));
  const int row0[6] = {1, 1, 1, 0, 0, 0};  // index 2 left out
  const int row1[6] = {3, 3, 3, 4, 4, 4};
  for (int x = 0; x < 6; ++x) {
    EXPECT_EQ(*dst.GetPixelPtr(x, 0), row0[x]) << x;
    EXPECT_EQ(*dst.GetPixelPtr(x, 1), row1[x]) << x;
  }
  // Reaching outside either image is cut off.
  src.StretchRegion(&dst, -3, 4, 9, 9, -1, 0, 3, 3, kCopyAllPixels);
  src.DoubleRegion(&dst, 5, 5, 2, 2, 0, 0, kCopyAllPixels);
  EXPECT_EQ(*dst.GetPixelPtr(5, 5), 1);
  src.DoubleRegion(&dst, INT32_MAX, 0, 2, 2, INT32_MAX, 0, kCopyAllPixels);
}

// Each colour is replaced by a match from the palette. Up to 8 bits the pixels become palette
// indices and the palette becomes the image's table; 24-bit pixels keep their three bytes and take
// the colour itself. A null or unbuilt palette and 16-bit images are refused.
TEST(DIB, RemapToPalette) {
  CAppPalette pal = Palette();
  CDIB dib;
  ASSERT_TRUE(dib.Create(3, 1, nullptr));  // grey ramp
  *dib.GetPixelPtr(0, 0) = 102;
  *dib.GetPixelPtr(1, 0) = 255;
  *dib.GetPixelPtr(2, 0) = 0;
  ASSERT_TRUE(dib.RemapToPalette(&pal));
  EXPECT_EQ(*dib.GetPixelPtr(0, 0), 234);
  EXPECT_EQ(*dib.GetPixelPtr(1, 0), 255);
  EXPECT_EQ(*dib.GetPixelPtr(2, 0), 0);
  EXPECT_EQ(dib.GetInfo()->bmiHeader.biClrUsed, 256u);
  EXPECT_EQ(dib.GetColorTable()[190], (RGBQUAD{0, 0, 212, 0}));
  EXPECT_FALSE(dib.RemapToPalette(nullptr));
  CAppPalette empty;
  EXPECT_FALSE(dib.RemapToPalette(&empty));

  BmpSpec b24;
  b24.w = 2;
  b24.h = 1;
  b24.bpp = 24;
  b24.nColors = 0;
  std::string s = MakeBmp(b24);
  // Without a table the pixels start at 54. The colour (250, 5, 3) is not in the palette as such
  // and goes to pure blue, (255, 0, 0) in file order.
  s[54] = char(250), s[55] = char(5), s[56] = char(3);  // blue 250
  ASSERT_TRUE(LoadString(dib, s));
  ASSERT_TRUE(dib.RemapToPalette(&pal));
  const uint8_t* p = dib.GetPixelPtr(0, 0);
  EXPECT_EQ(p[0], 255);
  EXPECT_EQ(p[1], 0);
  EXPECT_EQ(p[2], 0);

  BmpSpec b4;
  b4.w = 2;
  b4.h = 1;
  b4.bpp = 4;
  b4.nColors = 16;
  s = MakeBmp(b4);
  // Blackens table entry 10; entry 0 is black already. The first pixel byte, at 14 + 40 + 64 =
  // 118, then holds index 0 in its high half and index 10 in its low half, so both halves must be
  // mapped separately.
  s[14 + 40 + 4 * 0x0A + 0] = 0, s[14 + 40 + 4 * 0x0A + 1] = 0, s[14 + 40 + 4 * 0x0A + 2] = 0;
  s[14 + 40 + 64] = char(0x0A);
  ASSERT_TRUE(LoadString(dib, s));
  ASSERT_TRUE(dib.RemapToPalette(&pal));
  EXPECT_EQ(*dib.GetPixelPtr(0, 0), 0x00);  // entry 0 and entry A are black: both map to 0

  BmpSpec b16;
  b16.bpp = 16;
  b16.nColors = 0;
  ASSERT_TRUE(LoadString(dib, MakeBmp(b16)));
  EXPECT_FALSE(dib.RemapToPalette(&pal));
}

TEST(DIB, CreateWithThePalette) {
  CAppPalette pal = Palette();
  CDIB dib;
  ASSERT_TRUE(dib.Create(3, 3, &pal));
  EXPECT_EQ(dib.GetInfo()->bmiHeader.biClrUsed, 256u);
  for (int i = 0; i < 256; ++i) {
    const PALETTEENTRY& e = pal.GetEntry(i);
    // Palette entries and table entries keep red and blue in opposite order, so a plain memory
    // copy between them would swap the two.
    EXPECT_EQ(dib.GetColorTable()[i], (RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0})) << i;
  }
  CAppPalette empty;
  // Unlike a failed Load, a failed Create does not keep the old image: it ends up invalid, with
  // width 0 and no pixels.
  EXPECT_FALSE(dib.Create(3, 3, &empty));
  EXPECT_FALSE(dib.IsValid());
  EXPECT_EQ(dib.GetWidth(), 0);
  EXPECT_EQ(dib.GetPixelPtr(0, 0), nullptr);
  EXPECT_FALSE(dib.Create(-1, 3, nullptr));
  EXPECT_FALSE(dib.Create(100000, 100000, nullptr));
  EXPECT_TRUE(dib.Create(0, 0, nullptr));
  EXPECT_EQ(dib.GetPixelPtr(0, 0), nullptr);
}

TEST(DIB, NamedFiles) {
  CScopedHeadlessHost host;
  // The process id in the name keeps test runs going on at the same time out of each other's
  // folder.
  auto dir = std::filesystem::temp_directory_path() / ("quib_dib_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string path = (dir / "a.bmp").string();
  CDIB dib;
  ASSERT_TRUE(dib.Create(4, 2, nullptr));
  *dib.GetPixelPtr(3, 1) = 7;
  EXPECT_TRUE(dib.Save(path));
  EXPECT_TRUE(host->m_messages.empty());
  EXPECT_EQ(std::filesystem::file_size(path), 1078u + 8);

  CDIB loaded;
  EXPECT_TRUE(loaded.Load(path));
  EXPECT_EQ(*loaded.GetPixelPtr(3, 1), 7);
  EXPECT_FALSE(loaded.Load((dir / "missing.bmp").string()));
  EXPECT_TRUE(host->m_messages.empty());  // no message of its own

  // Without a name the user is asked; a cancelled question does nothing.
  host->m_openAnswers.push_back(std::nullopt);
  EXPECT_FALSE(loaded.Load(std::string()));
  // Answers are queued before the call that uses them; nullopt stands for a cancelled question.
  host->m_openAnswers.push_back(path);
  EXPECT_TRUE(loaded.Load(std::string()));
  ASSERT_FALSE(host->m_fileFilters.empty());
  EXPECT_EQ(host->m_fileFilters.back(), "Image files (*.DIB, *.BMP)|*.DIB;*.BMP|All files (*.*)|*.*||");
  host->m_saveAnswers.push_back(std::nullopt);
  EXPECT_FALSE(dib.Save(std::string()));
  EXPECT_TRUE(host->m_messages.empty());

  EXPECT_FALSE(dib.Save((dir / "no" / "such" / "dir.bmp").string()));
  ASSERT_EQ(host->m_messages.size(), 1u);
  EXPECT_EQ(host->m_messages[0], "Failed to open file (No such file or directory)");
  EXPECT_EQ(host->m_messageSources[0], (dir / "no" / "such" / "dir.bmp").string()) << "the message names the file";
  // A device is never replaced by a file.
  if (std::filesystem::exists("/dev/full")) {
    // The device exists and could be opened, but a save that renames a finished file over the
    // target would destroy it. The refusal has to come before that.
    EXPECT_FALSE(dib.Save(std::string("/dev/full")));
    ASSERT_EQ(host->m_messages.size(), 2u);
    EXPECT_EQ(host->m_messages[1], "Failed to open file (it is not a regular file)");
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
  }
  std::filesystem::remove_all(dir);
}

// A picture that does not fit on the disk leaves the old one whole and no
// temporary file beside it; the disk is "full" past a file size limit, in a
// child so that the limit reaches no other test.
TEST(DIB, ASaveOntoAFullDiskKeepsTheOldPicture) {
  auto dir = std::filesystem::temp_directory_path() / ("quib_dib_full_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "p.bmp").string();
  {
    CScopedHeadlessHost host;
    CDIB small;
    ASSERT_TRUE(small.Create(4, 2, nullptr));
    ASSERT_TRUE(small.Save(path));
  }
  std::ifstream is(path, std::ios::binary);
  // The extra parentheses around the first argument keep this from being parsed as a function
  // declaration.
  const std::string strOld((std::istreambuf_iterator<char>(is)), std::istreambuf_iterator<char>());
  auto save = [&] {
    CScopedHeadlessHost host;
    // Going over the limit raises SIGXFSZ, which kills the process by default. Ignored, it lets
    // the write fail with an error that Save can report.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit rl;
    // The new picture needs 1078 + 200 * 200 = 41078 bytes, so writing breaks off partway, after
    // some data has already gone out.
    rl.rlim_cur = rl.rlim_max = 4096;
    setrlimit(RLIMIT_FSIZE, &rl);
    CDIB big;
    // The exit codes 10, 11 and 12 tell apart a failed Create, a save that wrongly succeeded and a
    // wrong message.
    if (!big.Create(200, 200, nullptr)) std::_Exit(10);
    if (big.Save(path)) std::_Exit(11);
    std::_Exit(host->m_messages == std::vector<std::string>{"Failed to save file (File too large)"} ? 0 : 12);
  };
  EXPECT_EXIT(save(), ::testing::ExitedWithCode(0), "");
  std::ifstream again(path, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), strOld);
  // One entry in the folder means the picture alone, with no temporary file left over.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
  std::filesystem::remove_all(dir);
}
