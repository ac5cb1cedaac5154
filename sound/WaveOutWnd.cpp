/*
 * Plays waves by lending their blocks' bytes to one output device. Play queues a header for each
 * block and counts it in m_nQueued and in the wave; OnBufferDone counts it down, closes the device
 * after the last one and tells the wave. A closed device waits in m_retired while a notice is
 * being handled.
 */
#include "sound/WaveOutWnd.h"

#include <algorithm>

#include "framework/Host.h"
#include "sound/Wave.h"

CWaveOutWnd& CWaveOutWnd::Get() {
  static CWaveOutWnd wnd;
  return wnd;
}

CWaveOutWnd::~CWaveOutWnd() {
  Reset();
  CloseDevice();
  m_nInNotice = 0;
  FreeRetired();
}

void CWaveOutWnd::FreeRetired() {
  if (m_nInNotice == 0) m_retired.clear();
}

void CWaveOutWnd::CloseDevice() {
  if (!m_pDevice) return;
  m_pDevice->Close();
  m_retired.push_back(std::move(m_pDevice));
  FreeRetired();
}

bool CWaveOutWnd::Play(CWave* pWave) {
  if (!pWave) return false;
  FreeRetired();
  // A device whose system went away is closed already; a lost one is given up.
  if (m_pDevice && (!m_pDevice->IsOpen() || m_pDevice->IsLost())) CloseDevice();
  if (!m_pDevice) {
    CSoundSystem* pSystem = QuibSoundSystem();
    if (!pSystem) return false;
    m_pDevice = pSystem->OpenOutput(-1, pWave->m_format, this);
    if (!m_pDevice) return false;
  } else if (!m_pDevice->IsFormatSupported(pWave->m_format)) {
    return false;
  }
  if (pWave->m_blocks.IsEmpty()) {
    if (m_nQueued == 0) CloseDevice();
    return false;
  }
  if (pWave->m_bAutoDelete) pWave->AddRef();
  for (const auto& pBlock : pWave->m_blocks) {
    auto pHeader = std::make_unique<CSoundBuffer>();
    // The header points into the block itself, so the wave's blocks must live until their buffers
    // return.
    pHeader->pData = pBlock->Data();
    pHeader->nSize = pBlock->m_nSize;
    pHeader->pUser = pWave;
    bool bQueued = false;
    if (m_pDevice->Prepare(pHeader.get())) {
      ++pWave->m_nBuffersOutstanding;
      bQueued = m_pDevice->AddBuffer(pHeader.get());
      if (!bQueued) {
        m_pDevice->Unprepare(pHeader.get());
        --pWave->m_nBuffersOutstanding;
      }
    }
    // If a fresh wave's third block is refused, two buffers are still outstanding and the
    // reference taken above stays.
    if (!bQueued) {
      // Nothing of this wave is on the device: it must not wait for a return.
      if (pWave->m_nBuffersOutstanding == 0 && pWave->m_bAutoDelete) pWave->Release();
      if (m_nQueued == 0) CloseDevice();
      return false;
    }
    m_headers.push_back(std::move(pHeader));
    ++m_nQueued;
  }
  return true;
}

void CWaveOutWnd::Reset() {
  if (m_pDevice && m_pDevice->IsOpen()) m_pDevice->Reset();
}

void CWaveOutWnd::OnBufferDone(CSoundBuffer* pBuffer) {
  QuibHost().WakeRun();
  auto it = std::find_if(m_headers.begin(), m_headers.end(), [&](const auto& p) { return p.get() == pBuffer; });
  if (it == m_headers.end()) return;
  ++m_nInNotice;
  // The wave is read first, because erasing the header destroys pBuffer.
  CWave* pWave = static_cast<CWave*>(pBuffer->pUser);
  if (m_pDevice) m_pDevice->Unprepare(pBuffer);
  m_headers.erase(it);
  // The device closes before the wave is told, so a Play started from that call opens a new one.
  if (--m_nQueued == 0) CloseDevice();
  if (pWave) pWave->BufferDone();
  --m_nInNotice;
}

void CWaveOutWnd::OnDeviceLost() {
  ++m_nLosses;
  // The raised count makes CloseDevice keep the device alive, as it may be the caller.
  ++m_nInNotice;
  CloseDevice();
  --m_nInNotice;
  QuibHost().WakeRun();
}
