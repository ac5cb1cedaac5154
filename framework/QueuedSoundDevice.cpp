/*
 * Hands queued buffers back to their owner through notices that may call into the device again.
 * State is therefore updated before each notice, and m_bClosing makes a nested Close return at
 * once and AddBuffer refuse.
 */
#include "framework/QueuedSoundDevice.h"

bool CQueuedSoundDevice::AddBuffer(CSoundBuffer* p) {
  if (!m_bOpen || m_bClosing || IsLost() || !p || !p->bPrepared || p->bQueued) return false;
  p->bQueued = true;
  p->nBytesRecorded = 0;
  m_queue.push_back(p);
  return true;
}

void CQueuedSoundDevice::Reset() {
  Halt();
  // Buffers queued from inside a notice stay queued.
  std::deque<CSoundBuffer*> queue;
  queue.swap(m_queue);
  for (CSoundBuffer* p : queue) {
    p->bQueued = false;
    m_pNotify->OnBufferDone(p);
  }
}

void CQueuedSoundDevice::Close() {
  if (!m_bOpen || m_bClosing) return;
  m_bClosing = true;
  Reset();
  m_bOpen = false;
  Closed();
}

// The queue must not be empty.
void CQueuedSoundDevice::GiveBackFirst() {
  CSoundBuffer* p = m_queue.front();
  m_queue.pop_front();
  p->bQueued = false;
  m_pNotify->OnBufferDone(p);
}
