// The image shifter: rotates every picture line (dspRGBQUAD or
// dspPALETTEINDEX) left by a number of pixels and can mirror it. The knob's
// scale follows the width of the lines received.
#pragma once

#include <cstdint>
#include <string>

#include "engine/Action.h"

class CArchive;
class CRotaryCtl;

class CActionImageShift : public CAction {
 public:
  CActionImageShift();

  void CreatePanel() override;
  bool Start(int32_t nStep, bool bHasInput) override;
  bool Process(int32_t nPosition, int32_t nReserved) override;
  const char* GetTitle() override;
  void Serialize(CArchive& ar) override;
  void OnCommand(int nID, int nCode) override;
  void OnHScroll(int nSBCode, int nPos, int nCtrlID) override;

  CRotaryCtl* FindKnob() const;

  std::string m_strTitle;
  int32_t m_nLineWidth = 512;
  int32_t m_nShift = 0;
  int32_t m_bReverse = 0;
};
