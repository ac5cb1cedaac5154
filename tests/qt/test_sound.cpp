// The sound modules on real devices: a private PulseAudio server with a null
// sink and a microphone made from its monitor, so that what the player plays
// comes back to the input module.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiArea>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "framework/SoundDevice.h"
#include "modules/audio/ActionWaveIn.h"
#include "modules/audio/ActionWavePlay.h"
#include "modules/audio/WaveDeviceDialogs.h"
#include "qt/QtHost.h"
#include "sound/WaveOutWnd.h"

namespace {

// Our own server: started in SetUp, and only it is stopped again.
class SoundQtTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString strPulse = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (strPulse.isEmpty()) GTEST_SKIP() << "pulseaudio is not installed";
    ASSERT_TRUE(m_dir.isValid());
    m_oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    m_oldServer = qgetenv("PULSE_SERVER");
    m_bHadServer = qEnvironmentVariableIsSet("PULSE_SERVER");
    qputenv("XDG_RUNTIME_DIR", m_dir.path().toLocal8Bit());
    const QString strSocket = m_dir.path() + QStringLiteral("/pulse/native");
    qputenv("PULSE_SERVER", (QStringLiteral("unix:") + strSocket).toLocal8Bit());
    m_bEnvSet = true;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(strPulse, {QStringLiteral("-n"), QStringLiteral("--daemonize=yes"), QStringLiteral("--exit-idle-time=-1"),
                       QStringLiteral("--load=module-native-protocol-unix"),
                       QStringLiteral("--load=module-null-sink sink_name=quibnull"),
                       QStringLiteral("--load=module-remap-source master=quibnull.monitor source_name=quibmic")});
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
      GTEST_SKIP() << "pulseaudio did not start: " << p.readAll().toStdString();
    QFile pidFile(m_dir.path() + QStringLiteral("/pulse/pid"));
    for (int i = 0; i < 100 && !(QFile::exists(strSocket) && pidFile.exists()); ++i) QThread::msleep(50);
    if (pidFile.open(QIODevice::ReadOnly)) m_nPid = pidFile.readAll().trimmed().toLongLong();
    if (m_nPid <= 0 || !QFile::exists(strSocket)) GTEST_SKIP() << "pulseaudio did not come up";
    m_strPulse = strPulse;
  }

  void TearDown() override {
    if (m_nPid > 0) {
      QProcess::execute(m_strPulse, {QStringLiteral("--kill")});
      for (int i = 0; i < 40 && ::kill(static_cast<pid_t>(m_nPid), 0) == 0; ++i) QThread::msleep(50);
      if (::kill(static_cast<pid_t>(m_nPid), 0) == 0) ::kill(static_cast<pid_t>(m_nPid), SIGKILL);
    }
    if (m_bEnvSet) {
      qputenv("XDG_RUNTIME_DIR", m_oldRuntime);
      if (m_bHadServer)
        qputenv("PULSE_SERVER", m_oldServer);
      else
        qunsetenv("PULSE_SERVER");
    }
  }

  // Lets the event loop run (the device notices arrive there) for nMs.
  static void Pump(int nMs) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < nMs) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      QThread::msleep(2);
    }
  }

  QTemporaryDir m_dir;
  QByteArray m_oldRuntime, m_oldServer;
  bool m_bHadServer = false;
  bool m_bEnvSet = false;
  QString m_strPulse;
  qint64 m_nPid = 0;
};

// The strongest frequency of x between 100 and 4000 Hz in 5 Hz steps, at
// 11025 samples per second.
double PeakFrequency(const std::vector<double>& x) {
  double dBest = 0.0, dBestPower = -1.0;
  for (double f = 100.0; f <= 4000.0; f += 5.0) {
    const double w = 2.0 * M_PI * f / 11025.0;
    double re = 0.0, im = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
      re += x[i] * std::cos(w * static_cast<double>(i));
      im += x[i] * std::sin(w * static_cast<double>(i));
    }
    if (re * re + im * im > dBestPower) {
      dBestPower = re * re + im * im;
      dBest = f;
    }
  }
  return dBest;
}

TEST_F(SoundQtTest, PlayedToneIsRecordedBack) {
  CQtHost host;
  QMdiArea area;
  host.SetMdiArea(&area);
  SetQuibHost(&host);
  ASSERT_NE(host.GetSoundSystem(), nullptr) << "built without Qt Multimedia";
  {
    CActionWaveIn in;
    CActionWavePlay play;
    in.CreatePanel();
    play.CreatePanel();
    CDialogModel* pIn = in.GetPanel();
    ASSERT_NE(pIn, nullptr);
    // The server may need a moment before it lists its sources.
    for (int i = 0; i < 30 && pIn->GetCount(IDC_WAVEIN_DEVICE) == 0; ++i) {
      Pump(100);
      in.ListDevices();
    }
    ASSERT_GT(pIn->GetCount(IDC_WAVEIN_DEVICE), 0);
    int nMic = -1;
    for (int i = 0; i < pIn->GetCount(IDC_WAVEIN_DEVICE); ++i)
      if (pIn->GetItemText(IDC_WAVEIN_DEVICE, i).find("quibmic") != std::string::npos ||
          pIn->GetItemText(IDC_WAVEIN_DEVICE, i).find("Remapped") != std::string::npos)
        nMic = i;
    if (nMic < 0) nMic = 0;
    pIn->UserSelect(IDC_WAVEIN_DEVICE, nMic);
    ASSERT_TRUE(in.Start(1, false)) << in.m_strDeviceName;
    ASSERT_TRUE(play.Start(2, true));
    EXPECT_EQ(in.m_format.wBitsPerSample, 16);

    // 2.5 seconds of a 1000 Hz tone, fed as the chain would feed it.
    constexpr int kRecords = 54;
    int nFed = 0;
    double dPhase = 0.0;
    std::vector<double> recorded;
    QElapsedTimer t;
    t.start();
    qint64 nDoneAt = -1;
    // A fresh server may take a second before a new stream plays.
    while (t.elapsed() < 10000) {
      while (nFed < kRecords && play.m_qIn.GetCount() < 2) {
        CDspRecordRef r;
        r.NewRecord();
        r->Allocate(512, dspDOUBLE);
        for (int i = 0; i < 512; ++i) {
          r->Doubles()[i] = 0.8 * std::sin(dPhase);
          dPhase += 2.0 * M_PI * 1000.0 / 11025.0;
        }
        r->m_nCount = 512;
        play.m_qIn.AddTail(r);
        ++nFed;
      }
      play.Process(0, 0);
      play.m_qOut.RemoveAll();
      in.Process(0, 0);
      CDspRecordRef r;
      while (!in.m_qOut.IsEmpty()) {
        in.m_qOut.RemoveHead(r);
        recorded.insert(recorded.end(), r->Doubles(), r->Doubles() + r->m_nCount);
      }
      Pump(5);
      if (nDoneAt < 0 && nFed == kRecords && play.m_nDrv == 0) nDoneAt = t.elapsed();
      // The end of the tone still has to come back through the microphone.
      if (nDoneAt >= 0 && t.elapsed() > nDoneAt + 500) break;
    }
    EXPECT_EQ(nFed, kRecords);
    EXPECT_EQ(play.m_nDrv, 0) << "every played buffer came back";
    in.Stop();
    ASSERT_GT(recorded.size(), 11025u) << "at least a second was recorded";

    // The loudest 8192 samples hold the tone.
    size_t nBest = 0;
    double dBestEnergy = -1.0;
    for (size_t at = 0; at + 8192 <= recorded.size(); at += 1024) {
      double e = 0.0;
      for (size_t i = at; i < at + 8192; ++i) e += recorded[i] * recorded[i];
      if (e > dBestEnergy) {
        dBestEnergy = e;
        nBest = at;
      }
    }
    std::vector<double> window(recorded.begin() + static_cast<std::ptrdiff_t>(nBest),
                               recorded.begin() + static_cast<std::ptrdiff_t>(nBest + 8192));
    const double dRms = std::sqrt(dBestEnergy / 8192.0);
    EXPECT_GT(dRms, 0.1) << "the tone came back";
    EXPECT_NEAR(PeakFrequency(window), 1000.0, 10.0);
    // The device delivered buffers at about its nominal rate.
    EXPECT_NEAR(in.m_dSampleRate, 11025.0, 200.0);
  }
  SetQuibHost(nullptr);
}

}  // namespace
