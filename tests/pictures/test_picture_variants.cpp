// The bitmap file source on the pictures users have: BMP variants that
// ImageMagick writes (headers, depths, bit fields, RLE), PNG and JPEG, each
// compared with ImageMagick's own decode of the same file; and BMP files laid
// out by hand for what ImageMagick does not write (OS/2 2.x, top-down, short
// and long colour tables, RLE deltas, ends of line and bad runs).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/HeadlessHost.h"
#include "modules/imaging/ActionDIBFile.h"
#include "pictures/DIB.h"
#include "pictures/PictureFile.h"

namespace {

namespace fs = std::filesystem;

constexpr int kW = 13, kH = 7;  // odd sizes: every row is padded

bool HaveConvert() { return std::system("command -v convert >/dev/null 2>&1") == 0; }

std::string ReadAll(const std::string& cmd) {
  std::string out;
  FILE* f = ::popen(cmd.c_str(), "r");
  if (!f) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  ::pclose(f);
  return out;
}

// RGB rows, top first.
struct CRgb {
  int w = 0, h = 0;
  std::vector<uint8_t> px;  // w * h * 3
  const uint8_t* At(int x, int y) const { return &px[(static_cast<size_t>(y) * w + x) * 3]; }
};

// A binary PPM (P6, maxval 255) as ImageMagick prints it.
bool ParsePpm(const std::string& s, CRgb& pic) {
  size_t i = 0;
  auto Token = [&]() {
    while (i < s.size() && (std::isspace(static_cast<unsigned char>(s[i])) || s[i] == '#')) {
      if (s[i] == '#')
        while (i < s.size() && s[i] != '\n') ++i;
      else
        ++i;
    }
    size_t j = i;
    while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    return s.substr(j, i - j);
  };
  if (Token() != "P6") return false;
  pic.w = std::stoi(Token());
  pic.h = std::stoi(Token());
  if (Token() != "255") return false;
  ++i;
  const size_t n = static_cast<size_t>(pic.w) * pic.h * 3;
  if (s.size() < i + n) return false;
  pic.px.assign(s.begin() + static_cast<std::ptrdiff_t>(i), s.begin() + static_cast<std::ptrdiff_t>(i + n));
  return true;
}

class PictureVariants : public ::testing::Test {
 protected:
  CScopedHeadlessHost host;
  fs::path dir;
  void SetUp() override {
    host->m_bQuiet = true;
    dir = fs::temp_directory_path() / ("quib_pictures_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Path(const std::string& name) const { return (dir / name).string(); }

  // The rows the source puts out, as RGB; FALSE when Start refuses the file.
  bool Play(const std::string& path, CRgb& pic) {
    CActionDIBFile src;
    src.m_strPath = path;
    if (!src.Start(1, false)) return false;
    pic = CRgb();
    while (src.Process(0, 0)) {
      CDspRecordRef r;
      src.m_qOut.RemoveHead(r);
      if (pic.w == 0) pic.w = r->m_nCount;
      EXPECT_EQ(r->m_nCount, pic.w);
      for (int x = 0; x < r->m_nCount; ++x)
        pic.px.insert(pic.px.end(), {r->Quads()[x].rgbRed, r->Quads()[x].rgbGreen, r->Quads()[x].rgbBlue});
      ++pic.h;
    }
    return true;
  }
};

// Largest difference of any channel of any pixel; -1 for different sizes.
int MaxDifference(const CRgb& a, const CRgb& b) {
  if (a.w != b.w || a.h != b.h || a.px.size() != b.px.size()) return -1;
  int d = 0;
  for (size_t i = 0; i < a.px.size(); ++i) d = std::max(d, std::abs(a.px[i] - b.px[i]));
  return d;
}

struct CMagickCase {
  const char* name;
  const char* args;  // ImageMagick options between the source picture and the output
  const char* out;   // output with its format prefix
  int nTolerance;    // largest channel difference from ImageMagick's decode
};

class MagickFiles : public PictureVariants, public ::testing::WithParamInterface<CMagickCase> {};

TEST_P(MagickFiles, LoadAsImageMagickDecodesThem) {
  if (!HaveConvert()) GTEST_SKIP() << "ImageMagick is not installed";
  const CMagickCase& c = GetParam();
  // The source picture: colours that change along both axes.
  std::string ppm = "P6\n" + std::to_string(kW) + " " + std::to_string(kH) + "\n255\n";
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) ppm += {char(x * 19), char(y * 36 + 10), char((x * y * 7 + 40) & 255)};
  std::ofstream(Path("src.ppm"), std::ios::binary) << ppm;
  std::string out = c.out;
  const std::string file = Path(out.substr(out.find(':') + 1));
  const std::string prefix = out.substr(0, out.find(':') + 1);
  ASSERT_EQ(std::system(("convert '" + Path("src.ppm") + "' " + c.args + " '" + prefix + file + "' 2>/dev/null").c_str()),
            0);
  CRgb want, got;
  ASSERT_TRUE(ParsePpm(ReadAll("convert '" + file + "' -alpha off -depth 8 ppm:- 2>/dev/null"), want));
  ASSERT_TRUE(Play(file, got)) << (host->m_messages.empty() ? "" : host->m_messages.back());
  const int d = MaxDifference(got, want);
  EXPECT_GE(d, 0) << "size " << got.w << " x " << got.h;
  EXPECT_LE(d, c.nTolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, MagickFiles,
    ::testing::Values(CMagickCase{"Bmp3Rgb24", "", "BMP3:a.bmp", 0}, CMagickCase{"V5Rgb24", "", "BMP:a.bmp", 0},
                      CMagickCase{"V4Rgb24", "-define bmp:format=bmp4", "BMP:a.bmp", 0},
                      CMagickCase{"Os2Rgb24", "", "BMP2:a.bmp", 0},
                      CMagickCase{"Palette8", "-colors 200 -type Palette", "BMP3:a.bmp", 0},
                      CMagickCase{"Palette4", "-colors 12 -type Palette", "BMP3:a.bmp", 0},
                      CMagickCase{"Mono1", "-monochrome", "BMP3:a.bmp", 0},
                      CMagickCase{"Os2Palette8", "-colors 200 -type Palette", "BMP2:a.bmp", 0},
                      CMagickCase{"Rle8", "-colors 200 -type Palette -compress RLE", "BMP3:a.bmp", 0},
                      CMagickCase{"Rle8V5", "-colors 40 -type Palette -compress RLE", "BMP:a.bmp", 0},
                      CMagickCase{"Rle4", "-colors 12 -type Palette -compress RLE", "BMP3:a.bmp", 0},
                      CMagickCase{"Rgb565", "-define bmp:subtype=RGB565", "BMP:a.bmp", 1},
                      CMagickCase{"Rgb555", "-define bmp:subtype=RGB555", "BMP:a.bmp", 1},
                      // ImageMagick widens 4 bits by a shift (15 gives 240); full scale here is 255.
                      CMagickCase{"Argb4444", "-alpha on -define bmp:subtype=ARGB4444", "BMP:a.bmp", 15},
                      CMagickCase{"Argb8888", "-alpha on", "BMP:a.bmp", 0},
                      CMagickCase{"PngRgb", "", "PNG24:a.png", 0},
                      CMagickCase{"PngGrey", "-colorspace Gray -define png:color-type=0 -depth 8", "PNG:a.png", 0},
                      CMagickCase{"PngPalette", "-colors 30", "PNG8:a.png", 0},
                      CMagickCase{"PngRgba", "", "PNG32:a.png", 0},
                      CMagickCase{"PngRgb16", "", "PNG48:a.png", 1},
                      CMagickCase{"PngGrey16", "-colorspace Gray -define png:color-type=0 -depth 16", "PNG:a.png", 1},
                      CMagickCase{"JpegColour", "-quality 95", "JPEG:a.jpg", 6},
                      CMagickCase{"JpegGrey", "-colorspace Gray -quality 95", "JPEG:a.jpg", 6},
                      CMagickCase{"JpegProgressive", "-interlace Plane -quality 95", "JPEG:a.jpg", 6}),
    [](const auto& info) { return std::string(info.param.name); });

// A BMP file laid out by hand.
struct CHandBmp {
  uint32_t nHeader = 40;  // 12, 16, 40, 52, 56, 64, 108 or 124
  int32_t w = 4, h = 3;   // h < 0: top-down
  uint16_t bpp = 8;
  uint32_t nCompression = 0;
  std::vector<uint32_t> masks;  // after a 40-byte header, inside later ones
  int nTable = 0;               // colour entries written: entry i is (i * 10, i * 20, i * 30)
  uint32_t nUsed = 0;
  std::vector<uint8_t> pixels;  // as stored

  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> v;
    auto U16 = [&](uint32_t n) { v.insert(v.end(), {uint8_t(n), uint8_t(n >> 8)}); };
    auto U32 = [&](uint32_t n) {
      U16(n & 0xFFFF);
      U16(n >> 16);
    };
    v.insert(v.end(), {'B', 'M'});
    U32(0);  // file size, below
    U32(0);
    U32(0);  // pixel offset, below
    const size_t nInfo = v.size();
    U32(nHeader);
    if (nHeader == 12) {
      U16(static_cast<uint32_t>(w));
      U16(static_cast<uint32_t>(h));
      U16(1);
      U16(bpp);
    } else {
      U32(static_cast<uint32_t>(w));
      U32(static_cast<uint32_t>(h));
      U16(1);
      U16(bpp);
      U32(nCompression);
      U32(static_cast<uint32_t>(pixels.size()));
      U32(2835);
      U32(2835);
      U32(nUsed);
      U32(0);
      for (size_t i = 0; i < masks.size() && nHeader >= 52; ++i) U32(masks[i]);
      v.resize(nInfo + nHeader, 0);  // a 16-byte header is cut after the depth
      if (nHeader == 40)
        for (uint32_t m : masks) U32(m);
    }
    for (int i = 0; i < nTable; ++i) {
      v.insert(v.end(), {uint8_t(i * 30), uint8_t(i * 20), uint8_t(i * 10)});
      if (nHeader != 12) v.push_back(0);
    }
    const uint32_t nOff = static_cast<uint32_t>(v.size());
    v.insert(v.end(), pixels.begin(), pixels.end());
    for (int k = 0; k < 4; ++k) {
      v[2 + k] = static_cast<uint8_t>(v.size() >> (8 * k));
      v[10 + k] = static_cast<uint8_t>(nOff >> (8 * k));
    }
    return v;
  }
};

// Rows of colour indices, top first, into colours of the hand-made table
// (indices at or past nTable are black).
CRgb Indexed(const std::vector<std::vector<int>>& rows, int nTable) {
  CRgb pic;
  pic.h = static_cast<int>(rows.size());
  pic.w = static_cast<int>(rows[0].size());
  for (const auto& r : rows)
    for (int i : r)
      pic.px.insert(pic.px.end(), {uint8_t(i < nTable ? i * 10 : 0), uint8_t(i < nTable ? i * 20 : 0),
                                   uint8_t(i < nTable ? i * 30 : 0)});
  return pic;
}

CRgb Colours(int w, const std::vector<uint8_t>& rgb) {
  CRgb pic;
  pic.w = w;
  pic.h = static_cast<int>(rgb.size() / 3 / static_cast<size_t>(w));
  pic.px = rgb;
  return pic;
}

struct CHandCase {
  const char* name;
  CHandBmp bmp;
  CRgb want;
};

std::vector<CHandCase> HandCases() {
  std::vector<CHandCase> v;
  auto Add = [&](const char* name, CHandBmp b, CRgb want) { v.push_back({name, std::move(b), std::move(want)}); };
  {
    // OS/2 2.x headers: 64 bytes, or cut to 16. A short table: index 5 has no colour.
    CHandBmp b;
    b.nHeader = 64;
    b.nTable = 3;
    b.nUsed = 3;
    b.pixels = {2, 2, 2, 2, 0, 1, 5, 0, 1, 1, 1, 1};  // bottom row first
    Add("Os2v2Header64ShortTable", b, Indexed({{1, 1, 1, 1}, {0, 1, 5, 0}, {2, 2, 2, 2}}, 3));
    CHandBmp c;
    c.nHeader = 16;
    c.w = 1;
    c.h = 2;
    c.bpp = 24;
    c.pixels = {1, 2, 3, 0, 4, 5, 6, 0};
    Add("Os2v2Header16Rgb24", c, Colours(1, {6, 5, 4, 3, 2, 1}));
  }
  {
    // Top-down at 1, 4 and 24 bits; a long 4-bit table (20 entries for 16 indices).
    CHandBmp b;
    b.h = -2;
    b.w = 10;
    b.bpp = 1;
    b.nTable = 2;
    b.pixels = {0xA0, 0x40, 0, 0, 0xFF, 0xC0, 0, 0};
    Add("TopDown1Bit", b, Indexed({{1, 0, 1, 0, 0, 0, 0, 0, 0, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}}, 2));
    CHandBmp c;
    c.h = -2;
    c.w = 3;
    c.bpp = 4;
    c.nTable = 20;
    c.nUsed = 20;
    c.pixels = {0x12, 0x30, 0, 0, 0xF0, 0x70, 0, 0};
    Add("TopDown4BitLongTable", c, Indexed({{1, 2, 3}, {15, 0, 7}}, 20));
    CHandBmp d;
    d.nHeader = 124;
    d.h = -2;
    d.w = 1;
    d.bpp = 24;
    d.pixels = {1, 2, 3, 0, 4, 5, 6, 0};
    Add("TopDownV5Rgb24", d, Colours(1, {3, 2, 1, 6, 5, 4}));
  }
  {
    // Bit fields: 5-6-5 after a 40-byte header; 10-10-10 in a 56-byte header; 32-bit RGB in a V4 header.
    CHandBmp b;
    b.w = 2;
    b.h = 1;
    b.bpp = 16;
    b.nCompression = 3;
    b.masks = {0xF800, 0x07E0, 0x001F};
    b.pixels = {0xFF, 0xFF, 0x20, 0x08};  // white; red 1, green 1, blue 0
    Add("Bitfields565", b, Colours(2, {255, 255, 255, 8, 4, 0}));
    CHandBmp c;
    c.nHeader = 56;
    c.w = 1;
    c.h = 1;
    c.bpp = 32;
    c.nCompression = 3;
    c.masks = {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000};
    const uint32_t px = (1023u << 20) | (512u << 10) | 1u;
    c.pixels = {uint8_t(px), uint8_t(px >> 8), uint8_t(px >> 16), uint8_t(px >> 24)};
    Add("Bitfields101010", c, Colours(1, {255, 128, 0}));
    CHandBmp d;
    d.nHeader = 108;
    d.w = 1;
    d.h = 1;
    d.bpp = 32;
    d.pixels = {10, 20, 30, 99};
    Add("V4Rgb32", d, Colours(1, {30, 20, 10}));
  }
  {
    // RLE8: runs, a delta, a literal with its pad byte, end of line, end of picture.
    CHandBmp b;
    b.nCompression = 1;
    b.nTable = 6;
    b.nUsed = 6;
    b.pixels = {2, 1, 0, 2, 1, 1, 1, 2, 0, 0, 0, 3, 3, 4, 5, 0, 0, 1};
    Add("Rle8DeltaLiteralEnd", b, Indexed({{3, 4, 5, 0}, {0, 0, 0, 2}, {1, 1, 0, 0}}, 6));
    // A run past the width is cut at the edge; a delta past the top ends the picture.
    CHandBmp c = b;
    c.pixels = {6, 4, 0, 0, 0, 2, 0, 5, 1, 1};
    Add("Rle8RunPastWidthDeltaPastTop", c, Indexed({{0, 0, 0, 0}, {0, 0, 0, 0}, {4, 4, 4, 4}}, 6));
    // A literal longer than the data that is left ends the picture; so does the data's end.
    CHandBmp d = b;
    d.pixels = {2, 3, 0, 0, 0, 9, 1, 2};
    Add("Rle8LiteralCutShort", d, Indexed({{0, 0, 0, 0}, {0, 0, 0, 0}, {3, 3, 0, 0}}, 6));
    // RLE4: alternating nibbles in runs and literals.
    CHandBmp e;
    e.bpp = 4;
    e.w = 5;
    e.h = 2;
    e.nCompression = 2;
    e.nTable = 16;
    e.pixels = {5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 1};
    Add("Rle4RunsAndLiteral", e, Indexed({{3, 4, 5, 0, 0}, {1, 2, 1, 2, 1}}, 16));
  }
  return v;
}

class HandFiles : public PictureVariants, public ::testing::WithParamInterface<CHandCase> {};

TEST_P(HandFiles, LoadWithTheirColours) {
  const std::string file = Path("h.bmp");
  const std::vector<uint8_t> bytes = GetParam().bmp.Bytes();
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  CRgb got;
  ASSERT_TRUE(Play(file, got)) << (host->m_messages.empty() ? "" : host->m_messages.back());
  ASSERT_EQ(got.w, GetParam().want.w);
  ASSERT_EQ(got.h, GetParam().want.h);
  for (int y = 0; y < got.h; ++y)
    for (int x = 0; x < got.w; ++x)
      for (int c = 0; c < 3; ++c)
        EXPECT_EQ(got.At(x, y)[c], GetParam().want.At(x, y)[c]) << "x " << x << " y " << y << " channel " << c;
}

INSTANTIATE_TEST_SUITE_P(Bitmaps, HandFiles, ::testing::ValuesIn(HandCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PictureVariants, DamagedPngAndJpegKeepTheRefusal) {
  if (!HaveConvert()) GTEST_SKIP() << "ImageMagick is not installed";
  for (const char* name : {"a.png", "a.jpg"}) {
    const std::string file = Path(name);
    ASSERT_EQ(std::system(("convert -size 40x30 gradient:red-blue '" + file + "'").c_str()), 0);
    std::string data = ReadAll("cat '" + file + "'");
    data.resize(data.size() / 2);
    std::ofstream(file, std::ios::binary) << data;
    CActionDIBFile src;
    src.m_strPath = file;
    host->ClearMessages();
    EXPECT_FALSE(src.Start(1, false)) << name;
    ASSERT_EQ(host->m_messages.size(), 1u) << name;
    EXPECT_EQ(host->m_messages[0], "The image could not be loaded from the file.") << name;
    EXPECT_FALSE(src.m_pDIB) << name;
  }
}

}  // namespace
