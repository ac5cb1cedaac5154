// The oscilloscope: plots the samples of each record against time on a
// screen of 10 by 8 divisions and passes every record on unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "display/ScreenWnd.h"
#include "engine/Action.h"

class CArchive;
struct CDialogTemplate;
class CIBtnCtl;
class CRotaryCtl;
class CUpDnCtl;

class CActionWaveView : public CAction, public CScreenOwner {
 public:
  static constexpr int kScreenID = 104;
  static constexpr double kSamplePeriod = 1.0 / 11025.0;

  CActionWaveView();
  ~CActionWaveView() override;

  void CreatePanel() override;
  bool Start(int32_t nStep, bool bHasInput) override;
  bool Process(int32_t nPosition, int32_t nReserved) override;
  void Serialize(CArchive& ar) override;

  void OnCommand(int nID, int nCode) override;
  void OnHScroll(int nSBCode, int nPos, int nCtrlID) override;
  void OnScreenSize(int nID, int cx, int cy) override;

  // Asks for the picture anew: when it is shown, it is cleared, the trace
  // is drawn while the power is on and the graticule is laid over it.
  void Redraw();
  void OnScreenRender(int nID) override;

  // Units (Y) or seconds (X) per division from a selector's item text.
  static double YScaleFromText(const std::string& str);
  static double XScaleFromText(const std::string& str);

  CScreenWnd& GetScreen() { return m_wndScreen; }

  CScreenWnd m_wndScreen;
  // A copy of the last record shown: that record goes on down the chain.
  std::vector<double> m_trace;
  std::vector<CPoint> m_points;  // the trace's polyline, kept for its storage
  std::vector<int> m_xs, m_ys;   // samples' pixels, a block at a time
  double m_dSamplePeriod = 1.0;
  int32_t m_nYPos = 50;
  double m_dYScale = 1.0;
  int32_t m_nGround = 0;
  int32_t m_nXPos = 50;
  double m_dXScale = 0.001;
  int32_t m_nPower = 1;

 protected:
  // The frame, its control strip (the template holds at least the
  // oscilloscope's controls), the screen, knobs and selectors; FALSE when
  // the frame cannot be made.
  bool CreateScopePanel(const CDialogTemplate& dialog, int nIconID);
  // The trace with the screen's pen: the samples held.
  virtual void DrawTrace();
  // The trace keeps what it settled on the screen (none here).
  virtual bool KeepsSettledTrace() const { return false; }
  // Marks that the graticule must not hide (none here).
  virtual void DrawOverGrid();
  // n samples, the first dFirst seconds right of the screen's left edge
  // (before the X position's shift), a sample period apart; the zero line
  // with ground on or fewer than two samples. bColumns: each pixel column
  // drawn at once from its lowest to its highest point (for traces of
  // thousands of samples to a column).
  void DrawSamples(const double* p, size_t n, double dFirst, bool bColumns = false);
  // Pixels per unit (negative: y grows downward) and the zero level's row.
  double PixelsPerUnit(int H) const { return -H / m_dYScale * 0.125; }
  int ZeroRow(int H) const { return static_cast<int>((100 - static_cast<int64_t>(m_nYPos)) * H / 100); }
  int XShift(int W) const { return static_cast<int>((static_cast<int64_t>(m_nXPos) - 50) * W / 100); }

  CUpDnCtl* FindSelector(int nID) const;
  CRotaryCtl* FindKnob(int nID) const;
  CIBtnCtl* FindButton(int nID) const;
  std::string SelectorText(int nID) const;
};
