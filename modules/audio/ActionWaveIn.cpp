#include "modules/audio/ActionWaveIn.h"

#include <algorithm>
#include <cmath>

#include "engine/SampleRates.h"
#include "framework/Archive.h"
#include "kernels/WaveSamples.h"
#include "modules/audio/WaveDeviceDialogs.h"

namespace {
// Letters A to Z compare without case; nothing else is folded.
bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

CPcmFormat CaptureFormat(uint16_t nBits) {
  CPcmFormat f;
  f.wFormatTag = 1;
  f.nChannels = 1;
  f.nSamplesPerSec = 11025;
  f.wBitsPerSample = nBits;
  f.nBlockAlign = static_cast<uint16_t>(nBits / 8);
  f.nAvgBytesPerSec = 11025u * (nBits / 8);
  return f;
}
}  // namespace

CActionWaveIn::CActionWaveIn() {
  m_strName = "Wave Input Device";
  m_strDescription =
      "This module opens a WAVE input device and converts the WAVE data to DSP records. The input format is set to "
      "be 16 bits per sample or 8 bits per sample if 16 bits is not supported by the device. Sampling is done at "
      "11.025 kHz sample rate. The output records are normalized so that the maximum signal value is +1.0 and the "
      "minimum value is -1.0.";
  m_format = CaptureFormat(16);
  m_dClockFrequency = static_cast<double>(QuibHost().QueryPerformanceFrequency());
}

CActionWaveIn::~CActionWaveIn() {
  RemoveSoundDevicesListener(this);
  // The device stops before the wave it records into goes.
  m_waveIn.Close();
}

const char* CActionWaveIn::GetTitle() {
  m_strTitle = "Wave In - " + m_strDeviceName;
  return m_strTitle.c_str();
}

void CActionWaveIn::Serialize(CArchive& ar) {
  CAction::Serialize(ar);
  if (ar.IsStoring())
    ar << m_strDeviceName << m_dSampleRate;
  else
    ar >> m_strDeviceName >> m_dSampleRate;
  // A rate that is no rate, or none a sound card runs at, could never be
  // measured again (the measurement follows within a factor of two): start
  // from the nominal one.
  if (ar.IsLoading() && !IsUsableSampleRate(m_dSampleRate)) m_dSampleRate = 11025.0;
}

void CActionWaveIn::ReadDevices() {
  m_bListed = true;
  CSoundSystem* pSystem = QuibSoundSystem();
  const int nCount = pSystem ? pSystem->GetInputDeviceCount() : 0;
  m_nDeviceCount = nCount > 0 ? nCount : 0;
  if (m_nDeviceCount == 0) return;
  m_devices.clear();
  for (int i = 0; i < m_nDeviceCount; ++i) {
    CSoundDeviceCaps caps;
    pSystem->GetInputDeviceCaps(i, caps);
    m_devices.push_back(caps);
  }
}

bool CActionWaveIn::ListDevices() {
  ReadDevices();
  if (m_nDeviceCount == 0) {
    Warn("There are no suitable input devices");
    return false;
  }
  if (CDialogModel* p = GetPanel()) {
    p->ResetContent(IDC_WAVEIN_DEVICE);
    for (const CSoundDeviceCaps& caps : m_devices) p->AddString(IDC_WAVEIN_DEVICE, caps.strName);
    p->SetCurSel(IDC_WAVEIN_DEVICE, 0);
  }
  return true;
}

int CActionWaveIn::FindDevice(const std::string& strName) const {
  for (size_t i = 0; i < m_devices.size() && static_cast<int32_t>(i) < m_nDeviceCount; ++i)
    if (EqualNoCase(m_devices[i].strName, strName)) return static_cast<int>(i);
  return -1;
}

void CActionWaveIn::CreatePanel() {
  if (!CreateDialogPanel(IDI_WAVEIN, kWaveInDialog)) return;
  CDialogModel* p = GetPanel();
  ListDevices();
  AddSoundDevicesListener(this);
  const std::string strStored = m_strDeviceName;
  for (int i = 0; i < p->GetCount(IDC_WAVEIN_DEVICE); ++i) {
    if (EqualNoCase(p->GetItemText(IDC_WAVEIN_DEVICE, i), m_strDeviceName)) {
      p->SetCurSel(IDC_WAVEIN_DEVICE, i);
      break;
    }
  }
  TakeOverSelection();
  p->SetText(IDC_WAVEIN_RATE, "");
  if (!strStored.empty() && p->GetCount(IDC_WAVEIN_DEVICE) > 0 && !EqualNoCase(strStored, m_strDeviceName)) {
    const std::string strNote = "Device " + strStored + " not found; using " + m_strDeviceName;
    p->SetText(IDC_WAVEIN_RATE, strNote);
    QuibHost().ShowStatus(strNote);
  }
  ActivatePanel();
}

void CActionWaveIn::OnSoundDevicesChanged() {
  CDialogModel* p = GetPanel();
  if (!p) return;
  ReadDevices();
  // No devices at all: the list stays as it was, as when the panel is made.
  if (m_nDeviceCount == 0) return;
  p->ResetContent(IDC_WAVEIN_DEVICE);
  for (const CSoundDeviceCaps& caps : m_devices) p->AddString(IDC_WAVEIN_DEVICE, caps.strName);
  const int n = FindDevice(m_strDeviceName);
  p->SetCurSel(IDC_WAVEIN_DEVICE, n >= 0 ? n : 0);
}

void CActionWaveIn::TakeOverSelection() {
  SetStep(0);
  CDialogModel* p = GetPanel();
  // Without a device to choose the document keeps the name it has.
  const int nSel = p ? p->GetCurSel(IDC_WAVEIN_DEVICE) : -1;
  if (nSel >= 0) m_strDeviceName = p->GetItemText(IDC_WAVEIN_DEVICE, nSel);
  NotifyChange(1);
}

void CActionWaveIn::OnCommand(int nID, int nCode) {
  CDialogModel* p = GetPanel();
  if (nID == IDC_WAVEIN_DEVICE && nCode == CBN_SELCHANGE) {
    // The selection is in place by now, so the take-over runs at once.
    TakeOverSelection();
  } else if (nID == IDC_WAVEIN_BLOCKINPUT && nCode == BN_CLICKED) {
    if (p) m_bBlockInput = p->GetCheck(IDC_WAVEIN_BLOCKINPUT) == BST_CHECKED;
  } else {
    CAction::OnCommand(nID, nCode);
  }
}

void CActionWaveIn::SetStep(int32_t nStep) {
  CAction::SetStep(nStep);
  m_waveIn.Close();
  m_wave.Clear();
}

void CActionWaveIn::Stop() {
  m_waveIn.Close();
  m_nStopTime = 0;
  m_pLastBlock = nullptr;
}

bool CActionWaveIn::Draining() {
  if (m_nStopTime == 0) {
    m_nStopTime = QuibHost().QueryPerformanceCounter();
    m_bStopReached = false;
  }
  if (m_waveIn.IsOpen() && !m_waveIn.IsLost() && !m_bStopReached) {
    const double dWaited = static_cast<double>(QuibHost().QueryPerformanceCounter() - m_nStopTime) / m_dClockFrequency;
    if (dWaited < kDrainWaitSeconds) return true;
  }
  // Nothing recorded after the stop is wanted.
  m_waveIn.Close();
  return m_pCurrentBlock || !m_wave.m_blocks.IsEmpty();
}

void CActionWaveIn::CutAtStop(CWave* pWave, CWaveBlock* pBlock, int64_t nDoneTime) {
  m_bStopReached = true;
  const double dAfter = static_cast<double>(nDoneTime - m_nStopTime) / m_dClockFrequency * m_dSampleRate;
  const int32_t nAfter = static_cast<int32_t>(std::min<double>(std::lround(dAfter), pBlock->m_nSampleCount));
  pBlock->m_nSampleCount -= nAfter;
  m_pLastBlock = pBlock;
  if (pBlock->m_nSampleCount == 0 && pWave) {
    pWave->m_blocks.RemoveTail();
    m_pLastBlock = nullptr;
  }
}

bool CActionWaveIn::Start(int32_t nStep, bool bHasInput) {
  CAction::Start(nStep, bHasInput);
  if (bHasInput) {
    Warn("This module does not accept an input.");
    return false;
  }
  // A module whose panel was never made (a document run without a desktop)
  // looks the devices up now.
  if (!m_bListed) ReadDevices();
  if (m_nDeviceCount == 0) {
    Warn("no input device is available");
    return false;
  }
  if (m_strDeviceName.empty()) {
    Warn("No input device selected.");
    return false;
  }
  const int nFound = FindDevice(m_strDeviceName);
  const int nDevice = nFound >= 0 ? nFound : m_nDeviceCount;
  m_format = CaptureFormat(16);
  if (!m_waveIn.Open(nDevice, m_format)) {
    m_format = CaptureFormat(8);
    if (!m_waveIn.Open(nDevice, m_format)) {
      Warn("The input device could not be opened for either 8 or 16 bit samples at 11.025 kHz sample rate.");
      return false;
    }
  }
  m_wave.SetFormat(m_format);
  m_wave.Record(&m_waveIn, (m_format.wBitsPerSample / 8) * kBufferSamples, &m_notify);
  m_pCurrentBlock.reset();
  m_nSequence = 0;
  m_bHeard = false;
  m_nStopTime = 0;
  m_bStopReached = false;
  m_pLastBlock = nullptr;
  return true;
}

void CActionWaveIn::CNotify::OnBlockReceived(CWave* pWave, CWaveBlock* pBlock) {
  m_pOwner->OnBlockReceived(pWave, pBlock);
}

void CActionWaveIn::OnBlockReceived(CWave* pWave, CWaveBlock* pBlock) {
  // The device's own time of the buffer, where it gives one: when it reaches
  // the program depends on how the sound server hands buffers over, and the
  // rate of an arrival that keeps to a coarse beat reads high.
  const int64_t nNow =
      pBlock && pBlock->m_nDoneTime != 0 ? pBlock->m_nDoneTime : QuibHost().QueryPerformanceCounter();
  // A station's log shows when the device really began to deliver.
  if (!m_bHeard) QuibHost().ShowStatus("Wave Input Device: recording from " + m_strDeviceName);
  m_bHeard = true;
  const double t = static_cast<double>(nNow - m_nLastBufferTime) / m_dClockFrequency;
  m_nLastBufferTime = nNow;
  const double m = kBufferSamples / t;
  // The first buffer of a run, a stall or a clock wrap gives no measurement.
  if (0.5 * m_dSampleRate < m && m < 2.0 * m_dSampleRate) {
    m_dSampleRate = m_dSampleRate + (m - m_dSampleRate) * 0.001;
    SetItemPrintf(IDC_WAVEIN_RATE, "Sample Rate: %6.3f kHz", m_dSampleRate * 0.001);
  }
  if (m_bBlockInput && pWave) {
    pWave->m_blocks.RemoveTail();
    pBlock = nullptr;
  }
  if (m_nStopTime != 0 && !m_bStopReached && nNow >= m_nStopTime) {
    m_bStopReached = true;
    if (pBlock) CutAtStop(pWave, pBlock, nNow);
  }
}

bool CActionWaveIn::Process(int32_t, int32_t) {
  // After a loss what was recorded still goes out, then the run ends.
  const bool bLost = m_waveIn.IsLost();
  if (bLost && m_wave.m_blocks.IsEmpty() && !m_pCurrentBlock)
    return FailRun("The sound input device " + m_strDeviceName + " is no longer available; the run has ended.");
  const int32_t a = m_wave.m_blocks.GetCount();
  // After a stop the current block's records need no block after it.
  const bool bEnding = bLost || (m_nStopTime != 0 && !m_waveIn.IsOpen());
  if (a < 1 && !(bEnding && m_pCurrentBlock)) return true;
  if (!m_pCurrentBlock) {
    m_pCurrentBlock = m_wave.m_blocks.RemoveHead();
    m_nRecordIndex = 0;
  }
  SetItemPrintf(IDC_WAVEIN_BLOCKS, "%d", a > 0 ? a - 1 : 0);
  CDspRecordRef out;
  out.NewRecord();
  out->Allocate(kRecordSize, dspDOUBLE);
  out->m_nSequence = m_nSequence++;
  const int nBits = m_wave.m_format.wBitsPerSample;
  double* pOut = out->Doubles();
  const int32_t nFirst = m_nRecordIndex * kRecordSize;
  for (int32_t i = 0; i < kRecordSize; ++i) {
    // Past the samples a short buffer recorded there is silence.
    const int32_t n = nFirst + i;
    pOut[i] = n < m_pCurrentBlock->m_nSampleCount ? m_pCurrentBlock->GetSample(n, nBits) * kScale16 : 0.0;
  }
  // The block cut at the stop ends with its last sample, as a file's last record does.
  const bool bLast = m_pCurrentBlock.get() == m_pLastBlock;
  out->m_nCount = bLast ? std::min(kRecordSize, m_pCurrentBlock->m_nSampleCount - nFirst) : kRecordSize;
  out->m_dSampleRate = m_dSampleRate;
  if (++m_nRecordIndex == kRecordsPerBlock || (bLast && nFirst + kRecordSize >= m_pCurrentBlock->m_nSampleCount)) {
    if (bLast) m_pLastBlock = nullptr;
    m_pCurrentBlock.reset();
  }
  PutOutput(out);
  return true;
}
