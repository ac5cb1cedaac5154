// The sound devices as the core sees them: PCM output and input devices that
// take queued buffers and hand them back when played or filled. Every notice
// reaches its target on the main thread; a back end whose audio runs on
// another thread hands its notices over first. The host supplies the
// implementation (QuibSoundSystem()): real devices on the desktop, simulated
// ones headless.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A PCM format description (the fields of a WAVE "fmt " chunk).
struct CPcmFormat {
  uint16_t wFormatTag = 1;
  uint16_t nChannels = 1;
  uint32_t nSamplesPerSec = 11025;
  uint32_t nAvgBytesPerSec = 11025;
  uint16_t nBlockAlign = 1;
  uint16_t wBitsPerSample = 8;

  // Mono or stereo PCM at 8 or 16 bits with consistent sizes and a rate.
  bool IsPlainPcm() const;
};

// One queued buffer. The memory belongs to the caller and must stay valid
// until the buffer has come back; pUser is the caller's tag.
struct CSoundBuffer {
  uint8_t* pData = nullptr;
  int32_t nSize = 0;           // bytes
  int32_t nBytesRecorded = 0;  // input: bytes filled when it comes back
  // Input: when the device took its last sample, on the host's clock
  // (QueryPerformanceCounter ticks); 0 when the device cannot say.
  int64_t nDoneTime = 0;
  void* pUser = nullptr;
  bool bPrepared = false;
  bool bQueued = false;  // on the device, not yet back
};

class CSoundBufferNotify {
 public:
  virtual ~CSoundBufferNotify() = default;
  // A queued buffer came back: played (output) or filled (input). The device
  // no longer touches it. The target may queue further buffers or reset or
  // close the device from here, but must not destroy the device object.
  virtual void OnBufferDone(CSoundBuffer* pBuffer) = 0;
  // The device went away (the sound server stopped, the card was pulled):
  // every queued buffer has come back and the device takes no more. The
  // target closes it; a new one may be opened later.
  virtual void OnDeviceLost() {}
};

struct CSoundDeviceCaps {
  std::string strName;
  uint16_t nChannels = 1;
};

class CSoundDevice {
 public:
  virtual ~CSoundDevice() = default;
  // Whether the device could take this format (it keeps the one it was opened with).
  virtual bool IsFormatSupported(const CPcmFormat& format) = 0;
  virtual bool Prepare(CSoundBuffer* pBuffer);
  virtual bool Unprepare(CSoundBuffer* pBuffer);
  // Queues a prepared buffer: played in turn, or filled in turn once started.
  virtual bool AddBuffer(CSoundBuffer* pBuffer) = 0;
  // Input: starts recording into the queued buffers. Output plays at once.
  virtual bool Start() = 0;
  // Stops; every queued buffer comes back before Reset returns.
  virtual void Reset() = 0;
  // Resets and releases the device; later calls fail.
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // The device went away; it stays open (and useless) until closed.
  virtual bool IsLost() const { return false; }
};

class CSoundSystem {
 public:
  virtual ~CSoundSystem() = default;
  virtual int GetInputDeviceCount() = 0;
  virtual bool GetInputDeviceCaps(int nDevice, CSoundDeviceCaps& caps) = 0;
  // The default output device (nDevice -1) or a numbered one, open for the
  // format; null when it cannot be opened.
  virtual std::unique_ptr<CSoundDevice> OpenOutput(int nDevice, const CPcmFormat& format,
                                                   CSoundBufferNotify* pNotify) = 0;
  // The default input device (-1) or a numbered one; null on failure.
  virtual std::unique_ptr<CSoundDevice> OpenInput(int nDevice, const CPcmFormat& format,
                                                  CSoundBufferNotify* pNotify) = 0;
  // The output devices by name, the default first (for listing only).
  virtual std::vector<std::string> GetOutputDeviceNames() { return {}; }
};

// Told when sound devices come or go, so that device lists can be made anew.
class CSoundDevicesListener {
 public:
  virtual ~CSoundDevicesListener() = default;
  virtual void OnSoundDevicesChanged() = 0;
};
void AddSoundDevicesListener(CSoundDevicesListener* p);
void RemoveSoundDevicesListener(CSoundDevicesListener* p);
// A back end calls this on the main thread when its device lists changed.
void NotifySoundDevicesChanged();

// The current host's sound devices, or null when it has none.
CSoundSystem* QuibSoundSystem();
