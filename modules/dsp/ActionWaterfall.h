// The waterfall: a scrolling spectrogram of the incoming samples, at any
// sample rate, with a spectrum trace above it, markers and a readout; every
// record passes on unchanged.
#pragma once

#include <cstdint>
#include <string>

#include "display/WaterfallWnd.h"
#include "engine/Action.h"
#include "kernels/WaterfallAnalyser.h"
#include "kernels/WaterfallSettings.h"

class CArchive;

class CActionWaterfall : public CAction, public CWaterfallOwner {
 public:
  static constexpr double kDefaultRate = 11025.0;
  static constexpr double kDefaultLinesPerSecond = 10.0;
  // Lines one spectrum may add at most (large transforms, fast scrolling).
  static constexpr int kMaxLinesPerSpectrum = 64;

  CActionWaterfall();
  ~CActionWaterfall() override;

  void CreatePanel() override;
  bool Start(int32_t nStep, bool bHasInput) override;
  bool Process(int32_t nPosition, int32_t nReserved) override;
  void Serialize(CArchive& ar) override;
  void OnCommand(int nID, int nCode) override;

  void OnWaterfallViewChanged() override;
  void OnWaterfallMarkersChanged() override;

  const CWaterfallSettings& GetSettings() const { return m_settings; }
  // Takes new settings (brought into range first) as if chosen on the panel.
  void ApplySettings(const CWaterfallSettings& s);
  void SetLinesPerSecond(double d);
  double GetLinesPerSecond() const { return m_dLinesPerSecond; }

  CWaterfallWnd& GetDisplay() { return m_wndWaterfall; }
  const CWaterfallAnalyser& GetAnalyser() const { return m_analyser; }

 private:
  void Reconfigure(double dRate);
  void RefreshPanel();
  void RefreshViewFields();
  void RefreshLevelFields();
  void OnEdit(int nID);

  CWaterfallSettings m_settings;
  CWaterfallAnalyser m_analyser;
  CWaterfallWnd m_wndWaterfall;
  double m_dLinesPerSecond = kDefaultLinesPerSecond;
  double m_dLinesDue = 0.0;
  bool m_bUpdatingPanel = false;
  double m_dShownFloor = 0.0, m_dShownRange = 0.0;
};
