#include "cli/RunDocument.h"

#include <signal.h>

#include <chrono>
#include <cstdio>

#include "framework/AppPalette.h"
#include "app/AvailableProcesses.h"
#include "app/QuibDoc.h"
#include "engine/RunState.h"
#include "engine/SampleSource.h"
#include "framework/HeadlessHost.h"

namespace {

volatile sig_atomic_t g_bInterrupted = 0;

void OnInterrupt(int) { g_bInterrupted = 1; }

// Ctrl-C ends the run the normal way, so modules close their files; a
// second one kills the program.
void CatchInterrupt() {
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
    std::fprintf(stderr, "%s: %s\n", kAppTitle, host.m_messages[i].c_str());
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

ERunEnd RunSteps(const CRunOptions& opt, CHeadlessHost& host, CActionList& list, CRunTotals& t) {
  using clock = std::chrono::steady_clock;
  CSampleSource* pSource = FindSampleSource(list);
  t.bHasSource = pSource != nullptr;
  CRunState run(&list);
  const auto tStart = clock::now();
  auto elapsed = [&] { return std::chrono::duration<double>(clock::now() - tStart).count(); };
  if (opt.nMaxSteps != 0) {
    if (!run.Run()) return ERunEnd::kRefused;
    while (run.IsRunning()) {
      bool bLimit = (opt.nMaxSteps >= 0 && t.nSteps >= opt.nMaxSteps) ||
                    (opt.dMaxSeconds >= 0.0 && elapsed() >= opt.dMaxSeconds) || g_bInterrupted;
      if (bLimit && !run.IsStopRequested()) run.Stop();
      // Device and meter timers take their turn between steps, as on the desktop.
      host.FireDueTimers();
      if (run.IdleStep()) {
        ++t.nSteps;
        // Read while the run is on: a source may forget its count at Stop.
        if (pSource) t.nSamples = pSource->GetSamplesProduced();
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
      for (const std::string& str : run.GetFailures()) std::fprintf(stderr, "%s: %s\n", kAppTitle, str.c_str());
    return ERunEnd::kFailed;
  }
  return ERunEnd::kEnded;
}

}  // namespace

int RunDocument(const CRunOptions& opt) {
  CHeadlessHost host;
  // Pictures are drawn in the application palette, as on the desktop.
  CAppPalette palette;
  palette.Build();
  host.m_pPalette = &palette;
  host.m_bQuiet = opt.bQuiet;
  host.m_bRealClock = true;
  SetQuibHost(&host);
  RegisterAllActionClasses();
  CatchInterrupt();

  int nStatus = kExitOK;
  {
    CQuibDoc doc;
    size_t nFirst = host.m_messages.size();
    if (!doc.LoadFromFile(opt.strDocument)) {
      ShowMessagesSince(host, nFirst);
      nStatus = kExitFileError;
    } else {
      CRunTotals totals;
      nFirst = host.m_messages.size();
      const ERunEnd end = RunSteps(opt, host, doc.m_list, totals);
      if (end == ERunEnd::kRefused) {
        ShowMessagesSince(host, nFirst);
        nStatus = kExitRunRefused;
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
        if (!opt.bQuiet) PrintSummary(totals);
      }
    }
  }
  SetQuibHost(nullptr);
  return nStatus;
}
