/*
 * Stores values by appending bytes to m_data, and loads them back from given bytes or from a file
 * through a sliding buffer. Reads pass through Need, which has Fill drop the consumed bytes and
 * fetch more, while ReadInto takes long blocks straight from the file. The input offset of the
 * next byte is m_nBase plus m_nPos, so code that discards buffered bytes must add them to m_nBase.
 * A failure sticks: later reads give zero or empty values, so a caller can parse a group of fields
 * and check once.
 */
#include "framework/Archive.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {
constexpr size_t kReadChunk = 64 * 1024;

// Whole reads; FALSE on an error or an early end (the file shrank).
bool ReadFully(int fd, uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t k = ::read(fd, p, std::min<size_t>(n, 1 << 30));
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    p += k;
    n -= static_cast<size_t>(k);
  }
  return true;
}

// Numbers are stored little-endian.
void PutLittleEndian(std::vector<uint8_t>& v, uint64_t n, int nBytes) {
  for (int i = 0; i < nBytes; ++i) v.push_back(static_cast<uint8_t>(n >> (8 * i)));
}
}  // namespace

CArchive::CArchive() : m_eMode(store) {}

CArchive::CArchive(const uint8_t* pData, size_t nSize) : m_eMode(load), m_data(pData, pData + nSize) {}

CArchive::CArchive(const std::vector<uint8_t>& data) : m_eMode(load), m_data(data) {}

CArchive::CArchive(int fd, uint64_t nSize) : m_eMode(load), m_fd(fd), m_nSourceSize(nSize) {}

void CArchive::WriteUInt8(uint8_t n) { m_data.push_back(n); }

void CArchive::WriteUInt16(uint16_t n) { PutLittleEndian(m_data, n, 2); }

void CArchive::WriteUInt32(uint32_t n) { PutLittleEndian(m_data, n, 4); }

void CArchive::WriteDouble(double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  PutLittleEndian(m_data, bits, 8);
}

void CArchive::WriteRect(const CRect& rc) {
  WriteInt32(rc.left);
  WriteInt32(rc.top);
  WriteInt32(rc.right);
  WriteInt32(rc.bottom);
}

// Lengths from 0xFFFE up take the 32-bit form, because ReadStringLength takes a 16-bit 0xFFFE for
// the wide marker. A length of 300 is stored as FF 2C 01.
void CArchive::WriteString(const std::string& str) {
  size_t n = str.size();
  if (n < 255) {
    WriteUInt8(static_cast<uint8_t>(n));
  } else if (n < 0xFFFE) {
    WriteUInt8(0xFF);
    WriteUInt16(static_cast<uint16_t>(n));
  } else {
    WriteUInt8(0xFF);
    WriteUInt16(0xFFFF);
    WriteUInt32(static_cast<uint32_t>(n));
  }
  WriteBytes(str.data(), n);
}

void CArchive::WriteBytes(const void* p, size_t n) {
  const auto* b = static_cast<const uint8_t*>(p);
  m_data.insert(m_data.end(), b, b + n);
}

// Makes n bytes available at m_nPos without taking them. Comparing n with what is left, instead of
// adding it to m_nPos, keeps a huge length from wrapping round.
bool CArchive::Need(size_t n) {
  if (!m_bFailed && m_eMode == load && m_data.size() - m_nPos >= n) return true;
  // Remaining is tested before Fill, so a length beyond the input fails before any memory is set
  // aside for it.
  if (m_bFailed || m_eMode != load || Remaining() < n || !Fill(n)) {
    m_bFailed = true;
    return false;
  }
  return true;
}

// Moves the buffered bytes and may reallocate them, so a pointer from Peek does not outlast the
// next read.
bool CArchive::Fill(size_t n) {
  if (m_fd < 0) return false;
  // Drop what was taken, then read at least a chunk (never past the end).
  m_data.erase(m_data.begin(), m_data.begin() + static_cast<std::ptrdiff_t>(m_nPos));
  m_nBase += m_nPos;
  m_nPos = 0;
  const uint64_t nUnread = m_nSourceSize - m_nBase - m_data.size();
  // Need found fewer than n bytes buffered, so the subtraction cannot wrap. With 10 buffered, 100
  // wanted and 1000 unread, the whole 1000 are read.
  const size_t nMore = static_cast<size_t>(std::min<uint64_t>(std::max(n - m_data.size(), kReadChunk), nUnread));
  const size_t nHave = m_data.size();
  m_data.resize(nHave + nMore);
  if (!ReadFully(m_fd, m_data.data() + nHave, nMore)) {
    // Cuts off the part that was not filled, so its zeros never pass for input.
    m_data.resize(nHave);
    m_bReadFailed = true;
    return false;
  }
  return m_data.size() >= n;
}

const uint8_t* CArchive::Peek(size_t n) {
  if (!Need(n)) return nullptr;
  return m_data.data() + m_nPos;
}

bool CArchive::ReadInto(void* p, size_t n) {
  const size_t nBuffered = m_data.size() - m_nPos;
  // Without a file even a length that is too large goes this way, and Need marks the failure.
  if (n <= nBuffered || m_fd < 0) {
    if (!Need(n)) return false;
    if (n) std::memcpy(p, &m_data[m_nPos], n);
    m_nPos += n;
    return true;
  }
  if (m_bFailed || Remaining() < n) {
    m_bFailed = true;
    return false;
  }
  // A long string or block goes from the file to its place without a copy
  // in the buffer.
  auto* b = static_cast<uint8_t*>(p);
  if (nBuffered) std::memcpy(b, &m_data[m_nPos], nBuffered);
  // Adds the whole buffer, not just nBuffered, because m_nBase does not yet count the m_nPos bytes
  // taken earlier.
  m_nBase += m_data.size();
  m_data.clear();
  m_nPos = 0;
  if (!ReadFully(m_fd, b + nBuffered, n - nBuffered)) {
    m_bReadFailed = m_bFailed = true;
    return false;
  }
  m_nBase += n - nBuffered;
  return true;
}

uint8_t CArchive::ReadUInt8() {
  if (!Need(1)) return 0;
  return m_data[m_nPos++];
}

uint64_t CArchive::ReadLittleEndian(size_t nBytes) {
  // Asks for the whole number at once, so one cut short by the end gives 0, not a partial value.
  if (!Need(nBytes)) return 0;
  uint64_t n = 0;
  for (size_t i = 0; i < nBytes; ++i) n |= static_cast<uint64_t>(m_data[m_nPos + i]) << (8 * i);
  m_nPos += nBytes;
  return n;
}

uint16_t CArchive::ReadUInt16() { return static_cast<uint16_t>(ReadLittleEndian(2)); }

uint32_t CArchive::ReadUInt32() { return static_cast<uint32_t>(ReadLittleEndian(4)); }

double CArchive::ReadDouble() {
  // Nothing left reads as 0.0, all bits clear.
  const uint64_t bits = ReadLittleEndian(8);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

CRect CArchive::ReadRect() {
  CRect rc;
  rc.left = ReadInt32();
  rc.top = ReadInt32();
  rc.right = ReadInt32();
  rc.bottom = ReadInt32();
  return rc;
}

// Decodes one length prefix; bWide is set by the UTF-16 marker (FF FE FF),
// after which a second prefix gives the number of 2-byte characters.
size_t CArchive::ReadStringLength(bool& bWide) {
  bWide = false;
  for (;;) {
    uint8_t b = ReadUInt8();
    if (m_bFailed) return 0;
    if (b < 0xFF) return b;
    uint16_t w = ReadUInt16();
    if (m_bFailed) return 0;
    // The marker's last two bytes, FE FF, read little-endian as 0xFFFE.
    if (w == 0xFFFE) {
      if (bWide) {  // a marker after a marker is not a length
        m_bFailed = true;
        return 0;
      }
      bWide = true;
      continue;
    }
    if (w < 0xFFFF) return w;
    return ReadUInt32();
  }
}

std::string CArchive::ReadString() {
  bool bWide = false;
  size_t n = ReadStringLength(bWide);
  if (m_bFailed) return std::string();
  // No length is believed beyond what the input holds.
  if (n > (bWide ? Remaining() / 2 : Remaining())) {
    m_bFailed = true;
    return std::string();
  }
  std::string s;
  if (!bWide) {
    s.resize(n);
    if (!ReadInto(s.data(), n)) return std::string();
    return s;
  }
  const size_t nBytes = n * 2;
  if (!Need(nBytes)) return std::string();
  // Characters outside one byte become '?'.
  s.resize(n);
  for (size_t i = 0; i < n; ++i) {
    uint16_t c = static_cast<uint16_t>(m_data[m_nPos + 2 * i] | (m_data[m_nPos + 2 * i + 1] << 8));
    s[i] = c < 0x100 ? static_cast<char>(c) : '?';
  }
  m_nPos += nBytes;
  return s;
}

bool CArchive::ReadBytes(void* p, size_t n) { return ReadInto(p, n); }
