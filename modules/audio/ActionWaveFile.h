// The WAVE file source: plays an 8- or 16-bit PCM WAVE file into the process
// list as dspDOUBLE records of up to 512 samples at 11025 samples per second.
// 22050 and 44100 files keep every second or fourth sample; files at other
// rates go through a resampler; several channels are mixed to their mean.
// Every other sound file the sound-file reader knows (24-bit, float, FLAC,
// Ogg, ...) is mixed to mono the same way and resampled to 11025.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/SampleSource.h"
#include "modules/audio/FileAction.h"
#include "sound/RiffFile.h"

class CResampler;
class CSoundFileReader;

class CActionWaveFile : public CFileAction, public CSampleSource {
 public:
  CActionWaveFile();
  ~CActionWaveFile() override;

  void CreatePanel() override;
  void SetStep(int32_t nStep) override;
  bool Start(int32_t nStep, bool bHasInput) override;
  bool Process(int32_t nPosition, int32_t nReserved) override;
  void Stop() override;

  int64_t GetSamplesProduced() const override { return m_nProduced; }

  // Records hold up to this many samples.
  static constexpr int32_t kRecordSize = 512;
  // Raw bytes read from the file at a time.
  static constexpr size_t kReadBlock = 1 << 20;

  CWaveFormat m_format;
  int64_t m_nDataSize = 0;  // bytes of sound the file really holds
  // In output samples (at 11025 per second); kUnknownLength for a sound
  // file that does not say its length.
  static constexpr int64_t kUnknownLength = -1;
  int64_t m_nTotalSamples = 0;
  int64_t m_nSamplesRemaining = 0;
  int32_t m_nSequence = 0;

 private:
  void CloseInput();
  bool Refuse(const std::string& strText);
  // Fills the raw buffer so that at least nNeed bytes are held (fewer at the
  // end of the data); FALSE on a read error.
  bool FillBuffer(size_t nNeed);
  int32_t ReadDecimated(double* pOut, int32_t nMax);
  int32_t ReadResampled(double* pOut, int32_t nMax);
  // Opens the file through the sound-file reader; strRefusal is the message
  // to give when the reader does not know the format either (or cannot read
  // it, for a RIFF WAVE file: bWave).
  bool StartSoundFile(const std::string& strRefusal, bool bWave);
  // Refills m_mono from the file; FALSE on a read error.
  bool FillMono();
  // Of the file read so far, for the panel.
  int PercentDone() const;

  CRiffFile m_file;
  int m_nDecimation = 0;  // 1, 2 or 4; 0 when the resampler is used
  size_t m_nFrameBytes = 0;
  int64_t m_nBytesLeft = 0;  // data bytes not yet read from the file
  std::vector<uint8_t> m_raw;
  size_t m_nRawPos = 0;
  size_t m_nRawLen = 0;
  std::unique_ptr<CResampler> m_pResampler;
  std::unique_ptr<CSoundFileReader> m_pSound;  // open while a sound file plays
  bool m_bPassThrough = false;                  // a sound file already at 11025
  bool m_bSoundEnded = false;                   // the sound file has given all it holds
  std::vector<float> m_mono;  // resampler input
  size_t m_nMonoPos = 0;
  size_t m_nMonoLen = 0;
  int64_t m_nProduced = 0;
};
