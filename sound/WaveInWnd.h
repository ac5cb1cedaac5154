// The adapter to a sound input device: it keeps two empty buffers queued
// while recording and appends each filled one as a block to the wave.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/SoundDevice.h"

class CWave;

class CWaveInWnd : public CSoundBufferNotify {
 public:
  CWaveInWnd() = default;
  ~CWaveInWnd() override;
  CWaveInWnd(const CWaveInWnd&) = delete;
  CWaveInWnd& operator=(const CWaveInWnd&) = delete;

  // Opens input device nDevice for the format; with a device open already,
  // only asks whether it takes the format.
  bool Open(int nDevice, const CPcmFormat& format);
  // Queues two empty buffers of nBufferSize bytes for the wave and starts
  // recording (the default device is opened for the wave's format if none is).
  bool StartRecording(CWave* pWave, int32_t nBufferSize);
  // Stops recording: the queued buffers come back and are dropped.
  void Reset();
  void Close();
  // The wave is going: stop recording into it.
  void Forget(CWave* pWave);

  bool IsOpen() const { return m_pDevice && m_pDevice->IsOpen(); }
  int32_t GetQueuedCount() const { return static_cast<int32_t>(m_buffers.size()); }
  CWave* GetWave() const { return m_pWave; }

  static constexpr int kBuffersQueued = 2;

  void OnBufferDone(CSoundBuffer* pBuffer) override;
  void OnDeviceLost() override;
  // The open device went away; the next Open opens a new one.
  bool IsLost() const { return m_bLost; }

 private:
  struct CInBuffer {
    CSoundBuffer header;
    std::unique_ptr<uint8_t[]> pData;
  };
  bool QueueBuffer();
  void FreeRetired();

  std::unique_ptr<CSoundDevice> m_pDevice;
  std::vector<std::unique_ptr<CSoundDevice>> m_retired;
  std::vector<std::unique_ptr<CInBuffer>> m_buffers;  // queued on the device
  CWave* m_pWave = nullptr;
  int32_t m_nBufferSize = 0;
  bool m_bResetting = false;
  bool m_bLost = false;
  int m_nInNotice = 0;
};
