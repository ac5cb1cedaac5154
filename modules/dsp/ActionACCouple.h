// AC couple: removes the slowly varying mean of the signal (a one-pole low
// pass with coefficient 0.001 per sample) and shows the level it removes.
#pragma once

#include <cstdint>

#include "modules/dsp/LevelAction.h"

class CActionACCouple : public CLevelAction {
 public:
  CActionACCouple();

  void CreatePanel() override;
  bool Start(int32_t nStep, bool bHasInput) override;
  bool Process(int32_t nPosition, int32_t nReserved) override;
  const char* GetTitle() override;
  void Serialize(CArchive& ar) override;

  // The running mean; kept across runs, not stored.
  double m_dDCEstimate = 0.0;
};
