#include "pictures/DIB.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <cerrno>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include "framework/Archive.h"
#include "framework/Host.h"
#include "framework/MessageSource.h"
#include "framework/RegularFile.h"
#include "framework/SafeFile.h"

static_assert(std::endian::native == std::endian::little, "BMP headers are read in place");

namespace {

constexpr uint16_t kSignature = 0x4D42;  // "BM"

struct CFileHeader {
  uint16_t nType = 0;
  uint32_t nSize = 0;
  uint16_t nReserved1 = 0;
  uint16_t nReserved2 = 0;
  uint32_t nOffBits = 0;
};

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Reads up to n bytes; returns how many arrived.
size_t ReadSome(std::istream& is, void* p, size_t n) {
  is.read(static_cast<char*>(p), static_cast<std::streamsize>(n));
  size_t got = static_cast<size_t>(is.gcount());
  if (got < n) is.clear();
  return got;
}

bool ReadExact(std::istream& is, void* p, size_t n) { return ReadSome(is, p, n) == n; }

void GreyRamp(BITMAPINFO& info) {
  for (int i = 0; i < 256; ++i) {
    uint8_t v = static_cast<uint8_t>(i);
    info.bmiColors[i] = {v, v, v, 0};
  }
}

std::unique_ptr<BITMAPINFO> NewInfo() {
  auto p = std::unique_ptr<BITMAPINFO>(new (std::nothrow) BITMAPINFO);
  if (p) std::memset(static_cast<void*>(p.get()), 0, sizeof(BITMAPINFO));
  return p;
}

}  // namespace

CDIB::CDIB() { Create(16, 16, nullptr); }

CDIB::~CDIB() { Free(); }

void CDIB::Free() {
  ++m_nColorTableVersion;
  delete m_pInfo;
  m_pInfo = nullptr;
  if (m_bOwnsBits) delete[] m_pBits;
  m_pBits = nullptr;
  m_bOwnsBits = false;
  m_nBitsSize = 0;
}

int64_t CDIB::RowBytesOf(int nBitCount, int nWidth) {
  return ((static_cast<int64_t>(nBitCount) * nWidth + 31) / 32) * 4;
}

int CDIB::GetNumColors(const void* pHeader) {
  if (!pHeader) return 0;
  const uint8_t* p = static_cast<const uint8_t*>(pHeader);
  uint32_t nSize = Get32(p);
  int nBits;
  uint32_t nUsed = 0;
  if (nSize == 12) {
    nBits = Get16(p + 10);
  } else {
    nBits = Get16(p + 14);
    nUsed = Get32(p + 32);
  }
  int64_t n;
  switch (nBits) {
    case 1:
      n = 2;
      break;
    case 4:
      n = 16;
      break;
    case 8:
      n = 256;
      break;
    default:
      n = 0;
      break;
  }
  if (nSize != 12 && nUsed != 0) n = nUsed;
  if (nBits == 1) n = std::min<int64_t>(n, 2);
  if (nBits == 4) n = std::min<int64_t>(n, 16);
  if (nBits == 8) n = std::min<int64_t>(n, 256);
  // Larger counts only arise from a bad header; callers refuse them.
  return static_cast<int>(std::min<int64_t>(n, INT32_MAX));
}

int CDIB::GetNumColors() const { return m_pInfo ? GetNumColors(&m_pInfo->bmiHeader) : 0; }

int CDIB::GetWidth() const { return m_pInfo ? m_pInfo->bmiHeader.biWidth : 0; }
int CDIB::GetHeight() const { return m_pInfo ? m_pInfo->bmiHeader.biHeight : 0; }

int CDIB::GetRowBytes() const {
  if (!m_pInfo) return 0;
  return static_cast<int>(RowBytesOf(m_pInfo->bmiHeader.biBitCount, m_pInfo->bmiHeader.biWidth));
}

void CDIB::GetRect(CRect& rc) const { rc = CRect(0, 0, GetWidth(), GetHeight()); }

bool CDIB::LoadFromResource(int) { return false; }

void CDIB::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    std::ostringstream os(std::ios::binary);
    if (!Save(os)) {
      ar.Fail();
      return;
    }
    const std::string str = os.str();
    ar.WriteBytes(str.data(), str.size());
    return;
  }
  // The embedded file is read as a file would be: all that follows is there.
  const size_t nLeft = ar.Remaining();
  const uint8_t* p = ar.Peek(nLeft);
  if (!p) {
    ar.Fail();
    return;
  }
  std::istringstream is(std::string(reinterpret_cast<const char*>(p), nLeft), std::ios::binary);
  if (!Load(is)) {
    ar.Fail();
    return;
  }
  // The embedded file ends where its header says, as a file read would.
  const uint32_t nFileBytes = Get32(p + 2);
  if (nFileBytes > nLeft) {
    ar.Fail();
    return;
  }
  std::vector<uint8_t> skip(nFileBytes);
  ar.ReadBytes(skip.data(), skip.size());
}

bool CDIB::Create(int nWidth, int nHeight, const CAppPalette* pPalette) {
  Free();
  if (nWidth < 0 || nHeight < 0) return false;
  int64_t nBytes = RowBytesOf(8, nWidth) * nHeight;
  if (static_cast<uint64_t>(nBytes) > kMaxCreateBytes) return false;
  if (pPalette && pPalette->GetEntryCount() == 0) return false;
  auto pInfo = NewInfo();
  if (!pInfo) return false;
  uint8_t* pBits = new (std::nothrow) uint8_t[std::max<int64_t>(nBytes, 1)];
  if (!pBits) return false;
  BITMAPINFOHEADER& h = pInfo->bmiHeader;
  h = BITMAPINFOHEADER{};
  h.biWidth = nWidth;
  h.biHeight = nHeight;
  GreyRamp(*pInfo);
  if (pPalette) {
    int k = pPalette->GetEntryCount();
    for (int i = 0; i < k; ++i) {
      const PALETTEENTRY& e = pPalette->GetEntry(i);
      pInfo->bmiColors[i] = {e.peBlue, e.peGreen, e.peRed, 0};
    }
    h.biClrUsed = static_cast<uint32_t>(k);
  }
  std::memset(pBits, 0, static_cast<size_t>(std::max<int64_t>(nBytes, 1)));
  m_pInfo = pInfo.release();
  m_pBits = pBits;
  m_bOwnsBits = true;
  m_nBitsSize = static_cast<size_t>(nBytes);
  return true;
}

bool CDIB::Attach(const BITMAPINFO* pInfo, uint8_t* pBits, size_t nBitsSize, bool bOwns) {
  auto pNew = NewInfo();
  if (!pNew) return false;
  if (pInfo) {
    int n = std::clamp(GetNumColors(&pInfo->bmiHeader), 0, 256);
    std::memcpy(pNew.get(), pInfo, sizeof(BITMAPINFOHEADER) + 4 * static_cast<size_t>(n));
  }
  Free();
  m_pInfo = pNew.release();
  m_pBits = pBits;
  m_nBitsSize = nBitsSize;
  m_bOwnsBits = bOwns;
  return true;
}

namespace {

constexpr uint32_t kBiRGB = 0, kBiRLE8 = 1, kBiRLE4 = 2, kBiBitfields = 3, kBiAlphaBitfields = 6;
// Pixels a compressed or converted picture may decode to: a few bytes of RLE
// can claim any size, so the buffer is bounded by this, not by the header.
constexpr uint64_t kMaxDecodedPixels = uint64_t{1} << 26;

// One colour channel of a bit-field pixel: its mask, where it starts and its
// largest value, widened to 8 bits with rounding.
struct CBitField {
  uint32_t nMask = 0;
  int nShift = 0;
  uint32_t nMax = 0;
  explicit CBitField(uint32_t mask) : nMask(mask) {
    if (!mask) return;
    nShift = std::countr_zero(mask);
    nMax = mask >> nShift;
  }
  uint8_t Get(uint32_t v) const {
    if (!nMax) return 0;
    const uint64_t c = (v & nMask) >> nShift;
    return static_cast<uint8_t>((c * 255 + nMax / 2) / nMax);
  }
};

// RLE8 or RLE4 data into one index byte a pixel, rows bottom-up as stored.
// Pixels of a row past the picture's width are dropped (encoders fill the
// row's padding too); a delta or line past the last row, a literal cut short
// or the end of the data ends the picture. Nothing is written outside it.
void DecodeRle(const uint8_t* p, size_t n, bool b4, int w, int h, uint8_t* pOut, size_t nStride) {
  size_t i = 0;
  int64_t x = 0, y = 0;  // y counts stored rows, from the bottom
  auto Put = [&](uint8_t v) {
    if (x < w) pOut[static_cast<size_t>(y) * nStride + static_cast<size_t>(x)] = v;
    ++x;
  };
  auto Nibble = [](uint8_t b, int k) { return static_cast<uint8_t>(k % 2 ? b & 0x0F : b >> 4); };
  while (i + 1 < n && y < h) {
    const uint8_t a = p[i], b = p[i + 1];
    i += 2;
    if (a > 0) {
      for (int k = 0; k < a; ++k) Put(b4 ? Nibble(b, k) : b);
      continue;
    }
    if (b == 0) {  // end of line
      x = 0;
      ++y;
    } else if (b == 1) {  // end of bitmap
      return;
    } else if (b == 2) {  // delta: right and up
      if (i + 1 >= n) return;
      x += p[i];
      y += p[i + 1];
      i += 2;
    } else {  // b literal pixels, padded to 16 bits
      const size_t nBytes = b4 ? (b + 1u) / 2 : b;
      if (i + nBytes > n) return;
      for (int k = 0; k < b; ++k) Put(b4 ? Nibble(p[i + k / 2], k) : p[i + k]);
      i += (nBytes + 1) & ~size_t{1};
    }
  }
}

}  // namespace

bool CDIB::Load(std::istream& is) {
  std::streamoff p0 = is.tellg();
  if (p0 < 0) return false;
  // Bytes the stream holds from p0 on, so that no size field can make us
  // allocate more than the file could fill.
  is.seekg(0, std::ios::end);
  std::streamoff pEnd = is.tellg();
  is.clear();
  is.seekg(p0);
  if (pEnd < p0) return false;
  uint64_t nAvail = static_cast<uint64_t>(pEnd - p0);

  uint8_t fh[14];
  if (!ReadExact(is, fh, sizeof fh)) return false;
  CFileHeader file;
  file.nType = Get16(fh);
  file.nSize = Get32(fh + 2);
  file.nOffBits = Get32(fh + 10);
  if (file.nType != kSignature) return false;

  // The largest header is the 124-byte fifth version; shorter files leave zeros.
  uint8_t raw[124] = {};
  size_t nGot = ReadSome(is, raw, sizeof raw);
  if (nGot < 4) return false;
  uint32_t nHeaderSize = Get32(raw);
  // What was read past the header is colour table, not header fields.
  if (nHeaderSize < sizeof raw) std::memset(raw + nHeaderSize, 0, sizeof raw - nHeaderSize);
  BITMAPINFOHEADER h;
  bool bCore = false;
  // Masks of bit-field pixels, when the header or the bytes after it give them.
  uint32_t masks[3] = {0, 0, 0};
  bool bOS2v2 = false;
  switch (nHeaderSize) {
    case 12:
      bCore = true;
      h = BITMAPINFOHEADER{};
      h.biSize = 40;
      h.biWidth = Get16(raw + 4);
      h.biHeight = Get16(raw + 6);
      h.biPlanes = Get16(raw + 8);
      h.biBitCount = Get16(raw + 10);
      break;
    case 16:  // OS/2 2.x, cut short after the depth: the rest reads as 0
    case 64:  // OS/2 2.x in full
      bOS2v2 = true;
      [[fallthrough]];
    case 40:
    case 52:   // with the RGB masks
    case 56:   // with the alpha mask too
    case 108:  // fourth version
    case 124:  // fifth version
      if (nGot < nHeaderSize) return false;
      std::memcpy(&h, raw, 40);
      if (nHeaderSize >= 52) {
        for (int c = 0; c < 3; ++c) masks[c] = Get32(raw + 40 + 4 * c);
      }
      break;
    default:
      return false;
  }
  // Rows stored top-down carry a negative height.
  bool bTopDown = false;
  if (!bCore && h.biHeight < 0 && h.biHeight != INT32_MIN) {
    bTopDown = true;
    h.biHeight = -h.biHeight;
  }
  if (h.biWidth <= 0 || h.biHeight <= 0 || h.biWidth > kMaxFileDimension || h.biHeight > kMaxFileDimension)
    return false;
  if (h.biBitCount == 0 || h.biBitCount > 32) return false;

  const uint32_t nCompression = bCore ? kBiRGB : h.biCompression;
  const int nBits = h.biBitCount;
  const bool bRle = (nCompression == kBiRLE8 && nBits == 8) || (nCompression == kBiRLE4 && nBits == 4);
  const bool bFields = !bOS2v2 && (nCompression == kBiBitfields || nCompression == kBiAlphaBitfields);
  // OS/2 2.x's codes 3 and 4 are Huffman and RLE24, and top-down RLE does not exist.
  if (nCompression != kBiRGB && !bRle && !bFields) return false;
  if (bFields && nBits != 16 && nBits != 32) return false;
  if (bRle && bTopDown) return false;
  // A 40-byte header is followed by its masks; later headers hold them.
  size_t nTableAt = 14 + nHeaderSize;
  if (bFields && nHeaderSize == 40) {
    uint8_t m[12];
    is.clear();
    is.seekg(p0 + 14 + 40);
    if (!ReadExact(is, m, sizeof m)) return false;
    for (int c = 0; c < 3; ++c) masks[c] = Get32(m + 4 * c);
    nTableAt += nCompression == kBiAlphaBitfields ? 16 : 12;
  }

  // Deeper pictures may carry a table for display on palette screens; it is not needed.
  if (nBits > 8) h.biClrUsed = 0;
  int n = GetNumColors(bCore ? static_cast<const void*>(raw) : static_cast<const void*>(&h));
  if (n < 0 || n > 256) return false;
  if (file.nOffBits > file.nSize) return false;
  uint64_t nBytes = file.nSize - file.nOffBits;
  const int64_t nRowBytes = RowBytesOf(nBits, h.biWidth);
  uint64_t nNeeded = static_cast<uint64_t>(nRowBytes) * static_cast<uint64_t>(h.biHeight);
  if (!bRle && nBytes < nNeeded) return false;
  if (static_cast<uint64_t>(file.nOffBits) + nBytes > nAvail) return false;
  if ((bRle || bFields) && static_cast<uint64_t>(h.biWidth) * static_cast<uint64_t>(h.biHeight) > kMaxDecodedPixels)
    return false;

  auto pInfo = NewInfo();
  if (!pInfo) return false;
  pInfo->bmiHeader = h;
  is.clear();
  is.seekg(p0 + static_cast<std::streamoff>(nTableAt));
  if (bCore) {
    for (int i = 0; i < n; ++i) {
      uint8_t bgr[3];
      if (!ReadExact(is, bgr, 3)) return false;
      pInfo->bmiColors[i] = {bgr[0], bgr[1], bgr[2], 0};
    }
  } else {
    if (n > 0 && !ReadExact(is, pInfo->bmiColors, 4 * static_cast<size_t>(n))) return false;
  }

  std::unique_ptr<uint8_t[]> pBits(new (std::nothrow) uint8_t[std::max<uint64_t>(nBytes, 1)]);
  if (!pBits) return false;
  is.clear();
  is.seekg(p0 + static_cast<std::streamoff>(file.nOffBits));
  if (!is || !ReadExact(is, pBits.get(), static_cast<size_t>(nBytes))) return false;

  BITMAPINFOHEADER& hOut = pInfo->bmiHeader;
  if (bRle) {
    // Decoded to one byte a pixel: an 8-bit picture with the file's colours.
    const size_t nStride = static_cast<size_t>(RowBytesOf(8, h.biWidth));
    const size_t nOut = nStride * static_cast<size_t>(h.biHeight);
    std::unique_ptr<uint8_t[]> pOut(new (std::nothrow) uint8_t[nOut]);
    if (!pOut) return false;
    std::memset(pOut.get(), 0, nOut);
    DecodeRle(pBits.get(), static_cast<size_t>(nBytes), nCompression == kBiRLE4, h.biWidth, h.biHeight, pOut.get(),
              nStride);
    hOut.biBitCount = 8;
    hOut.biClrUsed = static_cast<uint32_t>(n);
    pBits = std::move(pOut);
    nBytes = nOut;
  } else if (bFields) {
    // Bit fields become 24-bit pixels, each channel widened to 8 bits.
    const CBitField r(masks[0]), g(masks[1]), b(masks[2]);
    const size_t nStride = static_cast<size_t>(RowBytesOf(24, h.biWidth));
    const size_t nOut = nStride * static_cast<size_t>(h.biHeight);
    std::unique_ptr<uint8_t[]> pOut(new (std::nothrow) uint8_t[nOut]);
    if (!pOut) return false;
    std::memset(pOut.get(), 0, nOut);
    for (int32_t y = 0; y < h.biHeight; ++y) {
      const uint8_t* s = pBits.get() + static_cast<size_t>(y) * static_cast<size_t>(nRowBytes);
      uint8_t* d = pOut.get() + static_cast<size_t>(y) * nStride;
      for (int32_t x = 0; x < h.biWidth; ++x, d += 3) {
        const uint32_t v = nBits == 16 ? Get16(s + 2 * x) : Get32(s + 4 * x);
        d[0] = b.Get(v);
        d[1] = g.Get(v);
        d[2] = r.Get(v);
      }
    }
    hOut.biBitCount = 24;
    pBits = std::move(pOut);
    nBytes = nOut;
  }
  hOut.biSize = 40;
  hOut.biCompression = kBiRGB;
  hOut.biHeight = h.biHeight;
  if (bTopDown) {
    // Kept bottom-up like every other picture.
    const size_t nStride = static_cast<size_t>(RowBytesOf(hOut.biBitCount, h.biWidth));
    std::vector<uint8_t> tmp(nStride);
    for (int32_t y = 0, z = h.biHeight - 1; y < z; ++y, --z) {
      uint8_t* a = pBits.get() + static_cast<size_t>(y) * nStride;
      uint8_t* c = pBits.get() + static_cast<size_t>(z) * nStride;
      std::memcpy(tmp.data(), a, nStride);
      std::memcpy(a, c, nStride);
      std::memcpy(c, tmp.data(), nStride);
    }
  }

  Free();
  m_pInfo = pInfo.release();
  m_pBits = pBits.release();
  m_bOwnsBits = true;
  m_nBitsSize = static_cast<size_t>(nBytes);
  return true;
}

bool CDIB::LoadFromMemory(const void* pData, size_t nBytes) {
  std::istringstream is(std::string(static_cast<const char*>(pData), nBytes), std::ios::binary);
  return Load(is);
}

bool CDIB::Load(const std::string& strPathIn) {
  std::string strPath = strPathIn;
  if (strPath.empty() && !QuibHost().GetOpenFileName(kFileFilter, "", strPath)) return false;
  // Never waits on a pipe; only regular files are read.
  std::vector<uint8_t> data;
  if (!ReadRegularFile(strPath, data)) return false;
  return LoadFromMemory(data.data(), data.size());
}

bool CDIB::Save(std::ostream& os) {
  if (!m_pInfo) return false;
  uint64_t nPixels =
      static_cast<uint64_t>(std::max(GetRowBytes(), 0)) * static_cast<uint64_t>(std::max(GetHeight(), 0));
  if (nPixels > m_nBitsSize || (nPixels > 0 && !m_pBits)) return false;
  if (nPixels + kSavedPixelOffset > UINT32_MAX) return false;
  uint8_t fh[14] = {};
  Put16(fh, kSignature);
  Put32(fh + 2, static_cast<uint32_t>(nPixels + kSavedPixelOffset));
  Put32(fh + 10, kSavedPixelOffset);
  os.write(reinterpret_cast<const char*>(fh), sizeof fh);
  os.write(reinterpret_cast<const char*>(m_pInfo), sizeof(BITMAPINFO));
  if (nPixels) os.write(reinterpret_cast<const char*>(m_pBits), static_cast<std::streamsize>(nPixels));
  os.flush();
  return static_cast<bool>(os);
}

bool CDIB::Save(const std::string& strPath) {
  int nError = 0;
  return Save(strPath, nError);
}

bool CDIB::Save(const std::string& strPathIn, int& nError) {
  nError = 0;
  std::string strPath = strPathIn;
  if (strPath.empty() && !QuibHost().GetSaveFileName(kFileFilter, "", strPath)) return false;
  // The whole picture first, then a new file renamed over the old one: a
  // full disk leaves the old picture whole.
  const CMessageSource about = CMessageSource::AboutFile(strPath);
  std::ostringstream os(std::ios::binary);
  if (!Save(os)) {
    QuibMessageBox("Failed to save file");
    return false;
  }
  const std::string strBytes = std::move(os).str();
  nError = WriteFileReplacing(strPath, strBytes.data(), strBytes.size());
  switch (nError) {
    case 0:
      return true;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EIO:
      QuibMessageBox(CMessageSource::WithReason("Failed to save file", OpenErrorText(nError)));
      return false;
    default:  // no folder, no access, a folder or a pipe of that name
      QuibMessageBox(CMessageSource::WithReason("Failed to open file", OpenErrorText(nError)));
      return false;
  }
}

bool CDIB::Draw(CPaintTarget& dc, int x, int y) {
  if (!m_pInfo || GetBitCount() != 8) return false;
  dc.Blit(x, y, GetWidth(), GetHeight(), GetBitmapView(), 0, 0);
  return true;
}

CBitmapView CDIB::GetBitmapView() const {
  CBitmapView v;
  if (!m_pInfo || GetBitCount() != 8 || !m_pBits) return v;
  v.pBits = m_pBits;
  v.nWidth = GetWidth();
  v.nHeight = GetHeight();
  v.nStride = GetRowBytes();
  v.bBottomUp = true;
  return v;
}

const uint8_t* CDIB::GetPixelPtr(int x, int y) const {
  if (!m_pInfo || !m_pBits) return nullptr;
  int w = GetWidth(), h = GetHeight();
  if (x < 0 || y < 0 || x >= w || y >= h) return nullptr;
  int64_t nRow = static_cast<int64_t>(h - 1 - y) * GetRowBytes();
  int64_t nOff;
  switch (GetBitCount()) {
    case 1:
      nOff = x / 8;
      break;
    case 4:
      nOff = x / 2;
      break;
    case 8:
      nOff = x;
      break;
    case 16:
      nOff = 2 * static_cast<int64_t>(x);
      break;
    case 24:
      nOff = 3 * static_cast<int64_t>(x);
      break;
    default:
      return nullptr;
  }
  if (static_cast<uint64_t>(nRow + nOff) >= m_nBitsSize) return nullptr;
  return m_pBits + nRow + nOff;
}

uint8_t* CDIB::GetPixelPtr(int x, int y) { return const_cast<uint8_t*>(std::as_const(*this).GetPixelPtr(x, y)); }

bool CDIB::RemapToPalette(const CAppPalette* pPalette) {
  if (!pPalette || !m_pInfo) return false;
  int k = pPalette->GetEntryCount();
  if (k <= 0) return false;
  int nBits = GetBitCount();
  if (nBits != 8 && nBits != 4 && nBits != 24) return false;
  ++m_nColorTableVersion;
  uint8_t map[256];
  for (int i = 0; i < 256; ++i) {
    const RGBQUAD& q = m_pInfo->bmiColors[i];
    map[i] = static_cast<uint8_t>(pPalette->GetNearestPaletteIndex(q.rgbRed, q.rgbGreen, q.rgbBlue));
  }
  size_t nPixels = std::min<size_t>(
      m_nBitsSize, static_cast<size_t>(std::max(GetRowBytes(), 0)) * static_cast<size_t>(std::max(GetHeight(), 0)));
  if (nBits == 8) {
    for (size_t i = 0; i < nPixels; ++i) m_pBits[i] = map[m_pBits[i]];
  } else if (nBits == 4) {
    for (size_t i = 0; i < nPixels; ++i) {
      uint8_t b = m_pBits[i];
      m_pBits[i] = static_cast<uint8_t>(((map[b >> 4] & 0x0F) << 4) | (map[b & 0x0F] & 0x0F));
    }
  } else {
    for (int y = 0; y < GetHeight(); ++y)
      for (int x = 0; x < GetWidth(); ++x) {
        uint8_t* p = GetPixelPtr(x, y);
        if (!p) continue;
        const PALETTEENTRY& e = pPalette->GetEntry(pPalette->GetNearestPaletteIndex(p[2], p[1], p[0]));
        p[0] = e.peBlue;
        p[1] = e.peGreen;
        p[2] = e.peRed;
      }
  }
  for (int i = 0; i < 256; ++i) {
    if (i < k) {
      const PALETTEENTRY& e = pPalette->GetEntry(i);
      m_pInfo->bmiColors[i] = {e.peBlue, e.peGreen, e.peRed, 0};
    } else {
      m_pInfo->bmiColors[i] = RGBQUAD{};
    }
  }
  m_pInfo->bmiHeader.biClrUsed = static_cast<uint32_t>(k);
  return true;
}

namespace {

// Cuts a copy of w x h from (sx, sy) of a source sw x sh to (dx, dy) of a
// destination dw x dh down to the part inside both; false when nothing is left.
bool ClipCopy(int& dx, int& dy, int& w, int& h, int& sx, int& sy, int sw, int sh, int dw, int dh) {
  if (w <= 0 || h <= 0) return false;
  int64_t x0 = std::max<int64_t>({0, -static_cast<int64_t>(sx), -static_cast<int64_t>(dx)});
  int64_t y0 = std::max<int64_t>({0, -static_cast<int64_t>(sy), -static_cast<int64_t>(dy)});
  int64_t x1 = std::min<int64_t>({w, static_cast<int64_t>(sw) - sx, static_cast<int64_t>(dw) - dx});
  int64_t y1 = std::min<int64_t>({h, static_cast<int64_t>(sh) - sy, static_cast<int64_t>(dh) - dy});
  if (x1 <= x0 || y1 <= y0) return false;
  sx += static_cast<int>(x0);
  dx += static_cast<int>(x0);
  sy += static_cast<int>(y0);
  dy += static_cast<int>(y0);
  w = static_cast<int>(x1 - x0);
  h = static_cast<int>(y1 - y0);
  return true;
}

}  // namespace

void CDIB::CopyRegion(CDIB* pDst, int dx, int dy, int w, int h, int sx, int sy, uint32_t nTransparent) const {
  if (!pDst || GetBitCount() != 8 || pDst->GetBitCount() != 8) return;
  if (!ClipCopy(dx, dy, w, h, sx, sy, GetWidth(), GetHeight(), pDst->GetWidth(), pDst->GetHeight())) return;
  // From the bottom row of both rectangles up, as the rows are stored.
  for (int j = h - 1; j >= 0; --j) {
    const uint8_t* s = GetPixelPtr(sx, sy + j);
    uint8_t* d = pDst->GetPixelPtr(dx, dy + j);
    if (!s || !d) continue;
    if (nTransparent == kCopyAllPixels) {
      std::memmove(d, s, static_cast<size_t>(w));
    } else {
      uint8_t t = static_cast<uint8_t>(nTransparent & 0xFF);
      for (int i = 0; i < w; ++i)
        if (s[i] != t) d[i] = s[i];
    }
  }
}

void CDIB::StretchRegion(CDIB* pDst, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh,
                         uint32_t nTransparent) const {
  if (!pDst || GetBitCount() != 8 || pDst->GetBitCount() != 8) return;
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
  if (static_cast<int64_t>(dw) == 2 * static_cast<int64_t>(sw) &&
      static_cast<int64_t>(dh) == 2 * static_cast<int64_t>(sh)) {
    DoubleRegion(pDst, dx, dy, sw, sh, sx, sy, nTransparent);
    return;
  }
  bool bAll = nTransparent == kCopyAllPixels;
  uint8_t t = static_cast<uint8_t>(nTransparent & 0xFF);
  int64_t j0 = std::max<int64_t>(0, -static_cast<int64_t>(dy));
  int64_t j1 = std::min<int64_t>(dh, static_cast<int64_t>(pDst->GetHeight()) - dy);
  int64_t i0 = std::max<int64_t>(0, -static_cast<int64_t>(dx));
  int64_t i1 = std::min<int64_t>(dw, static_cast<int64_t>(pDst->GetWidth()) - dx);
  if (i1 <= i0) return;
  for (int64_t j = j0; j < j1; ++j) {
    int64_t y = sy + j * sh / dh;
    if (y < 0 || y >= GetHeight()) continue;
    uint8_t* d = pDst->GetPixelPtr(static_cast<int>(dx + i0), static_cast<int>(dy + j));
    for (int64_t i = i0; i < i1; ++i, ++d) {
      int64_t x = sx + i * sw / dw;
      if (x < 0 || x >= GetWidth()) continue;
      uint8_t v = *GetPixelPtr(static_cast<int>(x), static_cast<int>(y));
      if (bAll || v != t) *d = v;
    }
  }
}

void CDIB::DoubleRegion(CDIB* pDst, int dx, int dy, int w, int h, int sx, int sy, uint32_t nTransparent) const {
  if (!pDst || GetBitCount() != 8 || pDst->GetBitCount() != 8 || w <= 0 || h <= 0) return;
  bool bAll = nTransparent == kCopyAllPixels;
  uint8_t t = static_cast<uint8_t>(nTransparent & 0xFF);
  // Only source pixels inside this image whose 2 x 2 block meets the destination.
  int64_t j0 = std::max<int64_t>({0, -static_cast<int64_t>(sy), (-static_cast<int64_t>(dy) - 1) / 2});
  int64_t j1 = std::min<int64_t>(
      {h, static_cast<int64_t>(GetHeight()) - sy, (static_cast<int64_t>(pDst->GetHeight()) - dy + 1) / 2});
  int64_t i0 = std::max<int64_t>({0, -static_cast<int64_t>(sx), (-static_cast<int64_t>(dx) - 1) / 2});
  int64_t i1 = std::min<int64_t>(
      {w, static_cast<int64_t>(GetWidth()) - sx, (static_cast<int64_t>(pDst->GetWidth()) - dx + 1) / 2});
  for (int64_t j = j0; j < j1; ++j)
    for (int64_t i = i0; i < i1; ++i) {
      const uint8_t* s = GetPixelPtr(static_cast<int>(sx + i), static_cast<int>(sy + j));
      if (!s) continue;
      uint8_t v = *s;
      if (!bAll && v == t) continue;
      for (int k = 0; k < 4; ++k) {
        int64_t x = dx + 2 * i + (k & 1);
        int64_t y = dy + 2 * j + (k >> 1);
        if (x < 0 || y < 0 || x >= pDst->GetWidth() || y >= pDst->GetHeight()) continue;
        if (uint8_t* d = pDst->GetPixelPtr(static_cast<int>(x), static_cast<int>(y))) *d = v;
      }
    }
}
