/*
 * Turns the bytes of a picture file into a CDIB. LoadPictureFile reads the whole file and picks a
 * decoder by its leading bytes, so the extension plays no part. PNG and JPEG are decoded to a
 * plain pixel picture that PictureToDIB converts, while other data goes straight to the DIB's own
 * loader.
 */
#include "pictures/PictureFile.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "framework/RegularFile.h"

#include "pictures/DIB.h"
#include "pictures/JpegFile.h"
#include "pictures/PngFile.h"

bool PictureToDIB(const CPngPicture& pic, CDIB& dib) {
  if (pic.nWidth <= 0 || pic.nHeight <= 0 || (pic.nChannels != 1 && pic.nChannels != 3)) return false;
  const size_t nIn = static_cast<size_t>(pic.nWidth) * static_cast<size_t>(pic.nChannels);
  // The row loop below trusts this size: a shorter pixel array would be read past its end.
  if (pic.pixels.size() != nIn * static_cast<size_t>(pic.nHeight)) return false;
  const int nBits = pic.nChannels == 1 ? 8 : 24;
  // DIB rows are padded to a multiple of four bytes: a colour row 5 pixels wide has nIn 15 but a
  // stride of 16.
  const size_t nStride = static_cast<size_t>(CDIB::RowBytesOf(nBits, pic.nWidth));
  const size_t nBytes = nStride * static_cast<size_t>(pic.nHeight);
  std::unique_ptr<uint8_t[]> pBits(new (std::nothrow) uint8_t[nBytes]);
  auto pInfo = std::unique_ptr<BITMAPINFO>(new (std::nothrow) BITMAPINFO);
  if (!pBits || !pInfo) return false;
  // Gives the padding bytes at the end of each row a defined value, since the copy below never
  // writes them.
  std::memset(pBits.get(), 0, nBytes);
  std::memset(static_cast<void*>(pInfo.get()), 0, sizeof(BITMAPINFO));
  BITMAPINFOHEADER& h = pInfo->bmiHeader;
  h = BITMAPINFOHEADER{};
  h.biWidth = pic.nWidth;
  h.biHeight = pic.nHeight;
  h.biBitCount = static_cast<uint16_t>(nBits);
  if (nBits == 8)
    for (int i = 0; i < 256; ++i) {
      const uint8_t v = static_cast<uint8_t>(i);
      pInfo->bmiColors[i] = {v, v, v, 0};
    }
  for (int y = 0; y < pic.nHeight; ++y) {
    const uint8_t* s = pic.pixels.data() + static_cast<size_t>(y) * nIn;
    // The source is top row first, the DIB bottom row first: with a height of 3, row 0 lands in
    // row 2.
    uint8_t* d = pBits.get() + static_cast<size_t>(pic.nHeight - 1 - y) * nStride;
    if (nBits == 8) {
      std::memcpy(d, s, nIn);
    } else {
      for (int x = 0; x < pic.nWidth; ++x, s += 3, d += 3) {
        // Source order is R, G, B and a 24-bit DIB stores B, G, R, so the outer two swap.
        d[0] = s[2];
        d[1] = s[1];
        d[2] = s[0];
      }
    }
  }
  if (!dib.Attach(pInfo.get(), pBits.get(), nBytes, true)) return false;
  // Released only after Attach has succeeded, so each earlier return still frees the buffer. The
  // header is freed here in either case.
  pBits.release();
  return true;
}

bool LoadPictureFile(const std::string& strPath, CDIB& dib) {
  // Never waits on a pipe; only regular files are read, once.
  std::vector<uint8_t> data;
  if (strPath.empty() || !ReadRegularFile(strPath, data)) return false;
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  CPngPicture pic;
  if (data.size() >= 8 && std::memcmp(data.data(), kPng, 8) == 0) {
    if (!DecodePng(data.data(), data.size(), pic, kMaxPictureSide)) return false;
  } else if (data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
    if (!DecodeJpeg(data.data(), data.size(), pic, kMaxPictureSide)) return false;
  } else {
    return dib.LoadFromMemory(data.data(), data.size());
  }
  return PictureToDIB(pic, dib);
}
