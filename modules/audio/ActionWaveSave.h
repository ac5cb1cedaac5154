// The WAVE file writer: appends every dspDOUBLE record that passes to a
// 16-bit mono PCM file at 11025 samples per second and passes the record on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "modules/audio/FileAction.h"
#include "sound/RiffFile.h"

class CActionWaveSave : public CFileAction {
 public:
  CActionWaveSave();
  ~CActionWaveSave() override;

  void CreatePanel() override;
  bool Start(int32_t nStep, bool bHasInput) override;
  bool Process(int32_t nPosition, int32_t nReserved) override;
  void Stop() override;

  // "512 samples", "1,000 samples", "12,345,678 samples".
  static std::string FormatSampleCount(int32_t nCount);

  int32_t m_nSamplesWritten = 0;

  const CRiffFile& GetFile() const { return m_file; }
  CRiffFile& GetFile() { return m_file; }

 private:
  bool Refuse(const std::string& strText);
  // Once a second of the host's clock the sizes on disk follow what was
  // written: a crash leaves a valid WAVE of all but the last second.
  bool KeepSizesCurrent();
  // Ends the run for a write that failed, naming the file.
  bool FailWriting();

  CRiffFile m_file;
  int32_t m_nSamplesSized = 0;
  int64_t m_nSizedAt = 0;
  std::vector<uint8_t> m_pcm;
};
