/*
 * Decodes a JPEG, from memory or from a file, into unpadded 8-bit grey or RGB rows, top row first.
 * ReadJpegFile loads the whole file and hands it to DecodeJpeg, which sets up libjpeg, runs Decode
 * and then destroys the decompressor whether or not that worked. A fatal libjpeg error during
 * Decode jumps back to its start, so it also ends as false with an empty picture.
 */
#include "pictures/JpegFile.h"

#include <cstdio>
// clang-format off: jpeglib.h needs size_t and FILE declared first
#include <jpeglib.h>
// clang-format on

#include <csetjmp>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// mgr must stay the first member: libjpeg hands back a pointer to it, which OnError casts to the
// whole struct to reach jump.
struct CJpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

[[noreturn]] void OnError(j_common_ptr p) { std::longjmp(reinterpret_cast<CJpegError*>(p->err)->jump, 1); }
// Keeps libjpeg from printing to stderr. Warnings do not stop a decode, so a truncated picture can
// still return true.
void NoMessage(j_common_ptr) {}

// Everything that must survive a longjmp out of libjpeg lives here, not on
// the frames it jumps over.
struct CJpegDecode {
  jpeg_decompress_struct info{};
  CJpegError err{};
  std::vector<uint8_t> row;
};

bool Decode(CJpegDecode& d, const uint8_t* pData, size_t nBytes, CPngPicture& pic, int nMaxSide) {
  if (setjmp(d.err.jump)) return false;
  jpeg_mem_src(&d.info, pData, static_cast<unsigned long>(nBytes));
  if (jpeg_read_header(&d.info, TRUE) != JPEG_HEADER_OK) return false;
  if (d.info.image_width == 0 || d.info.image_height == 0 || d.info.image_width > static_cast<JDIMENSION>(nMaxSide) ||
      d.info.image_height > static_cast<JDIMENSION>(nMaxSide))
    return false;
  const bool bCmyk = d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK;
  const bool bGrey = d.info.jpeg_color_space == JCS_GRAYSCALE;
  // libjpeg has no CMYK to RGB conversion, so ink pictures, YCCK included, come out as four
  // channels and the row loop reduces them to three.
  d.info.out_color_space = bCmyk ? JCS_CMYK : bGrey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&d.info);
  const int nOut = d.info.output_components;
  if ((bCmyk && nOut != 4) || (!bCmyk && nOut != (bGrey ? 1 : 3))) return false;
  pic.nWidth = static_cast<int>(d.info.output_width);
  pic.nHeight = static_cast<int>(d.info.output_height);
  pic.nChannels = bGrey ? 1 : 3;
  const size_t nRow = static_cast<size_t>(pic.nWidth) * static_cast<size_t>(pic.nChannels);
  pic.pixels.assign(nRow * static_cast<size_t>(pic.nHeight), 0);
  d.row.resize(static_cast<size_t>(pic.nWidth) * static_cast<size_t>(nOut));
  while (d.info.output_scanline < d.info.output_height) {
    const size_t y = d.info.output_scanline;
    JSAMPROW p = d.row.data();
    if (jpeg_read_scanlines(&d.info, &p, 1) != 1) return false;
    uint8_t* pOut = pic.pixels.data() + y * nRow;
    if (!bCmyk) {
      std::copy(d.row.begin(), d.row.begin() + static_cast<std::ptrdiff_t>(nRow), pOut);
      continue;
    }
    // Adobe's CMYK JPEGs store the inks inverted: each value is already 255 - ink.
    for (int x = 0; x < pic.nWidth; ++x) {
      const uint8_t* s = &d.row[static_cast<size_t>(x) * 4];
      // Scales each colour by black, rounding to nearest: 200 with black 128 gives (25600 + 127) /
      // 255 = 100.
      for (int c = 0; c < 3; ++c) pOut[3 * x + c] = static_cast<uint8_t>((s[c] * s[3] + 127) / 255);
    }
  }
  jpeg_finish_decompress(&d.info);
  return true;
}

}  // namespace

bool DecodeJpeg(const uint8_t* pData, size_t nBytes, CPngPicture& pic, int nMaxSide) {
  pic = CPngPicture();
  if (!pData || nBytes < 4 || pData[0] != 0xFF || pData[1] != 0xD8) return false;
  CJpegDecode d;
  d.info.err = jpeg_std_error(&d.err.mgr);
  d.err.mgr.error_exit = OnError;
  d.err.mgr.output_message = NoMessage;
  jpeg_create_decompress(&d.info);
  // Progressive pictures hold every coefficient; bound what that may take.
  d.info.mem->max_memory_to_use = 512L << 20;
  const bool bOk = Decode(d, pData, nBytes, pic, nMaxSide);
  jpeg_destroy_decompress(&d.info);
  // A failure midway leaves pic sized but only partly filled.
  if (!bOk) pic = CPngPicture();
  return bOk;
}

bool ReadJpegFile(const std::string& strPath, CPngPicture& pic, int nMaxSide) {
  std::ifstream is(strPath, std::ios::binary);
  if (!is) return false;
  // An empty file gives zero bytes, which DecodeJpeg rejects.
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(is)), std::istreambuf_iterator<char>());
  return DecodeJpeg(data.data(), data.size(), pic, nMaxSide);
}
