// The FM detector module: the instantaneous frequency of a DSP waveform, in
// kHz, from the spacing of its zero crossings.
#pragma once

#include "engine/Action.h"
#include "kernels/Detector.h"

struct CDialogTemplate;
extern const CDialogTemplate kFMDetDialog;

class CActionFMDet : public CAction {
 public:
  CActionFMDet();

  void CreatePanel() override;
  bool Start(int32_t nStep, bool bHasInput) override;
  bool Process(int32_t nPosition, int32_t nReserved) override;

  CFMDetector m_detector;
};
