#include "framework/SoundDevice.h"

#include "framework/Host.h"

bool CPcmFormat::IsPlainPcm() const {
  if (wFormatTag != 1 || (nChannels != 1 && nChannels != 2)) return false;
  if (wBitsPerSample != 8 && wBitsPerSample != 16) return false;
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
