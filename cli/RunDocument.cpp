#include "cli/RunDocument.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "framework/AppPalette.h"
#include "app/AvailableProcesses.h"
#include "app/QuibDoc.h"
#include "engine/RunState.h"
#include "engine/SampleSource.h"
#include "sound/WaveOutWnd.h"
#include "cli/OutputBase.h"
#include "cli/RunSound.h"
#include "framework/HeadlessHost.h"
#include "framework/SimulatedSound.h"
#include "modules/audio/ActionWaveIn.h"

namespace {

volatile sig_atomic_t g_bInterrupted = 0;

void OnInterrupt(int) {
  g_bInterrupted = 1;
  WakeRunWait();
}

// Ctrl-C ends the run the normal way, so modules close their files; a
// second one kills the program.
void CatchInterrupt() {
  PrepareRunWake();
  struct sigaction sa {};
  sa.sa_handler = &OnInterrupt;
  sa.sa_flags = SA_RESETHAND;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  // Past a file size limit a write fails and the module says so, instead of
  // the signal killing the run with its files incomplete.
  signal(SIGXFSZ, SIG_IGN);
}

// Messages shown while quiet are still printed when they explain a failure
// (a file not loaded or written, a refused run).
void ShowMessagesSince(const CHeadlessHost& host, size_t nFirst) {
  if (!host.m_bQuiet) return;
  for (size_t i = nFirst; i < host.m_messages.size(); ++i)
    host.PrintLine(host.MessageLine(i));
}

struct CRunTotals {
  int64_t nSteps = 0;
  int64_t nRecordsAtEnd = 0;
  double dSeconds = 0.0;
  bool bHasSource = false;
  int64_t nSamples = 0;
};

void PrintSummary(const CRunTotals& t) {
  std::printf("%lld steps, %lld records at the end, %.3f s", static_cast<long long>(t.nSteps),
              static_cast<long long>(t.nRecordsAtEnd), t.dSeconds);
  if (t.bHasSource) {
    double dRate = t.dSeconds > 0.0 ? static_cast<double>(t.nSamples) / t.dSeconds : 0.0;
    std::printf(", %lld samples, %.0f samples/s, %.2f x real time", static_cast<long long>(t.nSamples), dRate,
                dRate / 11025.0);
  }
  std::printf("\n");
  std::fflush(stdout);
}

CSampleSource* FindSampleSource(CActionList& list) {
  for (CAction* p : list)
    if (auto* pSource = dynamic_cast<CSampleSource*>(p)) return pSource;
  return nullptr;
}

enum class ERunEnd { kEnded, kRefused, kFailed };

// Letters A to Z compare without case, as Wave Input Device finds its device.
bool EqualNoCase(const std::string& a, const std::string& b) {
  auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

// The device name of a Wave Input Device that the sound system does not list
// (none at all, or not that one), or empty.
std::string MissingSoundInput(CActionList& list) {
  // The sound system is asked for only when a Wave Input Device names a
  // device: asking opens the desktop's sound, which a file run never touches.
  CSoundSystem* pSystem = nullptr;
  bool bAsked = false;
  for (CAction* p : list) {
    auto* pIn = dynamic_cast<CActionWaveIn*>(p);
    if (!pIn || pIn->m_strDeviceName.empty()) continue;
    if (!bAsked) {
      pSystem = QuibSoundSystem();
      bAsked = true;
    }
    const int n = pSystem ? pSystem->GetInputDeviceCount() : 0;
    bool bListed = false;
    for (int i = 0; i < n && !bListed; ++i) {
      CSoundDeviceCaps caps;
      bListed = pSystem->GetInputDeviceCaps(i, caps) && EqualNoCase(caps.strName, pIn->m_strDeviceName);
    }
    if (!bListed) return pIn->m_strDeviceName;
  }
  return {};
}

// Longest wait after a step that moved nothing; device notices and timers cut
// it short. The desktop's devices say when a buffer comes, so a station waits
// for them. Without them nothing but a timer (simulated devices have one) or
// the clock brings work: the wait starts short and doubles while the steps
// move nothing, up to the station's.
constexpr int kIdleWaitMs = 10;
constexpr int kDeviceWaitMs = 250;

// After a step that moved nothing: wait for a device notice, the next timer
// or the longest wait, whichever comes first (never past a time limit).
// nIdleMs: the wait without devices, doubled for the next one.
void WaitForWork(CHeadlessHost& host, CRunSound* pSound, double dSecondsLeft, int& nIdleMs) {
  int64_t nMs = pSound ? kDeviceWaitMs : nIdleMs;
  if (!pSound) nIdleMs = std::min(2 * nIdleMs, kDeviceWaitMs);
  const int64_t nTicks = host.TicksToNextTimer();
  if (nTicks >= 0) nMs = std::min<int64_t>(nMs, (nTicks * 1000 + host.m_nFrequency - 1) / host.m_nFrequency);
  if (dSecondsLeft >= 0.0) nMs = std::min<int64_t>(nMs, static_cast<int64_t>(dSecondsLeft * 1000.0) + 1);
  if (pSound)
    pSound->Wait(host, static_cast<int>(nMs));
  else
    SleepMs(static_cast<int>(nMs));
}

// What a player handed to the sound output is heard before the program
// ends, as it is on the desktop (bounded: a stalled device is given up by
// its own watch in less).
void PlayOut(CHeadlessHost& host, CRunSound& sound) {
  const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (CWaveOutWnd::Get().GetQueuedCount() > 0 && !g_bInterrupted && std::chrono::steady_clock::now() < tEnd) {
    host.m_bWoken = false;
    host.FireDueTimers();
    sound.Wait(host, 50);
  }
}

// sound: the desktop's devices, made when a module first asks for them,
// which may be as the run starts (a player).
ERunEnd RunSteps(const CRunOptions& opt, CHeadlessHost& host, const std::unique_ptr<CRunSound>& sound, CActionList& list,
                 CRunTotals& t) {
  using clock = std::chrono::steady_clock;
  CSampleSource* pSource = FindSampleSource(list);
  t.bHasSource = pSource != nullptr;
  CRunState run(&list);
  const auto tStart = clock::now();
  auto elapsed = [&] { return std::chrono::duration<double>(clock::now() - tStart).count(); };
  int nIdleMs = kIdleWaitMs;
  if (opt.nMaxSteps != 0) {
    if (!run.RunUnlessEmpty()) return ERunEnd::kRefused;
    while (run.IsRunning()) {
      // Qt's sound engine moves only while the wait runs its events.
      CRunSound* pSound = sound.get();
      bool bLimit = (opt.nMaxSteps >= 0 && t.nSteps >= opt.nMaxSteps) ||
                    (opt.dMaxSeconds >= 0.0 && elapsed() >= opt.dMaxSeconds) || g_bInterrupted;
      // Also while modules finish after the input's end: a limit or a signal ends the run then too.
      if (bLimit && !run.m_bStopByUser) run.Stop();
      // Device and meter timers take their turn between steps, as on the desktop.
      host.m_bWoken = false;
      host.FireDueTimers();
      if (run.IdleStep()) {
        ++t.nSteps;
        // Read while the run is on: a source may forget its count at Stop.
        if (pSource) t.nSamples = pSource->GetSamplesProduced();
        if (run.LastStepMoved()) nIdleMs = kIdleWaitMs;
        // Once a signal has stopped the run, sources still wait for their devices' last buffers.
        if (!run.LastStepMoved() && !host.m_bWoken && (!g_bInterrupted || run.m_bStopByUser))
          WaitForWork(host, pSound, opt.dMaxSeconds >= 0.0 ? opt.dMaxSeconds - elapsed() : -1.0, nIdleMs);
      } else if (run.IsRunning() && !run.IsStopRequested()) {
        run.Stop();
      }
    }
  }
  t.dSeconds = elapsed();
  t.nRecordsAtEnd = run.m_nRecordsAtEnd;
  if (run.LastRunFailed()) {
    // The host printed them already unless quiet.
    if (host.m_bQuiet)
      for (const std::string& str : run.GetFailureLines()) host.PrintLine(str);
    return ERunEnd::kFailed;
  }
  return ERunEnd::kEnded;
}

void PrintDevices(CSoundSystem& system) {
  std::printf("Input devices:\n");
  const int n = system.GetInputDeviceCount();
  for (int i = 0; i < n; ++i) {
    CSoundDeviceCaps caps;
    if (system.GetInputDeviceCaps(i, caps)) std::printf("  %s\n", caps.strName.c_str());
  }
  std::printf("Output devices (the first is the default, which the player uses):\n");
  for (const std::string& str : system.GetOutputDeviceNames()) std::printf("  %s\n", str.c_str());
  std::fflush(stdout);
}

// The desktop's devices, unless simulated ones are asked for (then null).
bool MakeSound(const CRunOptions& opt, std::unique_ptr<CRunSound>& pSound) {
  if (opt.bSimulatedSound) return true;
  std::string strError;
  pSound = MakeDesktopSound(strError);
  if (!pSound) std::fprintf(stderr, "quib-run: %s\n", strError.c_str());
  return pSound != nullptr;
}

int ListDevices(const CRunOptions& opt) {
  CHeadlessHost host;
  host.m_bQuiet = opt.bQuiet;
  SetQuibHost(&host);
  std::unique_ptr<CRunSound> pSound;
  int nStatus = kExitOK;
  if (!MakeSound(opt, pSound)) {
    nStatus = kExitFileError;
  } else {
    // A fresh connection learns of the server's devices from its event loop.
    if (pSound) pSound->Wait(host, 200);
    PrintDevices(pSound ? *pSound->System() : static_cast<CSoundSystem&>(host.SimulatedSound()));
  }
  host.m_pSoundSystem = nullptr;
  SetQuibHost(nullptr);
  return nStatus;
}

bool PassesChecks(const CRunOptions& opt, const CQuibDoc& doc) {
  for (const CBeforeRunCheck& check : opt.m_beforeRun)
    if (!check(doc)) return false;
  return true;
}

}  // namespace

int RunDocument(const CRunOptions& opt) {
  if (opt.bListDevices) return ListDevices(opt);
  CHeadlessHost host;
  // Pictures are drawn in the application palette, as on the desktop.
  CAppPalette palette;
  palette.Build();
  host.m_pPalette = &palette;
  host.m_bQuiet = opt.bQuiet;
  host.m_bTimeStamps = opt.bTimeStamps;
  host.m_bRealClock = true;
  SetQuibHost(&host);
  RegisterAllActionClasses();
  CatchInterrupt();

  int nStatus = kExitOK;
  {
    // The devices outlive the document, so its modules close theirs first.
    std::unique_ptr<CRunSound> pSound;
    bool bSound = true;
    // The desktop's devices are opened when a module first asks for them
    // (as it loads), so a run of files never touches the sound server.
    if (!opt.bSimulatedSound) {
      host.m_fnMakeSoundSystem = [&]() -> CSoundSystem* {
        bSound = MakeSound(opt, pSound);
        return pSound ? pSound->System() : nullptr;
      };
    }
    auto pDoc = std::make_unique<CQuibDoc>();
    size_t nFirst = host.m_messages.size();
    const bool bLoaded = pDoc->LoadFromFile(opt.strDocument);
    CQuibDoc& doc = *pDoc;
    if (!bLoaded) {
      ShowMessagesSince(host, nFirst);
      nStatus = kExitFileError;
    } else if (std::vector<std::function<void()>> restore; nFirst = host.m_messages.size(),
               !ApplyStepFiles(opt, doc, restore) || !PassesChecks(opt, doc) || !ApplyOutputBase(opt, doc, restore)) {
      ShowMessagesSince(host, nFirst);
      nStatus = kExitFileError;
    } else {
      CRunTotals totals;
      nFirst = host.m_messages.size();
      ERunEnd end = ERunEnd::kRefused;
      if (bSound) end = RunSteps(opt, host, pSound, doc.m_list, totals);
      if (pSound && !g_bInterrupted) PlayOut(host, *pSound);
      // The document keeps its own files, for --save-document too.
      for (auto& fn : restore) fn();
      if (!bSound) {
        nStatus = kExitRunRefused;
      } else if (end == ERunEnd::kRefused) {
        ShowMessagesSince(host, nFirst);
        nStatus = kExitRunRefused;
        // A station started before its sound server or card is not broken:
        // it says so, and its unit starts it again later.
        if (const std::string strMissing = MissingSoundInput(doc.m_list); !strMissing.empty()) {
          host.PrintLine("The sound input device " + strMissing +
                         " is not there (yet): is the sound server running? The run did not start; start it again later.");
          nStatus = kExitNoDevice;
        }
      } else {
        // A module that ended the run because of a failure left an output unwritten.
        if (end == ERunEnd::kFailed) nStatus = kExitFileError;
        for (const CAfterRunTask& task : opt.m_afterRun) {
          nFirst = host.m_messages.size();
          if (!task(doc)) {
            ShowMessagesSince(host, nFirst);
            nStatus = kExitFileError;
          }
        }
        nFirst = host.m_messages.size();
        if (!SaveOutputsAfterRun(opt, doc)) {
          ShowMessagesSince(host, nFirst);
          nStatus = kExitFileError;
        }
        if (!opt.bQuiet) PrintSummary(totals);
      }
    }
    pDoc.reset();
    host.m_fnMakeSoundSystem = nullptr;
  }
  host.m_pSoundSystem = nullptr;
  SetQuibHost(nullptr);
  return nStatus;
}
