// RIFF form access for the WAVE modules: find and create the sub-chunks of a
// form, read and write their bytes, and leave chunks so that their size
// fields are right. Every operation reports by its result; callers choose the
// message. Chunk headers are read and written directly (no platform library).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t MakeFourCC(char a, char b, char c, char d) {
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) | (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |
         (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}

constexpr uint32_t kFourCCRiff = MakeFourCC('R', 'I', 'F', 'F');
constexpr uint32_t kFourCCWave = MakeFourCC('W', 'A', 'V', 'E');
constexpr uint32_t kFourCCFmt = MakeFourCC('f', 'm', 't', ' ');
constexpr uint32_t kFourCCData = MakeFourCC('d', 'a', 't', 'a');

// A chunk as entered: identifier, declared size, form type (RIFF chunks only),
// file offset of its first data byte, flags.
struct CRiffChunk {
  uint32_t ckid = 0;
  uint32_t cksize = 0;
  uint32_t fccType = 0;
  int64_t nDataOffset = 0;
  uint32_t dwFlags = 0;  // kChunkDirty: the size field must be checked on leaving
};

// The 16 bytes of a "fmt " chunk that the program uses (little-endian on disk).
struct CWaveFormat {
  uint16_t wFormatTag = 0;
  uint16_t nChannels = 0;
  uint32_t nSamplesPerSec = 0;
  uint32_t nAvgBytesPerSec = 0;
  uint16_t nBlockAlign = 0;
  uint16_t wBitsPerSample = 0;

  static constexpr int kBytes = 16;
  void FromBytes(const uint8_t* p);
  void ToBytes(uint8_t* p) const;
};

class CRiffFile {
 public:
  enum EOpenMode { modeRead = 1, modeWrite = 2 };
  enum : int { errNone = 0, errNotOpen = 1, errNoChunk = 2, errWrite = 3 };
  static constexpr uint32_t kChunkDirty = 1;

  CRiffFile() = default;
  // Closes the file without leaving the form: a file being written keeps the
  // size fields it has (its buffered bytes are still written).
  ~CRiffFile();
  CRiffFile(const CRiffFile&) = delete;
  CRiffFile& operator=(const CRiffFile&) = delete;

  // Read: finds the top-level RIFF chunk of the form type, shared lock (no
  // other writer). Write: creates or truncates the file, exclusive lock,
  // writes "RIFF", 0, form type. FALSE (and closed) on any failure.
  bool Open(const std::string& strPath, int nMode, uint32_t fccForm);
  // Searches forward inside the form; the data size of the chunk (the
  // position at its first data byte), or 0 when not found.
  uint32_t FindChunk(uint32_t ckid);
  // Writes a chunk header at the position and enters the chunk; a declared
  // size of 0 is corrected when the chunk is left.
  bool CreateChunk(uint32_t ckid, uint32_t cksize);
  // Leaves the current sub-chunk (see the file for reading and writing).
  int Ascend();
  // Bytes read or written at the position, -1 on error. Reads are not
  // limited to the current chunk.
  int32_t Read(void* p, int32_t n);
  int32_t Write(const void* p, int32_t n);
  bool Flush();
  // A writer's buffer, the current chunk's size and the form's size to the
  // disk (synced), so that the file is a valid form of what it holds should
  // the program die before Close.
  bool UpdateSizes();
  // Tests: a smaller cap than the 4 GB the sizes can say.
  void LimitFileSize(int64_t nBytes) { m_nMaxFileSize = nBytes; }
  // Leaves the form as Ascend does (a writer's RIFF size is fixed), closes.
  // FALSE when a writer's last bytes or sizes could not be written.
  bool Close();

  bool IsOpen() const { return m_fd >= 0; }
  bool IsWriting() const { return m_fd >= 0 && m_nMode == modeWrite; }
  int64_t GetPosition() const { return m_nPos; }
  // Size of the file when it was opened for reading.
  int64_t GetFileSize() const { return m_nFileSize; }
  const CRiffChunk& GetFormChunk() const { return m_form; }
  const CRiffChunk& GetChunk() const { return m_chunk; }

 private:
  bool WriteThrough();  // the buffer to the file
  bool PatchSize(const CRiffChunk& ck);
  int LeaveChunk(CRiffChunk& ck);
  void CloseFile();

  int m_fd = -1;
  int m_nMode = 0;
  int64_t m_nPos = 0;       // logical position
  int64_t m_nFileSize = 0;  // read mode
  int64_t m_nMaxFileSize = 0xFFFFFFFELL;  // RIFF sizes are 32-bit
  bool m_bInChunk = false;
  CRiffChunk m_form;
  CRiffChunk m_chunk;
  std::vector<uint8_t> m_buf;  // write buffer; it starts at m_nPos - m_buf.size()
};
