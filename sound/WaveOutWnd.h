// The program's one adapter to the sound output: it queues the blocks of
// waves on the device, opening it for the first buffer and closing it when
// the last queued buffer (over all waves) has come back.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/SoundDevice.h"

class CWave;

class CWaveOutWnd : public CSoundBufferNotify {
 public:
  CWaveOutWnd() = default;
  // Every queued buffer comes back first.
  ~CWaveOutWnd() override;
  CWaveOutWnd(const CWaveOutWnd&) = delete;
  CWaveOutWnd& operator=(const CWaveOutWnd&) = delete;

  // The program-wide adapter.
  static CWaveOutWnd& Get();

  // Queues every block of the wave; FALSE when the device cannot be opened
  // or cannot take the format, the wave has no blocks, or a buffer is refused
  // (the blocks before it stay queued).
  bool Play(CWave* pWave);
  // Every queued buffer comes back as played.
  void Reset();

  bool IsOpen() const { return m_pDevice && m_pDevice->IsOpen(); }
  int32_t GetQueuedCount() const { return m_nQueued; }

  void OnBufferDone(CSoundBuffer* pBuffer) override;
  // The device went: its buffers are back, so it is closed; the next Play opens a new one.
  void OnDeviceLost() override;
  // Devices lost so far; a player compares it with the count at its Start.
  int32_t GetLossCount() const { return m_nLosses; }

 private:
  void CloseDevice();
  void FreeRetired();

  std::unique_ptr<CSoundDevice> m_pDevice;
  // Closed from inside a notice: freed once no notice is being handled.
  std::vector<std::unique_ptr<CSoundDevice>> m_retired;
  std::vector<std::unique_ptr<CSoundBuffer>> m_headers;
  int32_t m_nQueued = 0;
  int32_t m_nLosses = 0;
  int m_nInNotice = 0;
};
