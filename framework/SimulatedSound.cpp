/*
 * Simulates playback and recording by arithmetic on the host's clock: each queued buffer has a due
 * tick, and a device hands back the ones whose tick has passed. A timer tick runs the system's
 * Pump, which visits the devices; each works off the front of its own queue and notifies through
 * GiveBackFirst. Callers own the devices they open, while the system keeps plain pointers. So
 * whichever dies first must cut the link: a device through Forget, the system through Detach.
 */
#include "framework/SimulatedSound.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "framework/QueuedSoundDevice.h"

class CSimulatedSoundSystem::CDevice : public CQueuedSoundDevice {
 public:
  CDevice(CSimulatedSoundSystem* pSystem, const CPcmFormat& format, CSoundBufferNotify* pNotify)
      : CQueuedSoundDevice(pNotify), m_pSystem(pSystem), m_format(format) {}
  ~CDevice() override {
    if (m_pSystem) m_pSystem->Forget(this);
  }

  virtual void Pump() = 0;
  // The system goes: buffers come back, the device is closed and left alone.
  void Detach() {
    // Closing comes first because Closed and CountClose still need m_pSystem to count the close
    // and update the timer.
    Close();
    m_pSystem = nullptr;
  }

 protected:
  void Halt() override { m_bStarted = false; }
  void Closed() final {
    CountClose();
    if (m_pSystem) m_pSystem->UpdateTimer();
  }
  virtual void CountClose() = 0;
  int64_t Now() const { return m_pSystem ? m_pSystem->Host()->QueryPerformanceCounter() : 0; }
  double TicksPerSecond() const {
    return m_pSystem ? static_cast<double>(m_pSystem->Host()->QueryPerformanceFrequency()) : 1.0;
  }

  CSimulatedSoundSystem* m_pSystem;
  CPcmFormat m_format;
  bool m_bStarted = false;
};

namespace {

class CSimOutput : public CSimulatedSoundSystem::CDevice {
 public:
  using CDevice::CDevice;
  bool IsFormatSupported(const CPcmFormat& f) override { return m_bOpen && f.IsPlainPcm(); }
  bool AddBuffer(CSoundBuffer* p) override {
    if (m_pSystem && m_pSystem->m_bOutputRefusesBuffers) return false;
    // The base must accept the buffer before an end time is pushed, since m_ends runs parallel to
    // m_queue.
    if (!CDevice::AddBuffer(p)) return false;
    // Buffers play back to back; one queued after a gap starts now.
    const double dTicks = static_cast<double>(p->nSize) * TicksPerSecond() / m_format.nAvgBytesPerSec;
    // With 1000 ticks a second, 11025 bytes at 11025 bytes a second last 1000 ticks: queued at
    // tick 500 they end at 1500, and an equal buffer queued at 700 runs from 1500 to 2500.
    // Rounding up keeps a buffer from coming back early.
    const int64_t nStart = std::max(Now(), m_nPlayEnd);
    m_nPlayEnd = nStart + static_cast<int64_t>(std::ceil(dTicks));
    m_ends.push_back(m_nPlayEnd);
    return true;
  }
  bool Start() override { return m_bOpen; }
  void Pump() override {
    while (m_bOpen && !m_queue.empty() && !m_ends.empty() && m_ends.front() <= Now()) {
      const CSoundBuffer* p = m_queue.front();
      // The end time is dropped and the bytes are copied before GiveBackFirst, because its notice
      // may refill the memory or queue more buffers.
      m_ends.pop_front();
      if (m_pSystem) m_pSystem->m_played.insert(m_pSystem->m_played.end(), p->pData, p->pData + p->nSize);
      GiveBackFirst();
    }
  }

 protected:
  void Halt() override {
    // Forgetting the end times lets the next buffer start at once instead of waiting for sound
    // that was cut off.
    m_ends.clear();
    m_nPlayEnd = 0;
    CDevice::Halt();
  }
  void CountClose() override {
    if (m_pSystem) ++m_pSystem->m_nOutputCloses;
  }

 private:
  std::deque<int64_t> m_ends;
  int64_t m_nPlayEnd = 0;
};

class CSimInput : public CSimulatedSoundSystem::CDevice {
 public:
  CSimInput(CSimulatedSoundSystem* pSystem, const CPcmFormat& format, CSoundBufferNotify* pNotify,
            const CSimulatedInput& spec)
      : CDevice(pSystem, format, pNotify), m_spec(spec) {}
  bool IsFormatSupported(const CPcmFormat& f) override { return m_bOpen && Supports(m_spec, f); }
  static bool Supports(const CSimulatedInput& s, const CPcmFormat& f) {
    if (!f.IsPlainPcm() || f.nChannels != 1) return false;
    return f.wBitsPerSample == 16 ? s.b16Bit : s.b8Bit;
  }
  bool Start() override {
    if (!m_bOpen) return false;
    // A second Start while running keeps the clock and position; after Halt a new one records from
    // sample 0 again.
    if (!m_bStarted) {
      m_bStarted = true;
      m_nStartTick = Now();
      m_nPos = 0;
    }
    return true;
  }
  void Pump() override {
    const int nBytes = m_format.wBitsPerSample / 8;
    while (m_bOpen && m_bStarted && !m_queue.empty()) {
      CSoundBuffer* p = m_queue.front();
      int32_t nFill = m_spec.nFillBytes >= 0 ? std::min(m_spec.nFillBytes, p->nSize) : p->nSize;
      const int64_t nSamples = nFill / nBytes;
      // Due when the buffer's last sample would have been recorded, reckoned from the start tick
      // and the total count so that rounding does not pile up. At dRate 10000, two buffers of 2000
      // samples are due 0.2 and 0.4 seconds after Start, whatever rate the format names.
      const double dDue =
          static_cast<double>(m_nStartTick) + static_cast<double>(m_nPos + nSamples) * TicksPerSecond() / m_spec.dRate;
      if (dDue > static_cast<double>(Now())) break;
      for (int64_t i = 0; i < nSamples; ++i) {
        int32_t v = m_spec.fnSample ? m_spec.fnSample(m_nPos + i) : 0;
        v = std::clamp(v, -32768, 32767);
        if (nBytes == 2) {
          p->pData[2 * i] = static_cast<uint8_t>(v & 0xFF);
          p->pData[2 * i + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
        } else {
          // Eight-bit samples are unsigned around 128: -32768 gives 0, 0 gives 128 and 32767 gives
          // 255.
          p->pData[i] = static_cast<uint8_t>((v >> 8) + 128);
        }
      }
      // Advanced before the notice, which may reset and restart the device; adding afterwards
      // would shift the new recording.
      m_nPos += nSamples;
      p->nBytesRecorded = static_cast<int32_t>(nSamples * nBytes);
      GiveBackFirst();
    }
  }

 protected:
  void CountClose() override {
    if (m_pSystem) ++m_pSystem->m_nInputCloses;
  }

 private:
  // A copy, so later edits to m_inputs do not reach an open device.
  CSimulatedInput m_spec;
  int64_t m_nStartTick = 0;
  int64_t m_nPos = 0;  // samples recorded since Start
};

}  // namespace

CSimulatedSoundSystem::CSimulatedSoundSystem(CHost* pHost) : m_pHost(pHost) { m_inputs.push_back({"Simulated Input"}); }

CSimulatedSoundSystem::~CSimulatedSoundSystem() {
  while (!m_devices.empty()) {
    CDevice* p = m_devices.back();
    // Taken off the list before Detach, so that notices sent while it closes find a list without
    // it.
    m_devices.pop_back();
    p->Detach();
  }
  m_pHost->KillTimer(this, kTimerID);
}

void CSimulatedSoundSystem::Track(CDevice* p) {
  m_devices.push_back(p);
  m_pHost->SetTimer(this, kTimerID, kTimerMs);
}

void CSimulatedSoundSystem::Forget(CDevice* p) {
  std::erase(m_devices, p);
  UpdateTimer();
}

// The timer runs while some device is open.
void CSimulatedSoundSystem::UpdateTimer() {
  if (std::any_of(m_devices.begin(), m_devices.end(), [](CDevice* p) { return p->IsOpen(); }))
    m_pHost->SetTimer(this, kTimerID, kTimerMs);
  else
    m_pHost->KillTimer(this, kTimerID);
}

int CSimulatedSoundSystem::GetInputDeviceCount() { return static_cast<int>(m_inputs.size()); }

bool CSimulatedSoundSystem::GetInputDeviceCaps(int nDevice, CSoundDeviceCaps& caps) {
  if (nDevice < 0 || nDevice >= GetInputDeviceCount()) return false;
  caps.strName = m_inputs[static_cast<size_t>(nDevice)].strName;
  caps.nChannels = 1;
  return true;
}

std::unique_ptr<CSoundDevice> CSimulatedSoundSystem::OpenOutput(int, const CPcmFormat& format,
                                                                CSoundBufferNotify* pNotify) {
  if (m_bOutputFails || !pNotify || !format.IsPlainPcm()) return nullptr;
  auto p = std::make_unique<CSimOutput>(this, format, pNotify);
  Track(p.get());
  ++m_nOutputOpens;
  m_lastOutputFormat = format;
  return p;
}

std::unique_ptr<CSoundDevice> CSimulatedSoundSystem::OpenInput(int nDevice, const CPcmFormat& format,
                                                               CSoundBufferNotify* pNotify) {
  if (nDevice == -1 && !m_inputs.empty()) nDevice = 0;
  if (!pNotify || nDevice < 0 || nDevice >= GetInputDeviceCount()) return nullptr;
  const CSimulatedInput& spec = m_inputs[static_cast<size_t>(nDevice)];
  if (!CSimInput::Supports(spec, format)) return nullptr;
  auto p = std::make_unique<CSimInput>(this, format, pNotify, spec);
  Track(p.get());
  ++m_nInputOpens;
  m_nLastInputDevice = nDevice;
  m_lastInputFormat = format;
  return p;
}

void CSimulatedSoundSystem::Pump() {
  auto devices = m_devices;  // a notice may open or drop devices
  // The copy may hold pointers to devices destroyed meanwhile, so each is looked up in the live
  // list before use; one opened during the round waits for the next.
  for (CDevice* p : devices)
    if (std::find(m_devices.begin(), m_devices.end(), p) != m_devices.end()) p->Pump();
}

void CSimulatedSoundSystem::OnTimer(int nIDEvent) {
  if (nIDEvent == kTimerID) Pump();
}
