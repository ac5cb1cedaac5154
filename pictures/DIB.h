// An image in the layout of a device-independent bitmap: a 40-byte header,
// room for 256 colour entries, and bottom-up pixel rows padded to 4 bytes.
// Reads and writes BMP files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "framework/AppPalette.h"
#include "framework/CoreWindow.h"
#include "framework/Types.h"

#pragma pack(push, 1)
struct BITMAPINFOHEADER {
  uint32_t biSize = 40;
  int32_t biWidth = 0;
  int32_t biHeight = 0;
  uint16_t biPlanes = 1;
  uint16_t biBitCount = 8;
  uint32_t biCompression = 0;
  uint32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;
  uint32_t biClrImportant = 0;
};
// The header block every image carries: header plus 256 colour entries.
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[256];
};
#pragma pack(pop)
static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(sizeof(BITMAPINFO) == 1064);

// The value of CopyRegion's transparent argument that copies every pixel.
constexpr uint32_t kCopyAllPixels = 0xFFFFFFFFu;

class CArchive;

class CDIB {
 public:
  // Largest width and height accepted from a file.
  static constexpr int kMaxFileDimension = 32767;
  // Largest pixel buffer Create makes.
  static constexpr size_t kMaxCreateBytes = size_t{1} << 29;
  // Length of the header a saved file carries before its pixels.
  static constexpr uint32_t kSavedPixelOffset = 14 + 40 + 1024;
  static constexpr const char* kFileFilter = "Image files (*.DIB, *.BMP)|*.DIB;*.BMP|All files (*.*)|*.*||";

  CDIB();  // 16 x 16, 8 bits, grey ramp, all pixels 0
  virtual ~CDIB();
  CDIB(const CDIB&) = delete;
  CDIB& operator=(const CDIB&) = delete;

  // The image as a BMP file embedded in the archive at its position. A
  // failed load leaves the image unchanged and fails the archive.
  virtual void Serialize(CArchive& ar);
  // There are no image resources; always FALSE.
  virtual bool LoadFromResource(int nID);
  // Reads a BMP image at the stream's position. On failure the image is unchanged.
  virtual bool Load(std::istream& is);
  // Empty path: asks for a file first. No message of its own.
  virtual bool Load(const std::string& strPath);
  // Writes a BMP image at the stream's position (1078 bytes before the pixels).
  virtual bool Save(std::ostream& os);
  // Empty path: asks for a file first. Shows "Failed to open file" or
  // "Failed to save file" on failure.
  virtual bool Save(const std::string& strPath);
  // Save to a named file, also giving the errno of a failed write (0 when
  // the picture itself could not be written out).
  bool Save(const std::string& strPath, int& nError);
  // Draws the whole image unscaled at (x, y); 8-bit images only.
  virtual bool Draw(CPaintTarget& dc, int x, int y);
  virtual int GetWidth() const;
  virtual int GetRowBytes() const;
  virtual int GetHeight() const;
  virtual bool RemapToPalette(const CAppPalette* pPalette);
  virtual void GetRect(CRect& rc) const;
  // Copies a w x h rectangle of 8-bit pixels at (sx, sy) to (dx, dy) of pDst,
  // leaving out pixels equal to the low byte of nTransparent unless it is
  // kCopyAllPixels. Clipped to both images.
  virtual void CopyRegion(CDIB* pDst, int dx, int dy, int w, int h, int sx, int sy, uint32_t nTransparent) const;
  // Nearest-neighbour stretch of sw x sh at (sx, sy) into dw x dh at (dx, dy).
  virtual void StretchRegion(CDIB* pDst, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh,
                             uint32_t nTransparent) const;
  // Each source pixel into a 2 x 2 block: w x h at (sx, sy) to (dx, dy).
  virtual void DoubleRegion(CDIB* pDst, int dx, int dy, int w, int h, int sx, int sy, uint32_t nTransparent) const;

  // A BMP image held in memory.
  bool LoadFromMemory(const void* pData, size_t nBytes);

  // A new 8-bit image with a grey ramp, or the palette's entries, as colour table.
  bool Create(int nWidth, int nHeight, const CAppPalette* pPalette);

  // Takes a header (its first 40 + 4 * GetNumColors bytes are copied) and a
  // pixel buffer of nBitsSize bytes; bOwns: freed with delete[].
  bool Attach(const BITMAPINFO* pInfo, uint8_t* pBits, size_t nBitsSize, bool bOwns);

  // Address of pixel (x, y), y from the top; null outside the image or for
  // depths other than 1, 4, 8, 16 and 24.
  uint8_t* GetPixelPtr(int x, int y);
  const uint8_t* GetPixelPtr(int x, int y) const;

  // Colour entries the header declares (a 12-byte core header is read as such).
  static int GetNumColors(const void* pHeader);
  int GetNumColors() const;
  // Row size of a depth and width: ((bits * width + 31) / 32) * 4.
  static int64_t RowBytesOf(int nBitCount, int nWidth);

  // The writable accessors count as a change of the colour table, since the
  // caller may write it (drawing contexts cache colour lookups by it).
  BITMAPINFO* GetInfo() {
    ++m_nColorTableVersion;
    return m_pInfo;
  }
  const BITMAPINFO* GetInfo() const { return m_pInfo; }
  RGBQUAD* GetColorTable() {
    ++m_nColorTableVersion;
    return m_pInfo ? m_pInfo->bmiColors : nullptr;
  }
  const RGBQUAD* GetColorTable() const { return m_pInfo ? m_pInfo->bmiColors : nullptr; }
  // Changes whenever the header or colour table may have changed.
  uint64_t GetColorTableVersion() const { return m_nColorTableVersion; }
  const uint64_t& ColorTableVersionRef() const { return m_nColorTableVersion; }
  int GetBitCount() const { return m_pInfo ? m_pInfo->bmiHeader.biBitCount : 0; }
  uint8_t* GetBits() { return m_pBits; }
  const uint8_t* GetBits() const { return m_pBits; }
  size_t GetBitsSize() const { return m_nBitsSize; }
  bool IsValid() const { return m_pInfo != nullptr; }

  // The pixels for a host to show (8-bit images; empty otherwise).
  CBitmapView GetBitmapView() const;

 protected:
  void Free();

  BITMAPINFO* m_pInfo = nullptr;
  uint8_t* m_pBits = nullptr;
  bool m_bOwnsBits = false;
  size_t m_nBitsSize = 0;
  uint64_t m_nColorTableVersion = 0;
};
