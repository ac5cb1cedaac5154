// What every sound device keeps the same way: the buffers queued in turn,
// each one handed back exactly once (filled, played, or on Reset), and a
// Close that runs once, from anywhere, a notice too.
#pragma once

#include <deque>

#include "framework/SoundDevice.h"

class CQueuedSoundDevice : public CSoundDevice {
 public:
  explicit CQueuedSoundDevice(CSoundBufferNotify* pNotify) : m_pNotify(pNotify) {}

  bool AddBuffer(CSoundBuffer* p) override;
  void Reset() override;
  void Close() override;
  bool IsOpen() const override { return m_bOpen; }

 protected:
  // Reset stops the device here, before the buffers come back.
  virtual void Halt() {}
  // Close releases what the device holds here, once every buffer is back.
  virtual void Closed() {}
  // The first queued buffer is done: off the queue and back to its owner.
  void GiveBackFirst();

  CSoundBufferNotify* m_pNotify;
  std::deque<CSoundBuffer*> m_queue;
  bool m_bOpen = true;
  bool m_bClosing = false;
};
