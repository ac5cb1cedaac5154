// The FAX receiver: takes the audio of a radio-facsimile transmission,
// starts on the start tone, aligns and times the lines from the phasing
// signal, puts out one grey dspRGBQUAD record per chart line for the image
// viewer, keeps its own copy of the chart and saves it as a grey PNG after
// the stop tone (when asked), then waits for the next start tone. The
// signal processing is the kernel in dsp/fax/.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "display/ReceiveView.h"
#include "modules/imaging/ReceiverPanel.h"
#include "engine/Action.h"
#include "kernels/fax/FaxReceiverCore.h"

class CArchive;
class CRotaryCtl;

class CActionFAXReceiver : public CAction {
 public:
  CActionFAXReceiver();
  ~CActionFAXReceiver() override;

  void CreatePanel() override;
  void SetStep(int32_t nStep) override;
  bool Start(int32_t nStep, bool bHasInput) override;
  bool Process(int32_t nPosition, int32_t nReserved) override;
  void Stop() override;
  // The input has ended: the chart ends (and is saved when asked), and the
  // run goes on until its last lines have gone out.
  bool Finishing() override;
  const char* GetTitle() override;
  void Serialize(CArchive& ar) override;

  void OnCommand(int nID, int nCode) override;
  void OnHScroll(int nSBCode, int nPos, int nCtrlID) override;
  bool OnFrameCommand(int nCmdID) override { return ReceiverFrameCommand(m_view, nCmdID); }
  bool HasFrameCommand(int nCmdID, std::string& strText) override { return ReceiverHasFrameCommand(nCmdID, strText); }

  CFaxSettings Settings() const;
  // Why the kernel cannot use these settings at dRate, for the user; empty when it can.
  static std::string SettingsMessage(const CFaxSettings& s, double dRate);
  // Saves the chart kept so far in the save folder; false (and a message)
  // when there is none or it cannot be written.
  // bAuto: saved because auto save is on, so a failure fails the run.
  bool SaveChart(bool bAuto = false);
  // The folder charts go to: the save folder, or the home folder when none is set.
  std::string SaveFolder() const;
  // A free name for a chart begun at t in the folder:
  // YYYYMMDD-HHMMSS-FAX.png, then -2, -3 ... before the extension.
  static std::string ChartFileName(const std::string& strFolder, std::time_t t);

  // The Lines/Min. button of a rate (60, 90, 100, 120, 240, 0 from the
  // phasing); 120's for one the receiver does not take.
  static int LpmButton(int32_t nLpm);
  // The receive view's sync bar (0 .. 1) from the subcarrier's SNR.
  static double SyncQuality(double dSnrDb);
  static constexpr double kCleanSnrDb = 25.0;

  CRotaryCtl* FindKnob() const;
  const CFaxReceiverCore& Core() const { return m_core; }
  const std::vector<uint8_t>& Chart() const { return m_chart; }
  int32_t ChartWidth() const { return m_nChartWidth; }
  CReceiveView& View() { return m_view; }

  // Document block, in this order.
  int32_t m_nLinesPerMinute = 120;
  int32_t m_nIoc = 576;
  int32_t m_bAutoStartStop = 1;
  int32_t m_bPhasing = 1;
  int32_t m_bAutoSlant = 1;
  int32_t m_bAutoSave = 0;
  std::string m_strSaveFolder;
  double m_dCentre = 1900.0;
  double m_dShift = 800.0;
  double m_dClock = 1.0;

  std::string m_strLastSaved;  // path of the last chart saved

 private:
  void TakeEvents();
  void ShowSettings();
  void ShowState();
  void ShowView();
  void ShowClock();
  void SettingsChanged();

  CFaxReceiverCore m_core;
  bool m_bRunning = false;
  bool m_bConfigured = false;
  bool m_bFinished = false;
  bool m_bCoreUsed = false;  // the kernel has run: its measurements can be shown
  bool m_bIocKnown = false;  // a chart has begun since, so its IOC is known
  std::vector<uint8_t> m_chart;  // the chart's lines, top first
  int32_t m_nChartWidth = 0;
  int32_t m_nChartLpm = 0;  // the line rate of the chart begun last
  int32_t m_nChartLines = 0;
  bool m_bChartSaved = true;
  std::time_t m_tChartBegun = 0;
  std::string m_strShownState;
  CReceiveView m_view;
  double m_dLevelDb = -200.0;
};
