// The SSTV image converter: turns the instantaneous frequency of a slow-scan
// television signal (kHz, as the FM detector puts it out) into picture lines,
// one dspRGBQUAD record per line. Scottie 1 and 2 colour modes and two grey
// test modes; after the first line sync the decoder runs on its own clock,
// which the skew knob trims by up to +-0.1 %.
#pragma once

#include <string>

#include "engine/Action.h"

class CArchive;
class CRotaryCtl;
class CUpDnCtl;

class CActionSSTV : public CAction {
 public:
  enum EState : int32_t { SyncSearch = 0, RedScan = 1, GreenScan = 2, BlueScan = 3, GreyScan = 4 };

  CActionSSTV();

  void CreatePanel() override;
  void SetStep(int32_t nStep) override;
  bool Start(int32_t nStep, bool bHasInput) override;
  bool Process(int32_t nPosition, int32_t nReserved) override;
  void Stop() override;
  const char* GetTitle() override;
  void Serialize(CArchive& ar) override;

  void OnCommand(int nID, int nCode) override;
  void OnHScroll(int nSBCode, int nPos, int nCtrlID) override;

  void RefreshPanel();
  void SetupMode();
  void SetState(int32_t nState);
  void NewLine();
  void EmitLine();
  void Resync();
  // Runs the decoder over n frequency samples (kHz).
  void Decode(const double* pF, int32_t n);

  // Knob law: position 0 .. 100 around 50 for skew 1.0.
  static double SkewFromPos(int32_t nPos) { return 1.0 + (nPos - 50) * 0.00002; }
  static int32_t PosFromSkew(double dSkew);

  CRotaryCtl* FindKnob() const;
  CUpDnCtl* FindSelector() const;

  double m_dSkew = 1.0;
  int32_t m_nMode = 1;
  int32_t m_bWaitFrameSync = 1;
  int32_t m_bWaitLineSync = 1;
  int32_t m_bStopAtLastLine = 1;
  int32_t m_bUsePalette = 0;
  double m_dMsPerSample = 1000.0 / 11025.0;
  int32_t m_nPixelsPerLine = 340;
  double m_dLineTime = 430.0;
  double m_dPixelTime = (430.0 - 5.0) / (3 * 340);
  double m_dPorch = 5.0;
  int32_t m_nScanKind = 1;
  int32_t m_nState = SyncSearch;
  double m_dClock = 0.0;
  double m_dSyncLow = 0.0;
  double m_dSyncHigh = 0.0;
  double m_dNextPixel = 0.0;
  CDspRecordRef m_line;
  int32_t m_nPixel = 0;
  double m_dRate = 11025.0;
  int32_t m_nAccCount = 0;
  double m_dAccSum = 0.0;

 private:
  std::string m_strTitle;
};
