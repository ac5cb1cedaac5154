// Raw sound between the program and the sound devices: blocks of PCM bytes,
// a wave made of blocks in one format, and the notices a wave gives its
// owner when a recorded block arrives or its last played buffer comes back.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "framework/SoundDevice.h"

class CWave;
class CWaveInWnd;
class CWaveOutWnd;

class CWaveBlock {
 public:
  // An empty block of nSize bytes (contents undefined), no samples recorded.
  explicit CWaveBlock(int32_t nSize);
  // Takes over a recorded buffer of nSize bytes holding nSampleCount samples.
  CWaveBlock(std::unique_ptr<uint8_t[]> pData, int32_t nSize, int32_t nSampleCount);
  CWaveBlock(const CWaveBlock&) = delete;
  CWaveBlock& operator=(const CWaveBlock&) = delete;

  // Sample nIndex on the 16-bit scale: 8 bits (byte - 128) * 256, 16 bits the
  // little-endian value; other sizes, and indices past the buffer, give 0.
  int32_t GetSample(int32_t nIndex, int nBitsPerSample) const;

  uint8_t* Data() { return m_pData.get(); }
  const uint8_t* Data() const { return m_pData.get(); }

  std::unique_ptr<uint8_t[]> m_pData;
  int32_t m_nSize = 0;
  int32_t m_nSampleCount = 0;
  // Recorded blocks: when the device took the last sample (host clock ticks), 0 if unknown.
  int64_t m_nDoneTime = 0;
};

// The blocks of a wave in order; it owns them.
class CWaveBlockList {
 public:
  int32_t GetCount() const { return static_cast<int32_t>(m_blocks.size()); }
  bool IsEmpty() const { return m_blocks.empty(); }
  void AddTail(std::unique_ptr<CWaveBlock> p) { m_blocks.push_back(std::move(p)); }
  // Null when empty.
  std::unique_ptr<CWaveBlock> RemoveHead();
  std::unique_ptr<CWaveBlock> RemoveTail();
  CWaveBlock* GetTail() const { return m_blocks.empty() ? nullptr : m_blocks.back().get(); }
  void RemoveAll() { m_blocks.clear(); }
  auto begin() const { return m_blocks.begin(); }
  auto end() const { return m_blocks.end(); }

 private:
  std::deque<std::unique_ptr<CWaveBlock>> m_blocks;
};

class CWaveNotify {
 public:
  virtual ~CWaveNotify() = default;
  // A recorded block has been appended to the wave.
  virtual void OnBlockReceived(CWave* pWave, CWaveBlock* pBlock) = 0;
  // The wave's last outstanding buffer came back from the output device.
  virtual void OnPlayDone(CWave* pWave) = 0;
};

class CWave {
 public:
  // An auto-delete wave must be made with new: it deletes itself when its
  // reference count falls to 0.
  explicit CWave(bool bAutoDelete = false);
  // Outstanding buffers are called back first (the devices are reset).
  ~CWave();
  CWave(const CWave&) = delete;
  CWave& operator=(const CWave&) = delete;

  // 11025, 22050 or 44100 samples per second at 8 or 16 bits, else FALSE and
  // nothing changes. Destroys the blocks; nSampleCount > 0 adds one empty
  // block of that many samples.
  bool SetFormat(uint32_t nSamplesPerSec, int nBitsPerSample, int32_t nSampleCount);
  bool SetFormat(const CPcmFormat& format);

  // Plays the blocks on pOut (null: the program's output adapter).
  bool Play(CWaveOutWnd* pOut, CWaveNotify* pNotify);
  bool Record(CWaveInWnd* pIn, int32_t nBufferSize, CWaveNotify* pNotify);
  void Clear() { m_blocks.RemoveAll(); }

  int32_t AddRef() { return ++m_nRefCount; }
  int32_t Release();

  // From the output adapter, once per returned buffer.
  void BufferDone();
  // From the input adapter, after it appended pBlock.
  void BlockReceived(CWaveBlock* pBlock);

  bool m_bAutoDelete;
  CPcmFormat m_format;
  CWaveBlockList m_blocks;
  CWaveOutWnd* m_pOutDevice = nullptr;
  CWaveInWnd* m_pInDevice = nullptr;
  int32_t m_nRefCount = 0;
  int32_t m_nBuffersOutstanding = 0;
  CWaveNotify* m_pNotify = nullptr;

 private:
  bool m_bDestroying = false;
};
