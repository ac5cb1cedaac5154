/*
 * Plays a sound file as mono records at 11025 samples per second. Start opens the file and picks
 * one of three paths: whole-number decimation of 8 or 16 bit PCM, conversion of such PCM through
 * the resampler, or the general sound-file reader, whose frames are resampled or passed through.
 * Process then fills one record per call through ReadDecimated or ReadResampled, chosen by
 * m_nDecimation. The paths share m_nSamplesRemaining, which counts output samples still owed and
 * ends the run at zero. CloseInput returns the shared state to idle, and runs before each start
 * and after each refusal or read failure.
 */
#include "modules/audio/ActionWaveFile.h"

#include <algorithm>
#include <cstring>

#include "framework/Archive.h"
#include "engine/SampleRates.h"
#include "framework/Format.h"
#include "framework/MessageSource.h"
#include "framework/RegularFile.h"
#include "kernels/Resampler.h"
#include "kernels/WaveSamples.h"
#include "modules/audio/WaveFileDialog.h"
#include "sound/SoundFileReader.h"

namespace {
constexpr uint32_t kOutputRate = 11025;
// Frames held in m_mono at once, ahead of the resampler or the pass-through copy.
constexpr size_t kMonoBlock = 1 << 16;

// The WAVE entry first, then every sound file the reader knows.
const char* WaveFilter() {
  // Static, because the returned pointer must outlive this call.
  static const std::string str =
      "WAVE files (*.WAV)|*.WAV|Sound files|" + CSoundFileReader::FilterPatterns() + "|All files (*.*)|*.*||";
  return str.c_str();
}

// "<what> has a sample rate of N Hz; only rates from 1000 to 768000 Hz can be read."
std::string RateRefusal(const std::string& strWhat, uint32_t nRate) {
  return FormatLimited(511, "%s has a sample rate of %u Hz; only rates from %.0f to %.0f Hz can be read.",
                       strWhat.c_str(), nRate, kMinSampleRate, kMaxSampleRate);
}

}  // namespace

CActionWaveFile::CActionWaveFile()
    : CFileAction("Wave File - ", WaveFilter(), false, IDC_WAVE_FILENAME, IDC_WAVEFILE_OPEN) {
  m_strName = "Wave File";
  m_strDescription =
      "This module opens a WAVE file and converts it to DSP records. The input file can be 8 or 16 bits per sample "
      "and recorded at 11.025, 22.050 or 44.1 kHz sample rate. The output records are normalized so that the "
      "maximum signal value is +1.0 and the minimum value is -1.0.";
}

CActionWaveFile::~CActionWaveFile() = default;

void CActionWaveFile::CreatePanel() {
  if (!CreateDialogPanel(IDI_WAVEFILE, kWaveFileDialog)) return;
  RefreshPanel();
  ActivatePanel();
}

// Keeps the reader and resampler objects for the next run but closes what they hold. The sound
// reader must not stay open: FillMono and ReadResampled ask it first, so a later PCM run would
// take its samples from the old file. With m_nSamplesRemaining at zero, Process returns false
// until Start succeeds again.
void CActionWaveFile::CloseInput() {
  m_file.Close();
  if (m_pSound) m_pSound->Close();
  m_bSoundEnded = false;
  m_bPassThrough = false;
  m_nSamplesRemaining = 0;
  m_nBytesLeft = 0;
  m_nRawPos = m_nRawLen = 0;
  m_nMonoPos = m_nMonoLen = 0;
  if (m_pResampler) m_pResampler->Destroy();
}

// A change of step drops the open input, so playing on needs a new Start.
void CActionWaveFile::SetStep(int32_t nStep) {
  CAction::SetStep(nStep);
  CloseInput();
}

void CActionWaveFile::Stop() { CloseInput(); }

bool CActionWaveFile::Refuse(const std::string& strText) {
  // A refused run is never stopped, so the file is closed here.
  CloseInput();
  Warn(strText);
  return false;
}

// Tests the header in the order the later steps depend on, and hands whatever the PCM path does
// not read to StartSoundFile. The sample counters are set last, when nothing can be refused any
// more.
bool CActionWaveFile::Start(int32_t nStep, bool bHasInput) {
  CAction::Start(nStep, bHasInput);
  CloseInput();
  m_nProduced = 0;
  if (bHasInput) return Refuse("This module does not accept an input.");
  if (m_strPath.empty()) return Refuse("No file selected.");
  const std::string strFile = ResolvedPath(m_strPath);
  const CMessageSource about = CMessageSource::AboutFile(strFile);
  // A file that is not there, or cannot be read, is not called an invalid WAVE file.
  if (const std::string strWhy = FileReadProblem(strFile); !strWhy.empty()) return Refuse(strWhy);
  if (!m_file.Open(strFile, CRiffFile::modeRead, kFourCCWave))
    return StartSoundFile("The file is not a valid WAVE file.", false);

  const uint32_t nFmtSize = m_file.FindChunk(kFourCCFmt);
  if (nFmtSize == 0) return Refuse("The WAVE file has no format information.");
  // Read the whole chunk without holding it: only its first 16 bytes count.
  uint8_t fmt[CWaveFormat::kBytes] = {};
  uint8_t scratch[4096];
  uint32_t nRead = 0;
  while (nRead < nFmtSize) {
    const uint32_t nWant = std::min<uint32_t>(nFmtSize - nRead, sizeof scratch);
    const int32_t r = m_file.Read(scratch, static_cast<int32_t>(nWant));
    if (r <= 0) break;
    // A read may come back short, so the copy continues at nRead. If the first read gives 10
    // bytes, the next one adds at most 6 at offset 10, and later bytes are only counted.
    if (nRead < sizeof fmt) std::memcpy(fmt + nRead, scratch, std::min<size_t>(r, sizeof fmt - nRead));
    nRead += static_cast<uint32_t>(r);
  }
  // A chunk shorter than the 16 bytes of fields has no format to read either.
  if (nRead < nFmtSize || nFmtSize < CWaveFormat::kBytes) return Refuse("The WAVE file format could not be read.");
  m_format.FromBytes(fmt);
  // Float, extensible and wider PCM files are the sound-file reader's.
  if (m_format.wFormatTag != 1) return StartSoundFile("The WAVE file is not in PCM format.", true);
  if (m_format.wBitsPerSample != 8 && m_format.wBitsPerSample != 16)
    return StartSoundFile(FormatLimited(255, "The WAVE file has %u bits per sample; only 8 and 16 bits can be read.",
                                        static_cast<unsigned>(m_format.wBitsPerSample)),
                          true);
  // Zero channels would make m_nFrameBytes zero, and the frame count below divides by it.
  if (m_format.nChannels == 0) return Refuse("The WAVE file has no channels.");
  if (m_format.nSamplesPerSec == 0) return Refuse("The WAVE file has no sample rate.");
  if (!IsUsableSampleRate(m_format.nSamplesPerSec)) return Refuse(RateRefusal("The WAVE file", m_format.nSamplesPerSec));
  m_file.Ascend();

  const uint32_t nDataSize = m_file.FindChunk(kFourCCData);
  // A chunk that says more than the file holds plays what is there.
  const int64_t nAvailable = std::max<int64_t>(0, m_file.GetFileSize() - m_file.GetPosition());
  // From here on sizes are 64 bit, so the products and differences below do not wrap as 32-bit
  // ones could.
  m_nDataSize = std::min<int64_t>(nDataSize, nAvailable);
  if (m_nDataSize == 0) return Refuse("The WAVE file has no data.");

  // One sample for each channel: 16 bits in stereo make 2 * 2 = 4 bytes.
  m_nFrameBytes = static_cast<size_t>(m_format.wBitsPerSample / 8) * m_format.nChannels;
  const int64_t nFrames = m_nDataSize / static_cast<int64_t>(m_nFrameBytes);
  // These rates are whole multiples of 11025 and need no resampler. Zero marks the other rates and
  // sends Process to ReadResampled.
  switch (m_format.nSamplesPerSec) {
    case 11025:
      m_nDecimation = 1;
      break;
    case 22050:
      m_nDecimation = 2;
      break;
    case 44100:
      m_nDecimation = 4;
      break;
    default:
      m_nDecimation = 0;
      break;
  }
  if (m_nDecimation > 0) {
    // Each output sample is the last frame of a group; a partial group at the end is not read.
    m_nTotalSamples = nFrames / m_nDecimation;
    // Only whole groups are counted. 4010 bytes of 16-bit stereo at 44100 Hz hold 1002 frames,
    // which give 250 samples, so 250 * 4 * 4 = 4000 bytes are read and the last 10 are left.
    m_nBytesLeft = m_nTotalSamples * m_nDecimation * static_cast<int64_t>(m_nFrameBytes);
  } else {
    if (!m_pResampler) m_pResampler = std::make_unique<CResampler>();
    if (!m_pResampler->Create(m_format.nSamplesPerSec, kOutputRate))
      return Refuse(FormatLimited(255, "The WAVE file's rate of %u samples per second cannot be converted to 11025.",
                                  m_format.nSamplesPerSec));
    m_nTotalSamples = CResampler::OutputLength(nFrames, m_format.nSamplesPerSec, kOutputRate);
    // Every whole frame goes to the resampler; only the bytes of an incomplete last frame are
    // dropped.
    m_nBytesLeft = nFrames * static_cast<int64_t>(m_nFrameBytes);
    m_mono.resize(kMonoBlock);
  }
  m_raw.resize(kReadBlock);
  m_nSamplesRemaining = m_nTotalSamples;
  m_nSequence = 0;
  return true;
}

// Second half of Start for files the PCM path does not take. strRefusal is the message used if the
// reader does not know the file either; bWave says the file was already recognised as WAVE, so
// that message also wins over the reader's own reason.
bool CActionWaveFile::StartSoundFile(const std::string& strRefusal, bool bWave) {
  m_file.Close();
  if (!m_pSound) m_pSound = std::make_unique<CSoundFileReader>();
  std::string strWhy;
  switch (m_pSound->Open(ResolvedPath(m_strPath), strWhy)) {
    case CSoundFileReader::openOK:
      break;
    case CSoundFileReader::openNotSound:
      return Refuse(strRefusal);
    case CSoundFileReader::openDamaged:
      // A WAVE file keeps the refusal of what this source found wrong with it.
      if (bWave) return Refuse(strRefusal);
      return Refuse(FormatLimited(511, "The sound file %s cannot be read: %s.", FileTitleOf(m_strPath).c_str(),
                                  strWhy.c_str()));
  }
  const uint32_t nRate = static_cast<uint32_t>(m_pSound->GetRate());
  if (!IsUsableSampleRate(nRate)) return Refuse(RateRefusal("The sound file " + FileTitleOf(m_strPath), nRate));
  m_format = CWaveFormat{};
  // Capped because the field has 16 bits: 65536 channels would otherwise be stored as 0.
  m_format.nChannels = static_cast<uint16_t>(std::min(m_pSound->GetChannels(), 0xFFFF));
  m_format.nSamplesPerSec = nRate;
  // Selects ReadResampled even at 11025 Hz, since the reader delivers mono frames and not raw
  // bytes to decimate.
  m_nDecimation = 0;
  m_bPassThrough = nRate == kOutputRate;
  if (!m_bPassThrough) {
    if (!m_pResampler) m_pResampler = std::make_unique<CResampler>();
    if (!m_pResampler->Create(nRate, kOutputRate))
      return Refuse(FormatLimited(511, "The sound file %s has a rate of %u samples per second, which cannot be "
                                  "converted to 11025.", FileTitleOf(m_strPath).c_str(), nRate));
  }
  // A stream that does not say its length is read to its end.
  const int64_t nFrames = m_pSound->GetFrames();
  if (nFrames < 0)
    m_nTotalSamples = kUnknownLength;
  else
    m_nTotalSamples = m_bPassThrough ? nFrames : CResampler::OutputLength(nFrames, nRate, kOutputRate);
  // The unknown length is exempted by name, so this test holds whatever value stands for it.
  if (m_nTotalSamples <= 0 && m_nTotalSamples != kUnknownLength) return Refuse("The WAVE file has no data.");
  m_nDataSize = 0;
  m_nBytesLeft = 0;
  m_mono.resize(kMonoBlock);
  // With no known length the count can't run out first; ReadResampled sets it to zero when the
  // stream ends.
  m_nSamplesRemaining = m_nTotalSamples == kUnknownLength ? INT64_MAX : m_nTotalSamples;
  m_nSequence = 0;
  return true;
}

// Truncated to a whole number: 250 of 1000 samples played give 25. A stream of unknown length
// reports the reader's own progress instead. A file that ends early jumps to 100, because its
// remaining count is then cleared.
int CActionWaveFile::PercentDone() const {
  if (m_nTotalSamples == kUnknownLength) return m_pSound ? static_cast<int>(100.0 * m_pSound->GetFractionRead()) : 0;
  if (m_nTotalSamples <= 0) return 0;
  return static_cast<int>(100.0 * static_cast<double>(m_nTotalSamples - m_nSamplesRemaining) /
                          static_cast<double>(m_nTotalSamples));
}

// Replaces the mono block, so it may be called only when the old one is used up. False means a
// failed raw read. The end of a sound file is instead true with m_nMonoLen at 0.
bool CActionWaveFile::FillMono() {
  if (m_pSound && m_pSound->IsOpen()) {
    m_nMonoLen = m_pSound->ReadMono(m_mono.data(), m_mono.size());
    m_nMonoPos = 0;
    return true;
  }
  if (!FillBuffer(m_nFrameBytes)) return false;
  const size_t k = std::min((m_nRawLen - m_nRawPos) / m_nFrameBytes, m_mono.size());
  // The group size is 1 here: all frames are kept, and the rate change is left to the resampler.
  ConvertWaveFrames(m_raw.data() + m_nRawPos, m_format.wBitsPerSample, m_format.nChannels, 1, k, m_mono.data());
  m_nRawPos += k * m_nFrameBytes;
  m_nMonoPos = 0;
  m_nMonoLen = k;
  return true;
}

// Makes nNeed unread bytes available at m_nRawPos if the data still has them. At the end of the
// data it returns true with fewer, so callers must count what is held. False is only for a read
// that failed while bytes were still due.
bool CActionWaveFile::FillBuffer(size_t nNeed) {
  if (m_nRawLen - m_nRawPos >= nNeed) return true;
  if (m_nRawPos > 0) {
    // Moves the unread tail to the front to make room behind it: with 10 bytes held and 8 used,
    // the last 2 go to offset 0 and reading continues at 2.
    std::memmove(m_raw.data(), m_raw.data() + m_nRawPos, m_nRawLen - m_nRawPos);
    m_nRawLen -= m_nRawPos;
    m_nRawPos = 0;
  }
  while (m_nRawLen < nNeed && m_nBytesLeft > 0) {
    // Asks for as much as the buffer can take, not just nNeed, to keep the number of reads low.
    const int64_t nWant = std::min<int64_t>(static_cast<int64_t>(m_raw.size() - m_nRawLen), m_nBytesLeft);
    const int32_t r = m_file.Read(m_raw.data() + m_nRawLen, static_cast<int32_t>(nWant));
    if (r <= 0) return false;  // the file changed under us, or a read error
    m_nRawLen += static_cast<size_t>(r);
    m_nBytesLeft -= r;
  }
  return true;
}

// Returns the samples written, fewer than nMax only at the end, or -1 on a read failure, when
// samples already written in this call are given up with the record.
int32_t CActionWaveFile::ReadDecimated(double* pOut, int32_t nMax) {
  const size_t nGroup = m_nFrameBytes * static_cast<size_t>(m_nDecimation);
  int32_t n = 0;
  while (n < nMax && m_nSamplesRemaining > 0) {
    if (!FillBuffer(nGroup)) return -1;
    const size_t nHeld = (m_nRawLen - m_nRawPos) / nGroup;
    if (nHeld == 0) {
      m_nSamplesRemaining = 0;
      break;
    }
    // The smallest of room, samples owed and groups held. With 500 of 512 written, 3000 owed and
    // 40 held, k is 12.
    const size_t k = std::min<size_t>({static_cast<size_t>(nMax - n), static_cast<size_t>(m_nSamplesRemaining), nHeld});
    ConvertWaveFrames(m_raw.data() + m_nRawPos, m_format.wBitsPerSample, m_format.nChannels, m_nDecimation, k,
                      pOut + n);
    m_nRawPos += k * nGroup;
    n += static_cast<int32_t>(k);
    m_nSamplesRemaining -= static_cast<int64_t>(k);
  }
  return n;
}

// Serves both the resampled PCM data and the sound-file reader. Each round refills the mono block
// if it is empty, then copies or converts from it. Returns as ReadDecimated does.
int32_t CActionWaveFile::ReadResampled(double* pOut, int32_t nMax) {
  int32_t n = 0;
  const bool bSound = m_pSound && m_pSound->IsOpen();
  while (n < nMax && m_nSamplesRemaining > 0) {
    // Refills only an empty block. Once the source has ended the block stays empty, which is what
    // starts the draining of the resampler below.
    if (m_nMonoPos == m_nMonoLen && (bSound ? !m_bSoundEnded : m_nBytesLeft > 0 || m_nRawLen > m_nRawPos)) {
      if (!FillMono()) return -1;
      // A compressed or damaged file may hold fewer frames than it said.
      if (bSound && m_nMonoLen == 0) m_bSoundEnded = true;
    }
    if (m_bPassThrough) {
      const size_t k = std::min<size_t>(
          {m_nMonoLen - m_nMonoPos, static_cast<size_t>(nMax - n), static_cast<size_t>(m_nSamplesRemaining)});
      // There is room and samples are still owed here, so zero can only mean an empty block: the
      // stream is over.
      if (k == 0) {
        m_nSamplesRemaining = 0;
        break;
      }
      for (size_t i = 0; i < k; ++i) pOut[n + static_cast<int32_t>(i)] = m_mono[m_nMonoPos + i];
      m_nMonoPos += k;
      n += static_cast<int32_t>(k);
      m_nSamplesRemaining -= static_cast<int64_t>(k);
      continue;
    }
    // Limited by the samples owed, so the resampler's tail cannot run past the length announced by
    // Start.
    const size_t nWant = static_cast<size_t>(std::min<int64_t>(nMax - n, m_nSamplesRemaining));
    size_t nConsumed = 0;
    const bool bInput = m_nMonoPos < m_nMonoLen;
    // A null input asks for the samples the resampler still holds after the last frame.
    const int64_t r = m_pResampler->Process(bInput ? m_mono.data() + m_nMonoPos : nullptr, m_nMonoLen - m_nMonoPos,
                                            nConsumed, pOut + n, nWant);
    // Consuming input without output is normal, but neither consuming nor producing would repeat
    // this loop forever, so it counts as a failure.
    if (r < 0 || (bInput && r == 0 && nConsumed == 0)) return -1;
    m_nMonoPos += nConsumed;
    n += static_cast<int32_t>(r);
    m_nSamplesRemaining -= r;
    if (!bInput && r == 0) m_nSamplesRemaining = 0;  // drained: the converter gave all it had
  }
  return n;
}

// Makes one record per call and returns false when there is nothing more to play. The last record
// may be partly filled, with m_nCount telling how far.
bool CActionWaveFile::Process(int32_t, int32_t) {
  CDialogModel* pPanel = GetPanel();
  if (m_nSamplesRemaining <= 0 || (!m_file.IsOpen() && !(m_pSound && m_pSound->IsOpen()))) {
    if (pPanel) pPanel->SetText(IDC_WAVE_PROGRESS, "");
    return false;
  }
  CDspRecordRef rec;
  rec.NewRecord();
  rec->Allocate(kRecordSize, dspDOUBLE);
  rec->m_nSequence = m_nSequence++;
  const int32_t n =
      m_nDecimation > 0 ? ReadDecimated(rec->Doubles(), kRecordSize) : ReadResampled(rec->Doubles(), kRecordSize);
  if (n < 0) {
    // Cut short or unreadable under the run: what was played is not all of it.
    CloseInput();
    const CMessageSource about = CMessageSource::AboutFile(ResolvedPath(m_strPath));
    return FailRun("Error reading from WAVE file");
  }
  // Reached when a stream of unknown length, or one shorter than announced, ended exactly with the
  // previous record; no empty record is sent on.
  if (n == 0) {
    if (pPanel) pPanel->SetText(IDC_WAVE_PROGRESS, "");
    return false;
  }
  rec->m_nCount = n;
  m_nProduced += n;
  PutOutput(rec);
  if (pPanel)
    SetItemPrintf(IDC_WAVE_PROGRESS, "%%Done: %d", PercentDone());
  return true;
}
