/*
 * Keeps a mono PCM sound as a list of blocks and passes itself to an output or input adapter to be
 * played or recorded. A count of outstanding buffers ties the two together: BufferDone lowers it,
 * and the last buffer brings the notification and, for a self-deleting wave, a Release.
 */
#include "sound/Wave.h"

#include "sound/WaveInWnd.h"
#include "sound/WaveOutWnd.h"

// The bytes start uninitialised, so fill them before reading. A negative size gives an empty
// block.
CWaveBlock::CWaveBlock(int32_t nSize)
    : m_pData(std::make_unique_for_overwrite<uint8_t[]>(nSize > 0 ? static_cast<size_t>(nSize) : 0)),
      m_nSize(nSize > 0 ? nSize : 0) {}

CWaveBlock::CWaveBlock(std::unique_ptr<uint8_t[]> pData, int32_t nSize, int32_t nSampleCount)
    : m_pData(std::move(pData)), m_nSize(nSize), m_nSampleCount(nSampleCount) {}

// Scales both widths to the 16-bit range: an 8-bit 200 becomes (200 - 128) * 256 = 18432. Indexes
// outside the block read as silence, and the 64-bit index keeps 2 * i from overflowing.
int32_t CWaveBlock::GetSample(int32_t nIndex, int nBitsPerSample) const {
  if (nIndex < 0 || !m_pData) return 0;
  const int64_t i = nIndex;
  if (nBitsPerSample == 8) {
    if (i >= m_nSize) return 0;
    return (static_cast<int32_t>(m_pData[i]) - 128) * 256;
  }
  if (nBitsPerSample == 16) {
    if (2 * i + 1 >= m_nSize) return 0;
    return static_cast<int16_t>(m_pData[2 * i] | (m_pData[2 * i + 1] << 8));
  }
  return 0;
}

std::unique_ptr<CWaveBlock> CWaveBlockList::RemoveHead() {
  if (m_blocks.empty()) return nullptr;
  std::unique_ptr<CWaveBlock> p = std::move(m_blocks.front());
  m_blocks.pop_front();
  return p;
}

std::unique_ptr<CWaveBlock> CWaveBlockList::RemoveTail() {
  if (m_blocks.empty()) return nullptr;
  std::unique_ptr<CWaveBlock> p = std::move(m_blocks.back());
  m_blocks.pop_back();
  return p;
}

CWave::CWave(bool bAutoDelete) : m_bAutoDelete(bAutoDelete) {}

CWave::~CWave() {
  // Set before the Resets, so that a BufferDone arriving during them neither notifies nor
  // releases.
  m_bDestroying = true;
  if (m_nBuffersOutstanding > 0) {
    // The buffers point into our blocks: get them all back before the blocks go.
    if (m_pOutDevice) m_pOutDevice->Reset();
    if (m_pInDevice) m_pInDevice->Reset();
  }
  // The input adapter must not append to a wave that is gone.
  if (m_pInDevice) m_pInDevice->Forget(this);
  m_pNotify = nullptr;
  m_blocks.RemoveAll();
}

// A refused format leaves the wave untouched; an accepted one discards its blocks. 44100 Hz at 16
// bits gives 2 bytes a frame and 88200 a second.
bool CWave::SetFormat(uint32_t nSamplesPerSec, int nBitsPerSample, int32_t nSampleCount) {
  if (nSamplesPerSec != 11025 && nSamplesPerSec != 22050 && nSamplesPerSec != 44100) return false;
  if (nBitsPerSample != 8 && nBitsPerSample != 16) return false;
  m_blocks.RemoveAll();
  const int nBytes = nBitsPerSample / 8;
  if (nSampleCount > 0) m_blocks.AddTail(std::make_unique<CWaveBlock>(nSampleCount * nBytes));
  m_format.wFormatTag = 1;
  m_format.nChannels = 1;
  m_format.nSamplesPerSec = nSamplesPerSec;
  m_format.wBitsPerSample = static_cast<uint16_t>(nBitsPerSample);
  m_format.nBlockAlign = static_cast<uint16_t>(nBytes);
  m_format.nAvgBytesPerSec = nSamplesPerSec * nBytes;
  return true;
}

bool CWave::SetFormat(const CPcmFormat& format) { return SetFormat(format.nSamplesPerSec, format.wBitsPerSample, 0); }

bool CWave::Play(CWaveOutWnd* pOut, CWaveNotify* pNotify) {
  CWaveOutWnd* pAdapter = pOut ? pOut : &CWaveOutWnd::Get();
  // Holds the wave while the adapter works. The Release below may delete it, so the result waits
  // in a local.
  if (m_bAutoDelete) AddRef();
  m_pOutDevice = pAdapter;
  m_pNotify = pNotify;
  const bool bResult = pAdapter->Play(this);
  if (m_bAutoDelete) Release();
  return bResult;
}

bool CWave::Record(CWaveInWnd* pIn, int32_t nBufferSize, CWaveNotify* pNotify) {
  if (!pIn) return false;
  m_pInDevice = pIn;
  m_pNotify = pNotify;
  return pIn->StartRecording(this, nBufferSize);
}

int32_t CWave::Release() {
  const int32_t n = --m_nRefCount;
  if (n == 0 && m_bAutoDelete && !m_bDestroying) delete this;
  return n;
}

void CWave::BufferDone() {
  if (m_nBuffersOutstanding <= 0) return;
  if (--m_nBuffersOutstanding > 0) return;
  if (m_bDestroying) return;
  // Notify before Release, which may delete the wave; the handler itself must leave the wave
  // alive, as m_bAutoDelete is read afterwards.
  if (m_pNotify) m_pNotify->OnPlayDone(this);
  if (m_bAutoDelete) Release();
}

void CWave::BlockReceived(CWaveBlock* pBlock) {
  if (m_pNotify) m_pNotify->OnBlockReceived(this, pBlock);
}
