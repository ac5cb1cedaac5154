/*
 * Reads and writes RIFF files at explicit offsets, with m_nPos as the logical position. Open takes
 * a lock and finds or writes the form header; a reader then uses FindChunk, Read and Ascend, a
 * writer CreateChunk, Write and Ascend, and both end with Close. Written bytes gather in m_buf and
 * sizes are patched in later from m_nPos, so the buffer must be written through before a size is
 * worked out.
 */
#include "sound/RiffFile.h"

#include "framework/RegularFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {
uint16_t Load16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened before its shift: a top byte of 128 or more shifted by 24 as a plain int
// would reach the sign bit. Assembling by bytes also keeps the result independent of the host's
// byte order.
uint32_t Load32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
void Store16(uint8_t* p, uint16_t n) {
  p[0] = static_cast<uint8_t>(n);
  p[1] = static_cast<uint8_t>(n >> 8);
}
void Store32(uint8_t* p, uint32_t n) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(n >> (8 * i));
}

// Whole reads and writes at an offset; the count done, -1 when nothing could be done.
int64_t PRead(int fd, void* p, int64_t n, int64_t nOffset) {
  int64_t nDone = 0;
  while (nDone < n) {
    ssize_t r = ::pread(fd, static_cast<uint8_t*>(p) + nDone, static_cast<size_t>(n - nDone), nOffset + nDone);
    if (r < 0 && errno == EINTR) continue;
    // An error after some bytes were read is reported as a short count, so callers compare the
    // result with what they asked for.
    if (r < 0) return nDone > 0 ? nDone : -1;
    if (r == 0) break;
    nDone += r;
  }
  return nDone;
}

// Gives 0, not -1, when nothing could be written, so Write and WriteThrough can add the result to
// a position unchecked.
int64_t PWrite(int fd, const void* p, int64_t n, int64_t nOffset) {
  int64_t nDone = 0;
  while (nDone < n) {
    ssize_t r = ::pwrite(fd, static_cast<const uint8_t*>(p) + nDone, static_cast<size_t>(n - nDone), nOffset + nDone);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    nDone += r;
  }
  return nDone;
}

constexpr size_t kWriteBuffer = 64 * 1024;
}  // namespace

void CWaveFormat::FromBytes(const uint8_t* p) {
  wFormatTag = Load16(p);
  nChannels = Load16(p + 2);
  nSamplesPerSec = Load32(p + 4);
  nAvgBytesPerSec = Load32(p + 8);
  nBlockAlign = Load16(p + 12);
  wBitsPerSample = Load16(p + 14);
}

void CWaveFormat::ToBytes(uint8_t* p) const {
  Store16(p, wFormatTag);
  Store16(p + 2, nChannels);
  Store32(p + 4, nSamplesPerSec);
  Store32(p + 8, nAvgBytesPerSec);
  Store16(p + 12, nBlockAlign);
  Store16(p + 14, wBitsPerSample);
}

CRiffFile::~CRiffFile() {
  if (IsWriting()) WriteThrough();
  CloseFile();
}

// Discards m_buf unwritten, so a caller that wants those bytes kept runs WriteThrough first. The
// file size cap survives for the next Open.
void CRiffFile::CloseFile() {
  if (m_fd >= 0) ::close(m_fd);  // also drops the lock
  m_fd = -1;
  m_nMode = 0;
  m_nPos = 0;
  m_nFileSize = 0;
  m_bInChunk = false;
  m_form = CRiffChunk();
  m_chunk = CRiffChunk();
  m_buf.clear();
}

bool CRiffFile::Open(const std::string& strPath, int nMode, uint32_t fccForm) {
  if (IsOpen()) {
    // The earlier file ends as in the destructor: its buffered bytes are written, but its size
    // fields stay as they are.
    if (IsWriting()) WriteThrough();
    CloseFile();
  }
  if (nMode == modeRead) {
    // Never waits on a pipe; only regular files are read.
    int fd = OpenRegularFile(strPath, O_RDONLY);
    if (fd < 0) return false;
    struct stat st;
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0 || ::fstat(fd, &st) != 0) {
      ::close(fd);
      return false;
    }
    m_fd = fd;
    m_nMode = modeRead;
    m_nFileSize = st.st_size;
    // Top-level chunks from the start of the file.
    int64_t nPos = 0;
    uint8_t h[12];
    while (nPos + 12 <= m_nFileSize) {
      if (PRead(m_fd, h, 12, nPos) != 12) break;
      uint32_t id = Load32(h), sz = Load32(h + 4), form = Load32(h + 8);
      if (id == kFourCCRiff && form == fccForm) {
        // The form's data offset points at the form type, which the RIFF size counts; the position
        // goes 4 bytes further, to the first sub-chunk header.
        m_form = CRiffChunk{id, sz, form, nPos + 8, 0};
        m_nPos = nPos + 12;
        return true;
      }
      // Chunks start on even offsets, so an odd size is followed by a pad byte it does not count:
      // size 5 moves on by 8 + 5 + 1 = 14.
      nPos += 8 + static_cast<int64_t>(sz) + (sz & 1);
    }
    CloseFile();
    return false;
  }
  if (nMode == modeWrite) {
    // A pipe or a device named as the output would block or take no sizes.
    int fd = OpenRegularFile(strPath, O_WRONLY | O_CREAT, 0666);
    if (fd < 0) return false;
    // Lock before truncating: a file another run is reading or writing stays intact.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ftruncate(fd, 0) != 0) {
      ::close(fd);
      return false;
    }
    // Descriptor and mode must be set before the header goes out, because Write refuses unless
    // IsWriting holds.
    m_fd = fd;
    m_nMode = modeWrite;
    m_buf.reserve(kWriteBuffer);
    uint8_t h[12];
    Store32(h, kFourCCRiff);
    Store32(h + 4, 0);
    Store32(h + 8, fccForm);
    if (Write(h, 12) != 12 || !Flush()) {
      CloseFile();
      return false;
    }
    m_form = CRiffChunk{kFourCCRiff, 0, fccForm, 8, kChunkDirty};
    return true;
  }
  return false;
}

// The search starts at m_nPos, which after a hit is inside that chunk's data; call Ascend before
// looking for the next one. A failed search leaves the position and the current chunk unchanged.
uint32_t CRiffFile::FindChunk(uint32_t ckid) {
  if (!IsOpen() || m_nMode != modeRead) return 0;
  // The form's extent as declared, but never past the end of the file.
  const int64_t nEnd = std::min(m_form.nDataOffset + static_cast<int64_t>(m_form.cksize), m_nFileSize);
  int64_t nPos = m_nPos;
  uint8_t h[8];
  while (nPos + 8 <= nEnd) {
    if (PRead(m_fd, h, 8, nPos) != 8) break;
    uint32_t id = Load32(h), sz = Load32(h + 4);
    if (id == ckid) {
      m_chunk = CRiffChunk{id, sz, 0, nPos + 8, 0};
      m_bInChunk = true;
      m_nPos = nPos + 8;
      return sz;
    }
    nPos += 8 + static_cast<int64_t>(sz) + (sz & 1);
  }
  return 0;
}

bool CRiffFile::CreateChunk(uint32_t ckid, uint32_t cksize) {
  if (!IsWriting()) return false;
  uint8_t h[8];
  Store32(h, ckid);
  Store32(h + 4, cksize);
  // Through to the file, so that a full disk shows when the run starts.
  if (Write(h, 8) != 8 || !WriteThrough()) return false;
  // Write has moved m_nPos past the 8 header bytes, so it is now the offset of the first data
  // byte.
  m_chunk = CRiffChunk{ckid, cksize, 0, m_nPos, kChunkDirty};
  m_bInChunk = true;
  return true;
}

int CRiffFile::LeaveChunk(CRiffChunk& ck) {
  if (m_nMode == modeRead) {
    // Goes by the declared size, however much or little of the chunk was read.
    m_nPos = ck.nDataOffset + static_cast<int64_t>(ck.cksize) + (ck.cksize & 1);
    return errNone;
  }
  // The size says what reached the file, even when the last bytes or the
  // pad byte did not: the file stays a valid form of what it holds.
  bool bOk = WriteThrough();
  // Taken before the pad byte is added, so the size leaves it out: 5 data bytes give size 5 while
  // the position advances by 6.
  const int64_t nWritten = m_nPos - ck.nDataOffset;
  if (nWritten & 1) {
    const uint8_t nPad = 0;
    if (Write(&nPad, 1) != 1 || !WriteThrough()) bOk = false;
  }
  if (nWritten != static_cast<int64_t>(ck.cksize)) {
    ck.cksize = static_cast<uint32_t>(nWritten);
    if (!PatchSize(ck)) bOk = false;
  }
  return bOk ? errNone : errWrite;
}

bool CRiffFile::PatchSize(const CRiffChunk& ck) {
  uint8_t b[4];
  Store32(b, ck.cksize);
  // The size field lies just before the data offset for sub-chunks and for the form alike, as the
  // form's offset is that of its type.
  return PWrite(m_fd, b, 4, ck.nDataOffset - 4) == 4;
}

int CRiffFile::Ascend() {
  if (!IsOpen()) return errNotOpen;
  if (!m_bInChunk) return errNoChunk;
  m_bInChunk = false;
  return LeaveChunk(m_chunk);
}

int32_t CRiffFile::Read(void* p, int32_t n) {
  if (!IsOpen() || m_nMode != modeRead || n < 0) return -1;
  int64_t r = PRead(m_fd, p, n, m_nPos);
  if (r < 0) return -1;
  m_nPos += r;
  return static_cast<int32_t>(r);
}

int32_t CRiffFile::Write(const void* p, int32_t n) {
  if (!IsWriting() || n < 0) return -1;
  // A block that would pass the cap is refused whole, with nothing buffered.
  if (m_nPos + n > m_nMaxFileSize) return -1;
  const uint8_t* pb = static_cast<const uint8_t*>(p);
  // Buffered bytes go out first to keep the order, and m_nPos is then the true end of the written
  // data. Blocks of 64 KB or more skip the buffer, and their count may fall short of n.
  if (m_buf.size() + static_cast<size_t>(n) > kWriteBuffer) {
    if (!WriteThrough()) return -1;
    if (static_cast<size_t>(n) >= kWriteBuffer) {
      int64_t w = PWrite(m_fd, pb, n, m_nPos);
      m_nPos += w;
      return w > 0 ? static_cast<int32_t>(w) : -1;
    }
  }
  m_buf.insert(m_buf.end(), pb, pb + n);
  m_nPos += n;
  return n;
}

bool CRiffFile::WriteThrough() {
  if (m_buf.empty()) return true;
  // With the position at 1000 and 300 bytes buffered, writing starts at 700; if only 200 arrive,
  // the position falls back to 900.
  const int64_t nStart = m_nPos - static_cast<int64_t>(m_buf.size());
  const int64_t w = PWrite(m_fd, m_buf.data(), static_cast<int64_t>(m_buf.size()), nStart);
  const bool bOk = w == static_cast<int64_t>(m_buf.size());
  // What did not reach the file is gone; the position says what is there.
  m_nPos = nStart + w;
  m_buf.clear();
  return bOk;
}

bool CRiffFile::Flush() {
  if (!IsOpen()) return false;
  return m_nMode == modeRead || WriteThrough();
}

bool CRiffFile::UpdateSizes() {
  if (!IsWriting()) return false;
  if (!WriteThrough()) return false;
  CRiffChunk ck = m_chunk;
  if (m_bInChunk) {
    // The chunk stays open and gets no pad byte, so writing can go on. With data from offset 44
    // and the position at 1044, the chunk's size becomes 1000 and the form's, counted from 8,
    // 1036.
    ck.cksize = static_cast<uint32_t>(m_nPos - m_chunk.nDataOffset);
    if (!PatchSize(ck)) return false;
    m_chunk.cksize = ck.cksize;
  }
  ck = m_form;
  ck.cksize = static_cast<uint32_t>(m_nPos - m_form.nDataOffset);
  if (!PatchSize(ck)) return false;
  m_form.cksize = ck.cksize;
  return ::fdatasync(m_fd) == 0 || errno == EINVAL;  // EINVAL: a device that cannot sync
}

bool CRiffFile::Close() {
  if (!IsOpen()) return true;
  // Only the form is left here; a writer calls Ascend first so that its open sub-chunk gets its
  // size and pad byte.
  const bool bOk = m_nMode != modeWrite || LeaveChunk(m_form) == errNone;
  CloseFile();
  return bOk;
}
