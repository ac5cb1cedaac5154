// The byte stream documents are stored in: little-endian integers, IEEE
// binary64 doubles, rectangles and length-prefixed strings. Reading never
// trusts the data: a read past the end, or a length longer than what remains,
// marks the archive failed and yields zero values; callers check Failed().
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/Types.h"

class CArchive {
 public:
  enum EMode { store, load };

  // An archive for storing into an internal buffer.
  CArchive();
  // An archive for loading from the given bytes (copied).
  CArchive(const uint8_t* pData, size_t nSize);
  explicit CArchive(const std::vector<uint8_t>& data);
  // An archive for loading from an open file of nSize bytes, read as it is
  // parsed: a file that is no document fails within its first bytes, and a
  // document costs little more memory than what it holds. Not owned.
  CArchive(int fd, uint64_t nSize);

  bool IsStoring() const { return m_eMode == store; }
  bool IsLoading() const { return m_eMode == load; }
  bool Failed() const { return m_bFailed; }
  void Fail() { m_bFailed = true; }

  // The file could not be read (as opposed to holding something else).
  bool ReadFailed() const { return m_bReadFailed; }

  // Bytes written so far (storing) or the whole input (loading from bytes).
  const std::vector<uint8_t>& Buffer() const { return m_data; }
  uint64_t Position() const { return m_nBase + m_nPos; }
  size_t Remaining() const {
    return m_fd >= 0 ? static_cast<size_t>(m_nSourceSize - m_nBase - m_nPos) : m_data.size() - m_nPos;
  }
  // The next n bytes without taking them (null, and failed, when the input
  // holds fewer).
  const uint8_t* Peek(size_t n);

  void WriteUInt8(uint8_t n);
  void WriteUInt16(uint16_t n);
  void WriteUInt32(uint32_t n);
  void WriteInt32(int32_t n) { WriteUInt32(static_cast<uint32_t>(n)); }
  void WriteDouble(double d);
  void WriteRect(const CRect& rc);
  void WriteString(const std::string& str);
  void WriteBytes(const void* p, size_t n);

  uint8_t ReadUInt8();
  uint16_t ReadUInt16();
  uint32_t ReadUInt32();
  int32_t ReadInt32() { return static_cast<int32_t>(ReadUInt32()); }
  double ReadDouble();
  CRect ReadRect();
  std::string ReadString();
  bool ReadBytes(void* p, size_t n);

  // Stream forms for settings blocks.
  CArchive& operator<<(int32_t n) { WriteInt32(n); return *this; }
  CArchive& operator<<(uint32_t n) { WriteUInt32(n); return *this; }
  CArchive& operator<<(double d) { WriteDouble(d); return *this; }
  CArchive& operator<<(const CRect& rc) { WriteRect(rc); return *this; }
  CArchive& operator<<(const std::string& s) { WriteString(s); return *this; }
  CArchive& operator>>(int32_t& n) { n = ReadInt32(); return *this; }
  CArchive& operator>>(uint32_t& n) { n = ReadUInt32(); return *this; }
  CArchive& operator>>(double& d) { d = ReadDouble(); return *this; }
  CArchive& operator>>(CRect& rc) { rc = ReadRect(); return *this; }
  CArchive& operator>>(std::string& s) { s = ReadString(); return *this; }

 private:
  bool Need(size_t n);
  // The next nBytes as a little-endian number; 0 when they are not there.
  uint64_t ReadLittleEndian(size_t nBytes);
  bool Fill(size_t n);
  // n bytes into p: what is buffered, the rest straight from the file.
  bool ReadInto(void* p, size_t n);
  size_t ReadStringLength(bool& bWide);

  EMode m_eMode;
  std::vector<uint8_t> m_data;
  size_t m_nPos = 0;  // in m_data
  bool m_bFailed = false;
  // Loading from a file: m_data holds its bytes from offset m_nBase on.
  int m_fd = -1;
  uint64_t m_nSourceSize = 0;
  uint64_t m_nBase = 0;
  bool m_bReadFailed = false;
};
