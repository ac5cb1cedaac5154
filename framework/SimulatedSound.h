// Sound devices without hardware, driven by the host's clock and timers:
// output buffers come back once their playing time has passed, input buffers
// are filled from a sample function at the device's own rate. Notices are
// delivered from Pump(), which the system's host timer calls.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/Host.h"
#include "framework/SoundDevice.h"

struct CSimulatedInput {
  std::string strName;
  bool b16Bit = true;      // takes 16-bit capture
  bool b8Bit = true;       // takes 8-bit capture
  double dRate = 11025.0;  // samples per second the device really records
  // Sample n of the recording on the 16-bit scale; null: silence.
  std::function<int32_t(int64_t)> fnSample;
  // Bytes filled per buffer (-1: the whole buffer).
  int32_t nFillBytes = -1;
};

class CSimulatedSoundSystem : public CSoundSystem, public CTimerClient {
 public:
  explicit CSimulatedSoundSystem(CHost* pHost);
  // Every open device is reset (its buffers come back) and closed.
  ~CSimulatedSoundSystem() override;

  int GetInputDeviceCount() override;
  bool GetInputDeviceCaps(int nDevice, CSoundDeviceCaps& caps) override;
  std::unique_ptr<CSoundDevice> OpenOutput(int nDevice, const CPcmFormat& format, CSoundBufferNotify* pNotify) override;
  std::unique_ptr<CSoundDevice> OpenInput(int nDevice, const CPcmFormat& format, CSoundBufferNotify* pNotify) override;

  // Delivers every notice that is due by the host's clock.
  void Pump();
  void OnTimer(int nIDEvent) override;
  // Devices made and not yet destroyed.
  int DeviceCount() const { return static_cast<int>(m_devices.size()); }
  CHost* Host() const { return m_pHost; }

  static constexpr int kTimerID = 0x50de;
  static constexpr unsigned kTimerMs = 10;

  // Script.
  std::vector<CSimulatedInput> m_inputs;  // in device-number order
  bool m_bOutputFails = false;            // the output cannot be opened
  bool m_bOutputRefusesBuffers = false;   // AddBuffer fails on the output

  // What happened.
  std::vector<uint8_t> m_played;  // every output byte, in playing order
  int m_nOutputOpens = 0;
  int m_nOutputCloses = 0;
  int m_nInputOpens = 0;
  int m_nInputCloses = 0;
  int m_nLastInputDevice = -2;
  CPcmFormat m_lastOutputFormat;
  CPcmFormat m_lastInputFormat;

  class CDevice;
  void Forget(CDevice* p);
  void UpdateTimer();

 private:
  void Track(CDevice* p);

  CHost* m_pHost;
  std::vector<CDevice*> m_devices;  // open or not yet destroyed
};
