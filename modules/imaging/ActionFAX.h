// The FAX image converter: turns a radio-facsimile baseband signal (the
// brightness of the paper, 0.0 black to 1.0 white) into picture lines, one
// grey dspRGBQUAD or dspPALETTEINDEX record per line. Pixels are means over
// a pixel period worked out from the line rate and the resolution; lines are
// cut by pixel count from the start of the run (no phasing), and the skew
// knob trims the assumed sample rate by up to +-0.1 %.
#pragma once

#include <cstdint>
#include <string>

#include "engine/Action.h"

class CArchive;
class CRotaryCtl;

class CActionFAX : public CAction {
 public:
  CActionFAX();

  void CreatePanel() override;
  void SetStep(int32_t nStep) override;
  bool Start(int32_t nStep, bool bHasInput) override;
  bool Process(int32_t nPosition, int32_t nReserved) override;
  void Stop() override;
  const char* GetTitle() override;
  void Serialize(CArchive& ar) override;

  void OnCommand(int nID, int nCode) override;
  void OnHScroll(int nSBCode, int nPos, int nCtrlID) override;

  void Recompute();
  // True when the settings give a pixel period (at least one pixel per line
  // and per minute, a positive sample rate).
  bool HasPixelPeriod() const;
  // Runs the converter over n brightness samples.
  void Convert(const double* pX, int32_t n);
  // The sample index at which pixel k (counted from 0) is made.
  int32_t PixelSample(int32_t k) const;

  CRotaryCtl* FindKnob() const;

  int32_t m_bUsePalette = 0;
  int32_t m_anGreyIndex[256] = {};
  double m_dLinesPerMinute = 120.0;
  double m_dLinesPerInch = 48.0;
  double m_dSkew = 1.0;
  int32_t m_bInvert = 0;
  CDspRecordRef m_line;
  RGBQUAD* m_pNextQuad = nullptr;
  uint32_t* m_pNextIndex = nullptr;
  int32_t m_nLeft = 0;
  int32_t m_nSampleIndex = 0;
  int32_t m_nPixelIndex = 0;
  int32_t m_nPixelsPerLine = 864;
  int32_t m_nPixelsPerMinute = 103680;
  int32_t m_nNextPixelSample = 0;
  double m_dRate = 11025.0;
  int32_t m_nAccCount = 0;
  double m_dAccSum = 0.0;

 private:
  void SelectRadios();
  void StartLine();
  void ReleaseLine();
};
