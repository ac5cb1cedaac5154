#include "modules/audio/ActionWavePlay.h"

#include <algorithm>
#include <cmath>

#include "modules/audio/WaveDeviceDialogs.h"
#include "sound/WaveOutWnd.h"

void ConvertToWave8(const double* pIn, int32_t n, uint8_t* pOut) {
  for (int32_t i = 0; i < n; ++i) {
    // Beyond full scale the sample clips: a wrap would turn an overload into harsh noise.
    const double x = std::isnan(pIn[i]) ? 0.0 : std::clamp(pIn[i], -1.0, 1.0);
    pOut[i] = static_cast<uint8_t>(static_cast<int32_t>(std::trunc(x * 127.0)) + 128);
  }
}

CActionWavePlay::CActionWavePlay() {
  m_strName = "Wave Sound Player";
  m_strDescription = "This plays a waveform object. It's output is the same as its input.";
}

CActionWavePlay::~CActionWavePlay() {
  for (CWave* p : m_playing) p->m_pNotify = nullptr;
}

const char* CActionWavePlay::GetTitle() { return "Waveform player"; }

void CActionWavePlay::CreatePanel() {
  if (!CreateDialogPanel(IDI_WAVEPLAY, kWavePlayDialog)) return;
  ActivatePanel();
}

bool CActionWavePlay::Start(int32_t nStep, bool bHasInput) {
  CAction::Start(nStep, bHasInput);
  m_bWarned = false;
  if (!bHasInput) {
    Warn("This module requires an input.");
    return false;
  }
  m_nLossesAtStart = CWaveOutWnd::Get().GetLossCount();
  return true;
}

void CActionWavePlay::CNotify::OnPlayDone(CWave* pWave) {
  std::erase(m_pOwner->m_playing, pWave);
  --m_pOwner->m_nDrv;
}

bool CActionWavePlay::Finishing() { return !m_qIn.IsEmpty(); }

bool CActionWavePlay::Process(int32_t, int32_t) {
  // The device went during the run: its buffers have come back, the next run opens a new one.
  if (CWaveOutWnd::Get().GetLossCount() != m_nLossesAtStart)
    return FailRun("The sound output device is no longer available; the run has ended.");
  while (m_nDrv < kMaxQueued) {
    CDspRecordRef in;
    if (!GetInput(in)) break;
    CWave* pWave = new CWave(true);
    pWave->AddRef();
    pWave->SetFormat(11025, 8, 0);
    // Pictures have no samples to play; they still take their turn on the device.
    const int32_t n = in->m_nType == dspDOUBLE && in->Doubles() ? std::clamp(in->m_nCount, 0, in->m_nSize) : 0;
    auto pBlock = std::make_unique<CWaveBlock>(n);
    ConvertToWave8(in->Doubles(), n, pBlock->Data());
    pWave->m_blocks.AddTail(std::move(pBlock));
    ++m_nDrv;
    m_playing.push_back(pWave);
    if (!pWave->Play(nullptr, &m_notify)) {
      // Nothing was queued: the record is not waited for, and the user hears
      // once per run why there is no sound.
      std::erase(m_playing, pWave);
      --m_nDrv;
      if (!m_bWarned) {
        m_bWarned = true;
        Warn("The sound output device could not be used.");
      }
    }
    pWave->Release();
    PutOutput(in);
  }
  SetItemPrintf(IDC_WAVEPLAY_STATUS, "I/P: %d, Drv: %d", m_qIn.GetCount(), m_nDrv);
  return true;
}
