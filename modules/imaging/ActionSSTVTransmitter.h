// The SSTV transmitter: collects the lines of one picture from its input and,
// when the input ends, sends it in the chosen mode as audio at 11025 samples
// per second: the VIS header, the picture fitted into the mode's resolution
// (aspect kept, the rest black), then optionally the callsign in Morse. The
// run goes on until the whole transmission has been put out.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/Action.h"
#include "kernels/sstv/BandLimiter.h"
#include "kernels/sstv/SSTVEncoder.h"

class CArchive;

class CActionSSTVTransmitter : public CAction {
 public:
  enum class EState { Collecting, Sending, Sent };

  CActionSSTVTransmitter();

  void CreatePanel() override;
  void SetStep(int32_t nStep) override;
  bool Start(int32_t nStep, bool bHasInput) override;
  bool Process(int32_t nPosition, int32_t nReserved) override;
  bool Finishing() override;
  void Stop() override;
  const char* GetTitle() override;
  void Serialize(CArchive& ar) override;
  void OnCommand(int nID, int nCode) override;
  void OnHScroll(int nSBCode, int nPos, int nCtrlID) override;

  static constexpr double kRate = 11025.0;
  // Pictures larger than this are cut; nothing larger is held.
  static constexpr int32_t kMaxSide = 4096;

  // The longest call sign sent. Call signs with a portable prefix and suffix
  // ("VP2E/DL1ABC/MM") stay under 20 characters; 32 leaves room for a "DE"
  // and takes some 40 s in Morse, longer than many a picture.
  static constexpr size_t kMaxCallsign = 32;
  // The call sign cut to kMaxCallsign bytes, never inside a UTF-8 character.
  static std::string LimitCallsign(const std::string& str);

  // Stored settings.
  int32_t m_nVis = 60;
  std::string m_strCallsign;
  int32_t m_bCWID = 0;
  double m_dAmplitude = 0.5;

  // The picture received so far and where the transmission is.
  sstv::SPicture m_picture;
  EState m_eState = EState::Collecting;
  int32_t m_nNextLine = 0;  // next sent line; -1 before the VIS

 private:
  void RefreshPanel();
  void ShowStatus();
  bool AddLine(const CDspRecordRef& in);
  void BeginSending();
  // Puts out the next piece of the transmission; false once all is out.
  bool SendNext();
  void PutSamples(const std::vector<double>& samples);

  std::string m_strTitle;
  const sstv::SMode* m_pMode = nullptr;
  sstv::SPicture m_fitted;
  std::unique_ptr<sstv::CEncoder> m_pEncoder;
  std::unique_ptr<sstv::CBandLimiter> m_pLimiter;
  bool m_bCWSent = false;
  bool m_bFirstSamples = true;
};
