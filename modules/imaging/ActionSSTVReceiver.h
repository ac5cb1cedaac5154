// The SSTV receiver: takes the audio of slow-scan television, finds the mode
// from the VIS header (or from the line period when the header was missed),
// keeps the lines in sync and straight, and puts out one dspRGBQUAD record
// per picture line for the image viewer. Every finished picture is kept and
// saved as a PNG file when asked; then it waits for the next one. The signal
// processing is the kernel in dsp/sstv/.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include "display/ReceiveView.h"
#include "modules/imaging/ReceiverPanel.h"
#include "engine/Action.h"
#include "kernels/sstv/SSTVReceiver.h"

class CArchive;
class CRotaryCtl;

class CActionSSTVReceiver : public CAction {
 public:
  CActionSSTVReceiver();
  ~CActionSSTVReceiver() override;

  void CreatePanel() override;
  bool Start(int32_t nStep, bool bHasInput) override;
  bool Process(int32_t nPosition, int32_t nReserved) override;
  void Stop() override;
  // The input has ended: the picture ends (and is saved when asked).
  bool Finishing() override;
  const char* GetTitle() override;
  void Serialize(CArchive& ar) override;

  void OnCommand(int nID, int nCode) override;
  void OnHScroll(int nSBCode, int nPos, int nCtrlID) override;
  bool OnFrameCommand(int nCmdID) override { return ReceiverFrameCommand(m_view, nCmdID); }
  bool HasFrameCommand(int nCmdID, std::string& strText) override { return ReceiverHasFrameCommand(nCmdID, strText); }

  // Ends the picture being received and waits for the next (the Reset button).
  void ResetPicture();
  // Saves the last finished picture (or the one being received); false and a
  // message when there is none or it cannot be written.
  bool SaveLastPicture();
  // The folder pictures go to: the save folder, or the home folder when none is set.
  std::string SaveFolder() const;
  // A free name in the folder for a picture in the mode begun at t:
  // YYYYMMDD-HHMMSS-MODE.png, then -2, -3 ... before the extension.
  static std::string PictureFileName(const std::string& strFolder, std::time_t t, const std::string& strTag);

  const sstv::CReceiver* Receiver() const { return m_rx.get(); }
  // A VIS code as the panel shows it: "8", or "0x23 0x45" for a 16-bit one.
  static std::string VisText(int32_t nVis);
  CReceiveView& View() { return m_view; }

  // Document block, in this order.
  int32_t m_nMode = 0;  // 0 automatic, else a VIS code
  int32_t m_bAutoSlant = 1;
  int32_t m_bAutoSave = 0;
  std::string m_strSaveFolder;
  double m_dClock = 1.0;

  std::string m_strLastSaved;  // path of the last picture saved

 private:
  sstv::SReceiverOptions Options() const;
  void TakeEvents();
  // bAuto: saved because auto save is on, so a failure fails the run.
  bool SavePicture(const sstv::SPicture& pic, const sstv::SMode& mode, std::time_t t, int32_t nRows,
                   bool bAuto = false);
  void ShowSettings();
  void ShowState();
  void ShowView();
  void ShowClock();
  void SettingsChanged();
  void SetIfChanged(int nID, const std::string& str);

  std::unique_ptr<sstv::CReceiver> m_rx;
  bool m_bRunning = false;
  bool m_bFinished = false;
  // The picture being received and the last one finished.
  const sstv::SMode* m_pMode = nullptr;
  bool m_bFromVis = false;
  std::time_t m_tBegun = 0;
  std::shared_ptr<sstv::SPicture> m_pLast;
  const sstv::SMode* m_pLastMode = nullptr;
  std::time_t m_tLastBegun = 0;
  int32_t m_nLastRows = 0;
  bool m_bLastSaved = true;
  int32_t m_nPictures = 0;
  CReceiveView m_view;
  double m_dLevelDb = -200.0;
  // What the panel's texts were last made from.
  struct SShown {
    const void* pPanel = nullptr;
    bool bRunning = false, bReceiver = false;
    const sstv::SMode* pMode = nullptr;
    bool bFromVis = false;
    int32_t nMode = 0;
    const void* pLast = nullptr;
    const sstv::SMode* pLastMode = nullptr;
    int32_t nLastRows = 0;
    bool bInPicture = false;
    int32_t nUnknownVis = 0, nRows = 0;
    double dClock = 0.0, dOffsetHz = 0.0, dQuality = 0.0;
    bool operator==(const SShown&) const = default;
  };
  SShown m_shown;
};
