// The FIR filter module: a high pass, band pass, band stop or low pass of 8,
// 32 or 128 coefficients designed from the ideal (sinc) response, or an all
// pass that hands records on untouched. The filter runs on across records.
#pragma once

#include <cstdint>

#include "engine/Action.h"
#include "kernels/FirFilter.h"

class CActionFIR : public CAction {
 public:
  CActionFIR();

  void CreatePanel() override;
  bool Start(int32_t nStep, bool bHasInput) override;
  bool Process(int32_t nPosition, int32_t nReserved) override;
  const char* GetTitle() override;
  void Serialize(CArchive& ar) override;
  void OnCommand(int nID, int nCode) override;

  // Reads the band edges from the panel (without one, the stored edges as
  // the panel would show them),
  // repairs and clamps them, shows them and computes the coefficients; the
  // delay line starts from silence.
  void Design();
  // Shows the stored settings; Set and CE disabled.
  void RefreshPanel();

  // Coefficient i of the current design (0.0 beyond the length).
  double GetCoefficient(int i) const { return m_fir.m_dCoef[i]; }
  const CFirFilter& Filter() const { return m_fir; }

  int32_t m_nType = 172;  // control id of the type, 171 to 175
  int32_t m_nLength = 32;
  double m_dEdge0 = 300.0;   // Hz
  double m_dEdge1 = 3400.0;  // Hz

 private:
  void ComputeCoefficients();

  CFirFilter m_fir;
};
