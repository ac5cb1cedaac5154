// The workbench in live operation: a run with nothing to do waits instead
// of spinning, a live receiving chain costs little, a sound server that goes
// away ends the run with a message and a whole file, and the next Run opens
// the device again.
#include <signal.h>
#include <sys/resource.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <cmath>
#include <functional>
#include <random>

#include "modules/audio/ActionWaveIn.h"
#include "modules/audio/ActionWavePlay.h"
#include "modules/audio/ActionWaveSave.h"
#include "modules/audio/WaveDeviceDialogs.h"
#include "modules/dsp/ActionWaterfall.h"
#include "modules/dsp/WaterfallDialog.h"
#include "sound/WaveOutWnd.h"
#include "tests/PulseTestServer.h"
#include "qt/TerminateSignal.h"
#include "tests/qt/WorkbenchTestUtil.h"

namespace {

double CpuSeconds(int nWho) {
  rusage ru{};
  getrusage(nWho, &ru);
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
}

// Shares of a core: the whole process (the figure bench/live_cpu.sh gives)
// and its main thread, where the run's steps and waits happen. The bounds
// are on the main thread: the sound server's client threads and a busy
// machine's other work do not count there, so only a loop that spins fails.
struct CCpuShare {
  double dProcess = 0.0;
  double dMainThread = 0.0;
};

struct LiveWorkbench : ChainWorkbench {
  CControlPanel& Panel() const { return pDoc->FirstFrame()->View()->Panel(); }
  bool Running() const { return Panel().GetRunState().IsRunning(); }
  void Press(int nID) {
    Frame()->MdiArea()->setActiveSubWindow(pDoc->FirstFrame());
    pDoc->FirstFrame()->View()->Button(nID)->click();
  }
  // The event loop runs until the condition holds or nMs have passed.
  // The loop sleeps between events, as the application's own loop does.
  static bool RunUntil(const std::function<bool()>& fn, int nMs = 5000, int nTickMs = 20) {
    QElapsedTimer t;
    t.start();
    QTimer tick;
    tick.start(nTickMs);
    while (!fn()) {
      if (t.elapsed() > nMs) return false;
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
  }
  static void RunFor(int nMs, int nTickMs = 20) {
    QElapsedTimer t;
    t.start();
    RunUntil([&] { return t.elapsed() >= nMs; }, nMs + 1000, nTickMs);
  }
  // CPU seconds per second of running the event loop for nMs; the test's
  // own watch for message boxes rests meanwhile.
  CCpuShare CpuShare(int nMs) {
    modal.Pause(true);
    const double dProcess = CpuSeconds(RUSAGE_SELF), dThread = CpuSeconds(RUSAGE_THREAD);
    QElapsedTimer t;
    t.start();
    RunFor(nMs, 500);
    const double dWall = static_cast<double>(t.elapsed()) / 1000.0;
    CCpuShare share{(CpuSeconds(RUSAGE_SELF) - dProcess) / dWall, (CpuSeconds(RUSAGE_THREAD) - dThread) / dWall};
    modal.Pause(false);
    return share;
  }
};

}  // namespace

// A running chain that only waits: after a step that moved nothing the idle
// timer waits, and a second of it costs a small part of a core.
TEST_F(LiveWorkbench, AnIdleRunWaitsInsteadOfSpinning) {
  pDoc = NewIdleDocument();
  Press(IDC_RUN);
  ASSERT_TRUE(Running());
  RunFor(100);
  EXPECT_TRUE(app->IsIdleWaiting());
  const int nSeconds = qEnvironmentVariableIsSet("QUIB_LIVE_SECONDS") ? qEnvironmentVariableIntValue("QUIB_LIVE_SECONDS") : 1;
  const CCpuShare share = CpuShare(nSeconds * 1000);
  std::printf("workbench idle chain: %.2f %% of a core over %d s (main thread %.2f %%)\n", 100.0 * share.dProcess,
              nSeconds, 100.0 * share.dMainThread);
  EXPECT_LT(share.dMainThread, 0.3) << "busy waiting is back";
  // A wake (a device buffer, a timer) brings the next step at once.
  QuibHost().WakeRun();
  EXPECT_TRUE(app->IsIdleActive());
  EXPECT_FALSE(app->IsIdleWaiting());
  Press(IDC_STOP);
  EXPECT_TRUE(RunUntil([&] { return !Running(); }, 1000));
}

namespace {

struct LiveSoundWorkbench : LiveWorkbench {
  CPulseTestServer server;
  void SetUp() override {
    if (!server.Start()) GTEST_SKIP() << server.m_strError;
    LiveWorkbench::SetUp();
    if (!QuibHost().GetSoundSystem()) GTEST_SKIP() << "built without Qt Multimedia";
  }
  // Selects the microphone made from the null sink's monitor, once listed.
  bool ChooseMic(CActionWaveIn* pIn) {
    CDialogModel* p = pIn->GetPanel();
    int nMic = -1;
    RunUntil(
        [&] {
          pIn->OnSoundDevicesChanged();
          for (int i = 0; i < p->GetCount(IDC_WAVEIN_DEVICE); ++i)
            if (p->GetItemText(IDC_WAVEIN_DEVICE, i).find("Remapped") != std::string::npos ||
                p->GetItemText(IDC_WAVEIN_DEVICE, i).find("quibmic") != std::string::npos)
              nMic = i;
          return nMic >= 0;
        },
        8000);
    if (nMic < 0) return false;
    p->UserSelect(IDC_WAVEIN_DEVICE, nMic);
    return true;
  }
  std::vector<uint8_t> ReadFile(const QString& str) {
    QFile f(str);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray b = f.readAll();
    return std::vector<uint8_t>(b.begin(), b.end());
  }
  static uint32_t Le32(const std::vector<uint8_t>& v, size_t i) {
    return v[i] | (v[i + 1] << 8) | (v[i + 2] << 16) | (uint32_t(v[i + 3]) << 24);
  }
};

}  // namespace

// The receiving chain at 11025 samples per second, live. QUIB_LIVE_SECONDS
// makes it the measurement of bench/live_cpu.sh; in the suite it is short
// with a loose bound, so that only a return of busy waiting fails it.
TEST_F(LiveSoundWorkbench, AReceivingChainCostsLittle) {
  Build({"Wave Input Device", "FM Detector", "SSTV Image Converter", "Image Viewer"});
  auto* pIn = Step<CActionWaveIn>(0);
  ASSERT_NE(pIn, nullptr);
  ASSERT_TRUE(ChooseMic(pIn));
  Press(IDC_RUN);
  ASSERT_TRUE(Running()) << (modal.m_seen.empty() ? "" : modal.m_seen[0].strText.toStdString());
  // Start-up (the stream, the first buffers, the windows) is not measured.
  CRunState& run = Panel().GetRunState();
  ASSERT_TRUE(RunUntil([&] { return run.m_nRecordsAtEnd > 8; }, 20000));
  const int nSeconds = qEnvironmentVariableIsSet("QUIB_LIVE_SECONDS") ? qEnvironmentVariableIntValue("QUIB_LIVE_SECONDS") : 2;
  const CCpuShare share = CpuShare(nSeconds * 1000);
  std::printf("workbench live chain: %.2f %% of a core over %d s (main thread %.2f %%)\n", 100.0 * share.dProcess,
              nSeconds, 100.0 * share.dMainThread);
  EXPECT_LT(share.dMainThread, 0.4) << "busy waiting is back";
  EXPECT_GT(run.m_nRecordsAtEnd, 8 + 2 * nSeconds) << "the chain moved";
  Press(IDC_STOP);
  EXPECT_TRUE(RunUntil([&] { return !Running(); }, 2000));
  EXPECT_TRUE(modal.m_seen.empty()) << modal.m_seen[0].strText.toStdString();
}

// The station in the workbench: Wave Input Device -> SSTV Receiver with a
// waterfall open on the same input.
TEST_F(LiveSoundWorkbench, AStationWithAWaterfallCostsLittle) {
  Build({"Wave Input Device", "Waterfall", "SSTV Receiver"});
  auto* pIn = Step<CActionWaveIn>(0);
  ASSERT_NE(pIn, nullptr);
  ASSERT_TRUE(ChooseMic(pIn));
  Press(IDC_RUN);
  ASSERT_TRUE(Running()) << (modal.m_seen.empty() ? "" : modal.m_seen[0].strText.toStdString());
  // The receiver puts out lines only in a picture: the input's records show the chain runs.
  ASSERT_TRUE(RunUntil([&] { return pIn->m_nSequence > 16; }, 20000));
  const int nSeconds = qEnvironmentVariableIsSet("QUIB_LIVE_SECONDS") ? qEnvironmentVariableIntValue("QUIB_LIVE_SECONDS") : 2;
  const CCpuShare share = CpuShare(nSeconds * 1000);
  std::printf("workbench live station with waterfall: %.2f %% of a core over %d s (main thread %.2f %%)\n",
              100.0 * share.dProcess, nSeconds, 100.0 * share.dMainThread);
  EXPECT_LT(share.dMainThread, 0.25) << "busy waiting is back";
  Press(IDC_STOP);
  EXPECT_TRUE(RunUntil([&] { return !Running(); }, 2000));
  EXPECT_TRUE(modal.m_seen.empty()) << modal.m_seen[0].strText.toStdString();
}

namespace {

struct LiveWaterfall : LiveSoundWorkbench {
  // The frequency of the strongest bin of history line i (0 the newest).
  static double PeakHz(CActionWaterfall& wf, int32_t i) {
    const float* p = wf.GetDisplay().GetHistoryLine(i);
    if (!p) return -1.0;
    const int32_t nBins = wf.GetAnalyser().GetBinCount();
    int32_t nBest = 1;
    for (int32_t k = 1; k < nBins; ++k)
      if (p[k] > p[nBest]) nBest = k;
    return nBest * wf.GetAnalyser().GetBinWidth();
  }
};

}  // namespace

// A minute and more through a real device, whose measured rate the input
// stamps on every record: the waterfall's history is never cleared, and
// after 60 s it still holds the tone that began the minute, at its
// frequency, below the tone that followed.
TEST_F(LiveWaterfall, ARealDeviceKeepsAMinuteOfHistory) {
  if (QStandardPaths::findExecutable(QStringLiteral("pacat")).isEmpty()) GTEST_SKIP() << "no pacat";
  Build({"Wave Input Device", "Waterfall"});
  auto* pIn = Step<CActionWaveIn>(0);
  auto* pWf = Step<CActionWaterfall>(1);
  ASSERT_TRUE(pIn && pWf);
  ASSERT_TRUE(ChooseMic(pIn));
  ASSERT_NE(pWf->GetPanel(), nullptr);
  pWf->GetPanel()->UserSelect(IDC_WATERFALL_SPEED, 1);
  ASSERT_EQ(pWf->GetLinesPerSecond(), 2.0);
  CWaterfallWnd& display = pWf->GetDisplay();
  ASSERT_GE(display.GetWaterfallRows(), 140) << "the display is too small for the test";
  // 12 s at 1500 Hz, then 56 s at 1000 Hz, with noise across the band.
  {
    std::mt19937 rng(3);
    std::normal_distribution<double> g(0.0, 0.02);
    QByteArray raw;
    for (int i = 0; i < 68 * 11025; ++i) {
      const double f = i < 12 * 11025 ? 1500.0 : 1000.0;
      const auto v = static_cast<int16_t>(std::lround((0.3 * std::sin(2.0 * M_PI * f * i / 11025.0) + g(rng)) * 32000.0));
      raw.append(static_cast<char>(v & 0xFF)).append(static_cast<char>((v >> 8) & 0xFF));
    }
    QFile f(Path("tones.raw"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(raw);
  }
  Press(IDC_RUN);
  ASSERT_TRUE(Running()) << (modal.m_seen.empty() ? "" : modal.m_seen[0].strText.toStdString());
  ASSERT_TRUE(RunUntil([&] { return pIn->m_nSequence > 2; }, 20000)) << "nothing recorded";
  QProcess play;
  play.start(QStringLiteral("pacat"), {QStringLiteral("-d"), QStringLiteral("quibnull"), QStringLiteral("--raw"),
                                       QStringLiteral("--format=s16le"), QStringLiteral("--channels=1"),
                                       QStringLiteral("--rate=11025"), Path("tones.raw")});
  ASSERT_TRUE(play.waitForStarted(5000));
  int32_t nMost = 0;
  bool bCleared = false;
  const bool bPlayed = RunUntil(
      [&] {
        bCleared = bCleared || display.GetLineCount() < nMost;
        nMost = std::max(nMost, display.GetLineCount());
        return play.state() == QProcess::NotRunning;
      },
      120000, 200);
  RunFor(1000);
  ASSERT_TRUE(bPlayed) << "the tones did not play";
  EXPECT_FALSE(bCleared) << "the history was cleared at " << nMost << " lines";
  EXPECT_TRUE(Running());
  EXPECT_GE(display.GetLineCount(), 2 * 64) << "lines of the 68 s played";
  EXPECT_EQ(pWf->GetAnalyser().GetRate(), 11025.0) << "the kernel keeps the rate it was built for";
  const double dBin = pWf->GetAnalyser().GetBinWidth();
  // 5 s ago the second tone; 62 s ago (lines are 0.5 s apart) the first.
  EXPECT_NEAR(PeakHz(*pWf, 10), 1000.0, dBin) << "5 s ago";
  EXPECT_NEAR(PeakHz(*pWf, 124), 1500.0, dBin) << "62 s ago";
  Press(IDC_STOP);
  EXPECT_TRUE(RunUntil([&] { return !Running(); }, 2000));
  EXPECT_TRUE(modal.m_seen.empty()) << modal.m_seen[0].strText.toStdString();
}

// The server dies during a recording: no crash, the run ends with the
// message, the WAVE file is complete; once the server is back, the next Run
// records again.
TEST_F(LiveSoundWorkbench, LosingTheServerDuringARecordingEndsTheRunWithTheFileWhole) {
  Build({"Wave Input Device", "Wave File Save"});
  auto* pIn = Step<CActionWaveIn>(0);
  auto* pSave = Step<CActionWaveSave>(1);
  ASSERT_TRUE(pIn && pSave);
  ASSERT_TRUE(ChooseMic(pIn));
  const QString strWave = Path("rec.wav");
  pSave->m_strPath = strWave.toStdString();
  Press(IDC_RUN);
  ASSERT_TRUE(Running());
  // A fresh server takes a moment before its monitor delivers.
  ASSERT_TRUE(RunUntil([&] { return pSave->m_nSamplesWritten >= 2 * 4096; }, 15000));
  server.Stop(true);
  ASSERT_TRUE(RunUntil([&] { return !Running(); }, 8000)) << "the run did not end";
  ASSERT_EQ(modal.m_seen.size(), 1u);
  EXPECT_EQ(modal.m_seen[0].strText.toStdString(),
            "Wave Input Device (step 1): The sound input device " + pIn->m_strDeviceName +
                " is no longer available; the run has ended.");
  std::vector<uint8_t> v = ReadFile(strWave);
  ASSERT_GE(v.size(), 44u + 4096 * 2);
  EXPECT_EQ(Le32(v, 4), v.size() - 8);
  EXPECT_EQ(Le32(v, 40), v.size() - 44);

  ASSERT_TRUE(server.Start()) << server.m_strError;
  // The back end finds the new server within a few seconds; until then a
  // Run ends with the message instead of recording nothing.
  bool bRecorded = false;
  for (int i = 0; i < 4 && !bRecorded; ++i) {
    RunFor(1000);
    ASSERT_TRUE(ChooseMic(pIn));
    modal.m_seen.clear();
    Press(IDC_RUN);
    bRecorded = RunUntil([&] { return pSave->m_nSamplesWritten >= 4096 || !Running(); }, 12000) &&
                pSave->m_nSamplesWritten >= 4096;
    Press(IDC_STOP);
    RunUntil([&] { return !Running(); }, 2000);
  }
  EXPECT_TRUE(bRecorded) << "the device was not opened again";
}

// The server dies while the player plays: the run ends with a message
// instead of stalling, and the next Run plays again.
TEST_F(LiveSoundWorkbench, LosingTheServerDuringPlaybackEndsTheRun) {
  Build({"Signal generator", "Wave Sound Player"});
  Press(IDC_RUN);
  ASSERT_TRUE(Running());
  CRunState& run = Panel().GetRunState();
  ASSERT_TRUE(RunUntil([&] { return run.m_nRecordsAtEnd >= 20; }, 8000)) << "nothing played";
  server.Stop(true);
  const bool bEnded = RunUntil([&] { return !Running(); }, 8000);
  ASSERT_TRUE(bEnded) << "the player stalled";
  ASSERT_EQ(modal.m_seen.size(), 1u);
  EXPECT_EQ(modal.m_seen[0].strText,
            QStringLiteral("Wave Sound Player (step 2): The sound output device is no longer available; the run has ended."));

  ASSERT_TRUE(server.Start()) << server.m_strError;
  modal.m_seen.clear();
  // The back end finds the new server within a few seconds.
  bool bPlayed = false;
  for (int i = 0; i < 5 && !bPlayed; ++i) {
    RunFor(1000);
    modal.m_seen.clear();
    Press(IDC_RUN);
    const int64_t n0 = run.m_nRecordsAtEnd;
    bPlayed = RunUntil([&] { return run.m_nRecordsAtEnd >= n0 + 30; }, 3000);
    Press(IDC_STOP);
    RunUntil([&] { return !Running(); }, 2000);
  }
  EXPECT_TRUE(bPlayed) << "a Run after the server came back played nothing";
}

// SIGTERM (a logout, a shutdown) ends every run as Stop does, so the WAVE
// file being written is closed complete, and then the program quits.
TEST_F(LiveWorkbench, SigtermEndsTheRunsWithTheirFilesCompleteThenQuits) {
  Build({"Signal generator", "Wave File Save"});
  auto* pSave = Step<CActionWaveSave>(1);
  ASSERT_NE(pSave, nullptr);
  const QString strWave = Path("term.wav");
  pSave->m_strPath = strWave.toStdString();
  bool bTerminated = false;
  CatchTerminateSignals([&] {
    bTerminated = true;
    app->EndAllRuns();
  });
  Press(IDC_RUN);
  ASSERT_TRUE(Running());
  ASSERT_TRUE(RunUntil([&] { return pSave->m_nSamplesWritten >= 20 * 512; }));
  ::raise(SIGTERM);
  ASSERT_TRUE(RunUntil([&] { return bTerminated; }, 2000)) << "the signal did not reach the event loop";
  EXPECT_FALSE(Running());
  QFile f(strWave);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray b = f.readAll();
  ASSERT_GE(b.size(), 44 + 20 * 512 * 2);
  auto le32 = [&](int i) {
    return uint32_t(uint8_t(b[i])) | uint32_t(uint8_t(b[i + 1])) << 8 | uint32_t(uint8_t(b[i + 2])) << 16 |
           uint32_t(uint8_t(b[i + 3])) << 24;
  };
  EXPECT_EQ(le32(4), uint32_t(b.size() - 8));
  EXPECT_EQ(le32(40), uint32_t(b.size() - 44));
  // What the handler does then: quit every event loop, a message box's too.
  QTimer::singleShot(0, app.get(), [&] { app->OnTerminate(); });
  QEventLoop loop;
  QTimer::singleShot(3000, &loop, [&] { loop.exit(7); });
  EXPECT_EQ(loop.exec(), 0) << "OnTerminate did not quit the loop";
}
