// Gain control: multiplies every sample by a factor from 0.01 to 100 set on
// a logarithmic knob (100 knob steps per decade).
#pragma once

#include <cstdint>
#include <string>

#include "modules/dsp/LevelAction.h"

class CActionGain : public CLevelAction {
 public:
  CActionGain();

  void CreatePanel() override;
  bool Start(int32_t nStep, bool bHasInput) override;
  bool Process(int32_t nPosition, int32_t nReserved) override;
  const char* GetTitle() override;
  void Serialize(CArchive& ar) override;
  void OnHScroll(int nSBCode, int nPos, int nCtrlID) override;

  // Knob laws: position 0 to 400 against the factor.
  static double GainFromPos(int32_t nPos);
  static int32_t PosFromGain(double dGain);

  double m_dGain = 1.0;

 private:
  std::string m_strTitle;
};
