// The image stretcher: scales picture lines (dspRGBQUAD or dspPALETTEINDEX)
// by 400, 200, 100, 50 or 25 % in both directions. Enlarging repeats each
// pixel and puts each line out k times; reducing keeps every k-th pixel of
// every k-th line.
#pragma once

#include <cstdint>
#include <string>

#include "engine/Action.h"

class CArchive;
class CUpDnCtl;

class CActionImageStretch : public CAction {
 public:
  CActionImageStretch();

  void CreatePanel() override;
  bool Start(int32_t nStep, bool bHasInput) override;
  bool Process(int32_t nPosition, int32_t nReserved) override;
  const char* GetTitle() override;
  void Serialize(CArchive& ar) override;
  void OnCommand(int nID, int nCode) override;

  CUpDnCtl* FindSelector() const;
  // Selector item of a scale (4096 -> 0 ... 256 -> 4), -1 for any other.
  static int IndexOfScale(int32_t nScale);

  std::string m_strTitle;
  int32_t m_nScale = 1024;  // scale x 1024
  int32_t m_nLineCount = 0;

 private:
  bool m_bFillingPanel = false;
};
