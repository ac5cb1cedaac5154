/*
 * Checks PCM formats, guards the prepared flag of sound buffers, and keeps one process-wide list
 * of listeners to tell about device changes. The list has no lock, so adding, removing and
 * notifying belong on one thread.
 */
#include "framework/SoundDevice.h"

#include "framework/Host.h"

#include <algorithm>

bool CPcmFormat::IsPlainPcm() const {
  if (wFormatTag != 1 || (nChannels != 1 && nChannels != 2)) return false;
  if (wBitsPerSample != 8 && wBitsPerSample != 16) return false;
  // 16-bit stereo needs a block align of 2 * 16 / 8 = 4, and at 11025 samples per second a byte
  // rate of 44100.
  if (nSamplesPerSec == 0 || nBlockAlign != nChannels * wBitsPerSample / 8) return false;
  return nAvgBytesPerSec == nSamplesPerSec * nBlockAlign;
}

bool CSoundDevice::Prepare(CSoundBuffer* pBuffer) {
  if (!pBuffer || !pBuffer->pData || pBuffer->nSize < 0 || pBuffer->bQueued) return false;
  pBuffer->bPrepared = true;
  return true;
}

bool CSoundDevice::Unprepare(CSoundBuffer* pBuffer) {
  if (!pBuffer || pBuffer->bQueued) return false;
  pBuffer->bPrepared = false;
  return true;
}

CSoundSystem* QuibSoundSystem() { return QuibHost().GetSoundSystem(); }

namespace {
std::vector<CSoundDevicesListener*>& Listeners() {
  static std::vector<CSoundDevicesListener*> v;
  return v;
}
}  // namespace

void AddSoundDevicesListener(CSoundDevicesListener* p) {
  if (p && std::find(Listeners().begin(), Listeners().end(), p) == Listeners().end()) Listeners().push_back(p);
}

void RemoveSoundDevicesListener(CSoundDevicesListener* p) { std::erase(Listeners(), p); }

void NotifySoundDevicesChanged() {
  // A listener may come or go while being told.
  const std::vector<CSoundDevicesListener*> v = Listeners();
  // The copy keeps the loop valid; looking each pointer up again skips a listener removed by an
  // earlier callback, which may be destroyed.
  for (CSoundDevicesListener* p : v)
    if (std::find(Listeners().begin(), Listeners().end(), p) != Listeners().end()) p->OnSoundDevicesChanged();
}
