// Squelch control: passes a record on only when one of its samples reaches
// the level set on the knob (0.00 to 1.00), and shows on an LED whether the
// last record passed.
#pragma once

#include <cstdint>

#include "modules/dsp/LevelAction.h"

class CActionSquelch : public CLevelAction {
 public:
  CActionSquelch();

  void CreatePanel() override;
  bool Start(int32_t nStep, bool bHasInput) override;
  bool Process(int32_t nPosition, int32_t nReserved) override;
  void Stop() override;
  const char* GetTitle() override;
  void Serialize(CArchive& ar) override;
  void OnHScroll(int nSBCode, int nPos, int nCtrlID) override;

  // Knob laws: position 0 to 100 against the level.
  static double LevelFromPos(int32_t nPos);
  static int32_t PosFromLevel(double dLevel);

  double m_dLevel = 0.0;

 private:
  void SetLed(bool bPassing);
};
