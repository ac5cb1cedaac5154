// The sound player: plays every record it receives on the sound output as
// 8-bit mono at 11025 samples per second, keeping at most 10 records queued
// on the device, and passes each record on unchanged.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/Action.h"
#include "sound/Wave.h"

class CActionWavePlay : public CAction {
 public:
  CActionWavePlay();
  // Waves still playing are told to forget the player.
  ~CActionWavePlay() override;

  void CreatePanel() override;
  bool Start(int32_t nStep, bool bHasInput) override;
  bool Process(int32_t nPosition, int32_t nReserved) override;
  // Records waiting for room on the device are still played and passed on
  // after the input has ended.
  bool Finishing() override;
  const char* GetTitle() override;

  // Records handed to the device at most.
  static constexpr int32_t kMaxQueued = 10;

  // Records handed to the device and not yet played ("Drv").
  int32_t m_nDrv = 0;

 private:
  class CNotify : public CWaveNotify {
   public:
    explicit CNotify(CActionWavePlay* pOwner) : m_pOwner(pOwner) {}
    void OnBlockReceived(CWave*, CWaveBlock*) override {}
    void OnPlayDone(CWave* pWave) override;

   private:
    CActionWavePlay* m_pOwner;
  };

  CNotify m_notify{this};
  std::vector<CWave*> m_playing;
  bool m_bWarned = false;  // the output failure was shown in this run
  int32_t m_nLossesAtStart = 0;  // output devices lost before this run
};

// Byte i = trunc(x * 127) + 128 of sample i: 0.0 gives 128, +1.0 255, -1.0
// 1; beyond full scale x clips to +-1.0 (infinities too). NaN gives 128.
void ConvertToWave8(const double* pIn, int32_t n, uint8_t* pOut);
