// DC offset control: adds an offset from -10.0 to +10.0 in steps of 0.1 set
// on a linear knob.
#pragma once

#include <cstdint>
#include <string>

#include "modules/dsp/LevelAction.h"

class CActionDCOffset : public CLevelAction {
 public:
  CActionDCOffset();

  void CreatePanel() override;
  bool Start(int32_t nStep, bool bHasInput) override;
  bool Process(int32_t nPosition, int32_t nReserved) override;
  const char* GetTitle() override;
  void Serialize(CArchive& ar) override;
  void OnHScroll(int nSBCode, int nPos, int nCtrlID) override;

  // Knob laws: position 0 to 200 against the offset.
  static double OffsetFromPos(int32_t nPos);
  static int32_t PosFromOffset(double dOffset);

  double m_dOffset = 0.0;

 private:
  std::string m_strTitle;
};
