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

  bool IsStoring() const { return m_eMode == store; }
  bool IsLoading() const { return m_eMode == load; }
  bool Failed() const { return m_bFailed; }
  void Fail() { m_bFailed = true; }

  // Bytes written so far (storing) or the whole input (loading).
  const std::vector<uint8_t>& Buffer() const { return m_data; }
  size_t Position() const { return m_nPos; }
  size_t Remaining() const { return m_data.size() - m_nPos; }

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
  size_t ReadStringLength(bool& bWide);

  EMode m_eMode;
  std::vector<uint8_t> m_data;
  size_t m_nPos = 0;
  bool m_bFailed = false;
};
