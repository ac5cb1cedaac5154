/*
 * Records from an input device into a wave through a cycle of buffers. StartRecording opens the
 * device if needed and queues the buffers; OnBufferDone takes each filled one out, queues an empty
 * successor and gives the bytes to the wave as a block. Reset and Close raise m_bResetting so that
 * returning buffers end the cycle, and a closed device waits in m_retired while a notice is being
 * handled.
 */
#include "sound/WaveInWnd.h"

#include <algorithm>

#include "framework/Host.h"
#include "sound/Wave.h"

CWaveInWnd::~CWaveInWnd() {
  Close();
  m_nInNotice = 0;
  FreeRetired();
}

void CWaveInWnd::FreeRetired() {
  if (m_nInNotice == 0) m_retired.clear();
}

bool CWaveInWnd::Open(int nDevice, const CPcmFormat& format) {
  FreeRetired();
  if (m_pDevice && (!m_pDevice->IsOpen() || m_pDevice->IsLost())) Close();
  if (m_pDevice) return m_pDevice->IsFormatSupported(format);
  m_bLost = false;
  CSoundSystem* pSystem = QuibSoundSystem();
  if (!pSystem) return false;
  m_pDevice = pSystem->OpenInput(nDevice, format, this);
  return m_pDevice != nullptr;
}

bool CWaveInWnd::StartRecording(CWave* pWave, int32_t nBufferSize) {
  if (!pWave || nBufferSize <= 0) return false;
  if (!Open(-1, pWave->m_format)) return false;
  // A second start records afresh, still with two buffers queued.
  if (!m_buffers.empty()) Reset();
  if (m_pWave && m_pWave != pWave && m_pWave->m_pInDevice == this) m_pWave->m_pInDevice = nullptr;
  m_pWave = pWave;
  m_nBufferSize = nBufferSize;
  for (int i = 0; i < kBuffersQueued; ++i)
    if (!QueueBuffer()) return false;
  return m_pDevice->Start();
}

bool CWaveInWnd::QueueBuffer() {
  auto p = std::make_unique<CInBuffer>();
  p->pData = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(m_nBufferSize));
  p->header.pData = p->pData.get();
  p->header.nSize = m_nBufferSize;
  p->header.pUser = m_pWave;
  if (!m_pDevice->Prepare(&p->header)) return false;
  // The buffer enters the list before the device gets it, so that OnBufferDone can find it; being
  // on the heap, its header keeps its address when the vector grows.
  m_buffers.push_back(std::move(p));
  if (!m_pDevice->AddBuffer(&m_buffers.back()->header)) {
    m_pDevice->Unprepare(&m_buffers.back()->header);
    m_buffers.pop_back();
    return false;
  }
  return true;
}

void CWaveInWnd::OnBufferDone(CSoundBuffer* pBuffer) {
  QuibHost().WakeRun();
  auto it = std::find_if(m_buffers.begin(), m_buffers.end(), [&](const auto& p) { return &p->header == pBuffer; });
  if (it == m_buffers.end()) return;
  std::unique_ptr<CInBuffer> pFilled = std::move(*it);
  m_buffers.erase(it);
  ++m_nInNotice;
  CWave* pWave = static_cast<CWave*>(pBuffer->pUser);
  // Buffers coming back from a reset, or queued for an earlier wave, are neither replaced nor
  // appended.
  const bool bKeep = !m_bResetting && pWave && pWave == m_pWave && m_pDevice && m_pDevice->IsOpen();
  // The replacement is queued before the block is handed on, so the device can go on filling while
  // the owner works.
  if (bKeep) QueueBuffer();
  if (m_pDevice) m_pDevice->Unprepare(pBuffer);
  const int nBytes = bKeep ? pWave->m_format.wBitsPerSample / 8 : 0;
  if (bKeep && nBytes > 0 && pBuffer->nBytesRecorded > 0) {
    const int32_t nRecorded = std::min(pBuffer->nBytesRecorded, pBuffer->nSize);
    // The block takes over the bytes without a copy; 4096 recorded bytes at 16 bits make 4096 / 2
    // = 2048 samples.
    auto pBlock = std::make_unique<CWaveBlock>(std::move(pFilled->pData), pBuffer->nSize, nRecorded / nBytes);
    pBlock->m_nDoneTime = pBuffer->nDoneTime;
    pWave->m_blocks.AddTail(std::move(pBlock));
    pWave->BlockReceived(pWave->m_blocks.GetTail());
  }
  --m_nInNotice;
}

void CWaveInWnd::Reset() {
  if (!m_pDevice || !m_pDevice->IsOpen()) return;
  m_bResetting = true;
  m_pDevice->Reset();
  m_bResetting = false;
}

void CWaveInWnd::Close() {
  if (m_pDevice) {
    m_bResetting = true;
    m_pDevice->Close();
    m_bResetting = false;
    // During a notice the device may still be on the call stack, so it is kept, not destroyed.
    m_retired.push_back(std::move(m_pDevice));
  }
  m_buffers.clear();
  if (m_pWave && m_pWave->m_pInDevice == this) m_pWave->m_pInDevice = nullptr;
  m_pWave = nullptr;
  FreeRetired();
}

void CWaveInWnd::Forget(CWave* pWave) {
  if (pWave != m_pWave) return;
  Reset();
  m_pWave = nullptr;
}

void CWaveInWnd::OnDeviceLost() {
  // Only notes the loss; the device stays until Open or Close retires it.
  m_bLost = true;
  QuibHost().WakeRun();
}
