/*
 * Writes incoming records to disk as 16-bit PCM and hands each one on once its samples are in the
 * file. Start lays down the format chunk and leaves an empty data chunk open; Process appends to
 * that chunk, so it depends on a Start that succeeded, and Stop completes the chunk and closes the
 * file. Two sample counts, written and sized, tell whether the sizes on disk lag behind the data.
 * Refuse reports what goes wrong in Start, while failures during the run end it through FailRun.
 */
#include "modules/audio/ActionWaveSave.h"

#include "framework/Archive.h"
#include "framework/Format.h"
#include "framework/MessageSource.h"
#include "framework/RegularFile.h"
#include "kernels/WaveSamples.h"
#include "modules/audio/WaveFileDialog.h"

namespace {
constexpr const char* kWaveFilter = "WAVE files (*.WAV)|*.WAV|All files (*.*)|*.*||";

}  // namespace

CActionWaveSave::CActionWaveSave()
    : CFileAction("Wave Save - ", kWaveFilter, true, IDC_WAVE_FILENAME, IDC_WAVESAVE_SELECT) {
  m_strName = "Wave File Save";
  m_strDescription =
      "This module saves DSP records as a WAVE file. The output file is 16 bits per sample 11.025 kHz sample rate. "
      "An input signal level of 1.0 corresponds to maximum output level.";
}

CActionWaveSave::~CActionWaveSave() = default;

void CActionWaveSave::CreatePanel() {
  if (!CreateDialogPanel(IDI_WAVESAVE, kWaveSaveDialog)) return;
  RefreshPanel();
  ActivatePanel();
}

bool CActionWaveSave::Refuse(const std::string& strText) {
  // Closed at once, so that the next run can open the file again.
  m_file.Close();
  Warn(strText);
  return false;
}

bool CActionWaveSave::Start(int32_t nStep, bool bHasInput) {
  CAction::Start(nStep, bHasInput);
  if (!bHasInput) return Refuse("This module requires an input.");
  if (m_strPath.empty()) return Refuse("No file selected.");
  // A run that another module refused after this one started left the file open.
  m_file.Close();
  const CMessageSource about = CMessageSource::AboutFile(m_strPath);
  if (!m_file.Open(m_strPath, CRiffFile::modeWrite, kFourCCWave)) {
    // Saved before any other call, since a later library call may overwrite errno.
    const int nError = errno;
    return Refuse(CMessageSource::WithReason("The output file could not be opened.", OpenErrorText(nError)));
  }
  if (!m_file.CreateChunk(kFourCCFmt, CWaveFormat::kBytes)) return Refuse("Failed to create fmt chunk");
  CWaveFormat fmt;
  fmt.wFormatTag = 1;
  fmt.nChannels = 1;
  fmt.nSamplesPerSec = 11025;
  fmt.nAvgBytesPerSec = 22050;
  fmt.nBlockAlign = 2;
  fmt.wBitsPerSample = 16;
  uint8_t b[CWaveFormat::kBytes];
  fmt.ToBytes(b);
  if (m_file.Write(b, sizeof b) < static_cast<int32_t>(sizeof b))
    return Refuse("The WAVE file format chunk could not be written.");
  m_file.Ascend();
  // The final length is not known yet, so the chunk starts at size 0 and stays open for Process to
  // append to.
  if (!m_file.CreateChunk(kFourCCData, 0)) return Refuse("Failed to create data chunk");
  m_nSamplesWritten = 0;
  m_nSamplesSized = 0;
  m_nSizedAt = QuibHost().QueryPerformanceCounter();
  return true;
}

bool CActionWaveSave::FailWriting() {
  const CMessageSource about = CMessageSource::AboutFile(m_strPath);
  return FailRun("Error writing to WAVE file");
}

bool CActionWaveSave::KeepSizesCurrent() {
  if (m_nSamplesSized == m_nSamplesWritten || !m_file.IsWriting()) return true;
  const int64_t nNow = QuibHost().QueryPerformanceCounter();
  // The counter's frequency is its ticks per second, so less than one second since the last update
  // counts as success without touching the file.
  if (nNow - m_nSizedAt < QuibHost().QueryPerformanceFrequency()) return true;
  m_nSizedAt = nNow;
  m_nSamplesSized = m_nSamplesWritten;
  return m_file.UpdateSizes();
}

bool CActionWaveSave::Process(int32_t, int32_t) {
  CDspRecordRef rec;
  // An idle input still gets the sizes updated, so the last samples before a pause do not stay
  // uncounted.
  if (!GetInput(rec)) return KeepSizesCurrent() || FailWriting();
  if (rec->m_nType != dspDOUBLE) return FailRun("This module requires dspDOUBLE data");
  // A negative count is taken as 0. At two bytes a sample, a record of 512 samples fills 1024
  // bytes.
  const int32_t n = rec->m_nCount > 0 ? rec->m_nCount : 0;
  m_pcm.resize(2 * static_cast<size_t>(n));
  ConvertToWave16(rec->Doubles(), static_cast<size_t>(n), m_pcm.data());
  // A full disk, a file size limit and the 4 GB that RIFF sizes can say all
  // end the run as a failure; Stop completes what reached the file.
  if (m_file.Write(m_pcm.data(), 2 * n) != 2 * n) return FailWriting();
  m_nSamplesWritten += n;
  if (!m_file.Flush() || !KeepSizesCurrent()) return FailWriting();
  if (GetPanel()) GetPanel()->SetText(IDC_WAVE_PROGRESS, FormatSampleCount(m_nSamplesWritten));
  PutOutput(rec);
  return true;
}

void CActionWaveSave::Stop() {
  // After a refused Start the file is already closed and nothing is left to complete.
  if (!m_file.IsOpen()) return;
  const bool bSized = m_file.Ascend() == CRiffFile::errNone;
  const bool bClosed = m_file.Close();
  // A write that failed before has said so already.
  if ((!bSized || !bClosed) && !HasRunFailed()) FailWriting();
}

std::string CActionWaveSave::FormatSampleCount(int32_t k) {
  std::string s;
  bool bGrouped = false;
  // Once a group is out, the lower ones are padded to three digits and printed even when zero:
  // 1000005 gives "1,", then "000,", then "005 samples".
  if (k >= 1000000) {
    s += FormatLimited(31, "%d,", k / 1000000);
    k %= 1000000;
    bGrouped = true;
  }
  if (k >= 1000 || bGrouped) {
    s += FormatLimited(31, bGrouped ? "%3.3d," : "%d,", k / 1000);
    k %= 1000;
    bGrouped = true;
  }
  s += FormatLimited(31, bGrouped ? "%3.3d samples" : "%d samples", k);
  return s;
}
