// The spectrum analyser: shows the magnitude spectrum of each full record on
// an instrument screen (0 to 5 kHz, linear or decibel scale) with a cursor
// read-out, and passes every record on unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "display/ScreenWnd.h"
#include "engine/Action.h"

class CArchive;
class CIBtnCtl;
class CUpDnCtl;

class CActionSpectrumView : public CAction, public CScreenOwner {
 public:
  static constexpr int kScreenID = 106;
  // Records shorter than this are not analysed.
  static constexpr int32_t kMinAnalysed = 16;

  CActionSpectrumView();
  ~CActionSpectrumView() override;

  void CreatePanel() override;
  bool Start(int32_t nStep, bool bHasInput) override;
  bool Process(int32_t nPosition, int32_t nReserved) override;
  void Serialize(CArchive& ar) override;

  void OnCommand(int nID, int nCode) override;
  void OnScreenLButtonDown(int nID, unsigned nFlags, CPoint pt) override;
  void OnScreenMouseMove(int nID, unsigned nFlags, CPoint pt) override;
  void OnScreenSize(int nID, int cx, int cy) override;

  // Asks for the picture anew: when it is shown, it is cleared, spectrum,
  // cursor and texts are drawn while the power is on and the graticule is
  // laid over them.
  void Redraw();
  void OnScreenRender(int nID) override;
  // The cursor read-out for the picture size (W x H).
  std::string ReadoutText(int W, int H) const;

  CScreenWnd& GetScreen() { return m_wndScreen; }
  // The spectrum held, in decibels if it was analysed on a decibel scale
  // (made now if its record's transform waits).
  const CDspRecordRef& GetSpectrum();

  CScreenWnd m_wndScreen;
  int32_t m_nScale = 0;  // 0 linear; 20, 30 or 40 the depth in dB
  int32_t m_nPower = 1;
  // While m_bDecibelsPending it holds the magnitudes whose 20 log10 the
  // spectrum is: the exact decibels are made when they are read, and a
  // picture decides nearly every point from quick ones (kernels/FastLog10).
  CDspRecordRef m_spectrum;
  bool m_bDecibelsPending = false;
  // The samples of the last full record, while its transform waits to be
  // wanted (Analyse), and whether the scale was in decibels then.
  CDspRecordRef m_analysed;
  bool m_bAnalysisPending = false;
  bool m_bAnalysedInDecibels = false;
  int32_t m_nCursorX = 0;
  int32_t m_nCursorY = 0;

 private:
  CUpDnCtl* FindScaleSelector() const;
  // The trace's x for each spectrum value, for the width m_nColumnsW.
  std::vector<int> m_columns;
  int m_nColumnsW = -1;
  std::vector<CPoint> m_points;  // the trace, kept to save allocations
  std::vector<double> m_quickDb;  // quick decibels of pending magnitudes
  CIBtnCtl* FindPowerButton() const;
  void OnScaleChange();
  // Transforms the samples kept, if they wait: the spectrum then stands.
  void Analyse();
  void DrawSpectrum();
};
