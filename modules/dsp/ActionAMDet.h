// The AM detector module: the envelope of a DSP waveform.
#pragma once

#include "engine/Action.h"
#include "kernels/Detector.h"

struct CDialogTemplate;
extern const CDialogTemplate kAMDetDialog;

class CActionAMDet : public CAction {
 public:
  CActionAMDet();

  void CreatePanel() override;
  bool Start(int32_t nStep, bool bHasInput) override;
  bool Process(int32_t nPosition, int32_t nReserved) override;

  CAMDetector m_detector;
};
