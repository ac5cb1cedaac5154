// The sound input source: records mono PCM at 11025 samples per second (16
// bits, or 8 if the device refuses 16) from the device chosen in the panel,
// with two buffers of 4096 samples queued, and cuts each filled buffer into
// eight dspDOUBLE records of 512 samples stamped with the device's measured
// sample rate.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Action.h"
#include "framework/SoundDevice.h"
#include "sound/Wave.h"
#include "sound/WaveInWnd.h"

class CActionWaveIn : public CAction, public CSoundDevicesListener {
 public:
  CActionWaveIn();
  ~CActionWaveIn() override;

  void CreatePanel() override;
  void SetStep(int32_t nStep) override;
  bool Start(int32_t nStep, bool bHasInput) override;
  bool Process(int32_t nPosition, int32_t nReserved) override;
  void Stop() override;
  // From the stop on the device records until its samples reach the moment
  // of the stop (bounded by kDrainWaitSeconds); the blocks up to there, the
  // last one cut at that moment, still go out.
  bool Draining() override;
  const char* GetTitle() override;
  void Serialize(CArchive& ar) override;
  void OnCommand(int nID, int nCode) override;

  static constexpr int32_t kBufferSamples = 4096;
  static constexpr int32_t kRecordSize = 512;
  static constexpr int32_t kRecordsPerBlock = kBufferSamples / kRecordSize;
  // Longest wait after a stop for the device's samples of the stop's moment.
  static constexpr double kDrainWaitSeconds = 2.0;

  std::string m_strDeviceName;
  int32_t m_nDeviceCount = 0;
  std::vector<CSoundDeviceCaps> m_devices;
  CPcmFormat m_format;
  bool m_bBlockInput = false;
  int32_t m_nRecordIndex = 0;
  int32_t m_nSequence = 0;
  double m_dSampleRate = 11025.0;  // the rate estimate
  double m_dClockFrequency = 0.0;
  int64_t m_nLastBufferTime = 0;

  CWave m_wave;
  CWaveInWnd m_waveIn;
  std::unique_ptr<CWaveBlock> m_pCurrentBlock;

  // The device list as the platform gives it; FALSE (and a message) when it has none.
  bool ListDevices();
  // Devices came or went: the list box is made anew, the chosen device kept.
  void OnSoundDevicesChanged() override;

 private:
  class CNotify : public CWaveNotify {
   public:
    explicit CNotify(CActionWaveIn* pOwner) : m_pOwner(pOwner) {}
    void OnBlockReceived(CWave* pWave, CWaveBlock* pBlock) override;
    void OnPlayDone(CWave*) override {}

   private:
    CActionWaveIn* m_pOwner;
  };

  void ReadDevices();
  void TakeOverSelection();
  // Position of the device named strName in the device list, or -1.
  int FindDevice(const std::string& strName) const;
  void OnBlockReceived(CWave* pWave, CWaveBlock* pBlock);
  // The block that came last ends at the stop: its samples after it go.
  void CutAtStop(CWave* pWave, CWaveBlock* pBlock, int64_t nDoneTime);

  CNotify m_notify{this};
  bool m_bListed = false;
  bool m_bHeard = false;  // a block came since Start
  int64_t m_nStopTime = 0;             // clock reading of the stop, 0 while recording
  bool m_bStopReached = false;         // a block reaching the stop's moment came
  const CWaveBlock* m_pLastBlock = nullptr;  // the block cut at the stop: no silence after it
  std::string m_strTitle;
};
