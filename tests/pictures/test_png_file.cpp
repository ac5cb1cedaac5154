/*
 * Round-trips generated pictures through the in-memory PNG encoder and decoder, then checks which
 * inputs are refused and what a failed file write leaves on disk. Gradient supplies the valid
 * pictures, and the tests spoil them or cut their encoded bytes short.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "pictures/PngFile.h"

namespace {

CPngPicture Gradient(int w, int h, int ch) {
  CPngPicture p;
  p.nWidth = w;
  p.nHeight = h;
  p.nChannels = ch;
  // Samples wrap modulo 256: x 36, y 10, channel 2 gives 382, stored as 126. The 50 per channel
  // makes swapped channels show up.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < ch; ++c) p.pixels.push_back(static_cast<uint8_t>(x * 7 + y * 3 + c * 50));
  return p;
}

TEST(PngFile, GreyAndColourComeBackPixelForPixel) {
  for (int ch : {1, 3}) {
    CPngPicture sent = Gradient(37, 11, ch);
    std::vector<uint8_t> data;
    ASSERT_TRUE(EncodePng(sent, data)) << ch;
    CPngPicture got;
    ASSERT_TRUE(DecodePng(data.data(), data.size(), got)) << ch;
    EXPECT_EQ(got.nWidth, 37);
    EXPECT_EQ(got.nHeight, 11);
    EXPECT_EQ(got.nChannels, ch);
    EXPECT_EQ(got.pixels, sent.pixels) << ch;
  }
}

TEST(PngFile, InconsistentPicturesAndDamagedFilesAreRefused) {
  std::vector<uint8_t> data;
  CPngPicture bad = Gradient(4, 4, 3);
  // Leaves 47 bytes where 4 x 4 x 3 needs 48.
  bad.pixels.pop_back();
  EXPECT_FALSE(EncodePng(bad, data));
  EXPECT_FALSE(EncodePng(Gradient(4, 4, 2), data));
  EXPECT_FALSE(EncodePng(CPngPicture(), data));

  ASSERT_TRUE(EncodePng(Gradient(64, 64, 3), data));
  CPngPicture got;
  // Eight bytes hold just the PNG signature; 40 end shortly after the 33 bytes of signature and
  // IHDR.
  for (size_t n : {size_t{0}, size_t{8}, size_t{40}, data.size() / 2})
    EXPECT_FALSE(DecodePng(data.data(), n, got)) << n;
  EXPECT_FALSE(DecodePng(data.data(), data.size(), got, 32)) << "larger than the limit";
}

TEST(PngFile, AFailedWriteLeavesTheOldFileWhole) {
  auto dir = std::filesystem::temp_directory_path() / ("quib_png_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string path = (dir / "pic.png").string();
  ASSERT_EQ(WritePngFile(path, Gradient(8, 8, 1)), 0);
  auto before = std::filesystem::file_size(path);
  EXPECT_EQ(WritePngFile(path, CPngPicture()), EINVAL);
  EXPECT_EQ(std::filesystem::file_size(path), before);
  EXPECT_NE(WritePngFile((dir / "missing" / "x.png").string(), Gradient(8, 8, 1)), 0);
  // Only pic.png may remain; a leftover temporary would make the count 2.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1) << "no temporary left";
  std::filesystem::remove_all(dir);
}

}  // namespace
