// The WAVE file writer: appends every dspDOUBLE record that passes to a
// 16-bit mono PCM file at 11025 samples per second and passes the record on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/RiffFile.h"
#include "engine/Action.h"

class CActionWaveSave : public CAction {
 public:
  CActionWaveSave();
  ~CActionWaveSave() override;

  void OnPanelOK() override;
  void OnPanelCancel() override;
  void CreatePanel() override;
  bool Start(int32_t nStep, bool bHasInput) override;
  bool Process(int32_t nPosition, int32_t nReserved) override;
  void Stop() override;
  const char* GetTitle() override;
  void Serialize(CArchive& ar) override;
  void OnCommand(int nID, int nCode) override;

  // "512 samples", "1,000 samples", "12,345,678 samples".
  static std::string FormatSampleCount(int32_t nCount);

  std::string m_strPath;
  std::string m_strFileTitle = "(none)";
  std::string m_strPendingPath;
  int32_t m_nSamplesWritten = 0;

  const CRiffFile& GetFile() const { return m_file; }

 private:
  void RefreshPanel();
  void OnSelect();
  bool Refuse(const std::string& strText);

  CRiffFile m_file;
  std::vector<uint8_t> m_pcm;
  std::string m_strTitle;
};
