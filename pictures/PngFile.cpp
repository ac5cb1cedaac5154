/*
 * Converts between plain pixel arrays and PNG data, always in memory; the file functions only add
 * reading or writing around that. EncodePng uses libpng's row interface with a callback that
 * appends to a vector, and libpng reports errors there by jumping back to a setjmp point.
 * DecodePng uses the simplified png_image interface, which returns failure instead, and has libpng
 * convert each input to 8-bit grey or RGB.
 */
#include "pictures/PngFile.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>

#include "framework/RegularFile.h"
#include "framework/SafeFile.h"

namespace {

void AppendData(png_structp png, png_bytep p, png_size_t n) {
  // The pointer is the vector that EncodePng registers with png_set_write_fn.
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), p, p + n);
}

// There is nothing to flush in memory, but passing null would make libpng use its default flush,
// which takes the pointer for a FILE.
void NoFlush(png_structp) {}

}  // namespace

bool EncodePng(const CPngPicture& pic, std::vector<uint8_t>& out) {
  out.clear();
  if (pic.nWidth <= 0 || pic.nHeight <= 0 || (pic.nChannels != 1 && pic.nChannels != 3)) return false;
  size_t nRow = static_cast<size_t>(pic.nWidth) * static_cast<size_t>(pic.nChannels);
  // Each row pointer below is computed from nRow, so a shorter array would be read past its end.
  if (pic.pixels.size() != nRow * static_cast<size_t>(pic.nHeight)) return false;

  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // An error in a libpng call below returns here with a nonzero value. The structs are then freed
  // and the partly written output dropped, so callers never see half a PNG.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    out.clear();
    return false;
  }
  png_set_write_fn(png, &out, AppendData, NoFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(pic.nWidth), static_cast<png_uint_32>(pic.nHeight), 8,
               pic.nChannels == 1 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Pictures are saved as they arrive, often one a minute: one filter (rows
  // of received pictures resemble the row above) and the fastest level keep
  // that cheap and pack them as well as trying every filter at level 3.
  png_set_filter(png, 0, PNG_FILTER_UP);
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  for (int y = 0; y < pic.nHeight; ++y)
    png_write_row(png, const_cast<png_bytep>(pic.pixels.data() + static_cast<size_t>(y) * nRow));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

int WritePngFile(const std::string& strPath, const CPngPicture& pic) {
  std::vector<uint8_t> data;
  // Encoding first means an unusable picture never touches the existing file.
  if (!EncodePng(pic, data)) return EINVAL;
  return WriteFileReplacing(strPath, data.data(), data.size());
}

bool DecodePng(const uint8_t* pData, size_t nBytes, CPngPicture& pic, int nMaxSide) {
  // Cleared at the start, so each failing return leaves an empty picture and not the caller's old
  // one.
  pic = CPngPicture();
  png_image img{};
  // libpng refuses the struct unless its version is set and the rest is zero.
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&img, pData, nBytes)) return false;
  if (img.width == 0 || img.height == 0 || img.width > static_cast<png_uint_32>(nMaxSide) ||
      img.height > static_cast<png_uint_32>(nMaxSide)) {
    // A successful begin holds memory inside img. Only a completed png_image_finish_read releases
    // it, so leaving early has to free it.
    png_image_free(&img);
    return false;
  }
  bool bGrey = (img.format & PNG_FORMAT_FLAG_COLOR) == 0;
  // Setting the format asks libpng to convert, and PNG_IMAGE_SIZE depends on it, so it must
  // precede the resize: a 10 x 4 RGBA file then needs 10 * 4 * 3 = 120 bytes.
  img.format = bGrey ? PNG_FORMAT_GRAY : PNG_FORMAT_RGB;
  pic.nWidth = static_cast<int>(img.width);
  pic.nHeight = static_cast<int>(img.height);
  pic.nChannels = bGrey ? 1 : 3;
  pic.pixels.resize(PNG_IMAGE_SIZE(img));
  png_color black{0, 0, 0};
  // A row stride of 0 means tightly packed rows, top row first, as CPngPicture expects.
  if (!png_image_finish_read(&img, &black, pic.pixels.data(), 0, nullptr)) {
    png_image_free(&img);
    pic = CPngPicture();
    return false;
  }
  return true;
}

bool ReadPngFile(const std::string& strPath, CPngPicture& pic, int nMaxSide) {
  // Never waits on a pipe; only regular files are read.
  std::vector<uint8_t> data;
  if (!ReadRegularFile(strPath, data)) return false;
  return DecodePng(data.data(), data.size(), pic, nMaxSide);
}
