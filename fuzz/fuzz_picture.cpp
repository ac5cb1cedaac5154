// PNG and JPEG readers on arbitrary bytes, and the bitmap source's way of
// turning what they decode into a DIB: a decoded picture must be whole and
// consistent, a refused one leave nothing behind.
#include <cstdint>
#include <cstdlib>

#include "pictures/DIB.h"
#include "pictures/JpegFile.h"
#include "pictures/PictureFile.h"
#include "pictures/PngFile.h"

namespace {

void Check(bool bDecoded, const CPngPicture& pic) {
  if (!bDecoded) {
    if (pic.nWidth != 0 || pic.nHeight != 0 || !pic.pixels.empty()) std::abort();
    return;
  }
  if (pic.nWidth <= 0 || pic.nHeight <= 0 || pic.nWidth > 512 || pic.nHeight > 512) std::abort();
  if (pic.nChannels != 1 && pic.nChannels != 3) std::abort();
  if (pic.pixels.size() != static_cast<size_t>(pic.nWidth) * pic.nHeight * pic.nChannels) std::abort();
  CDIB dib;
  if (!PictureToDIB(pic, dib) || dib.GetWidth() != pic.nWidth || dib.GetHeight() != pic.nHeight) std::abort();
  if (static_cast<uint64_t>(dib.GetRowBytes()) * dib.GetHeight() > dib.GetBitsSize()) std::abort();
  // The top-left pixel lands in the last stored row.
  const uint8_t* p = dib.GetPixelPtr(0, 0);
  if (!p || p[0] != (pic.nChannels == 1 ? pic.pixels[0] : pic.pixels[2])) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A small limit keeps each input quick; the checks are the same at any size.
  CPngPicture pic;
  Check(DecodePng(data, size, pic, 512), pic);
  Check(DecodeJpeg(data, size, pic, 512), pic);
  return 0;
}
