#include <errno.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include "cli/RunSound.h"
#include "framework/HeadlessHost.h"

void SleepMs(int nMaxMs) {
  if (nMaxMs <= 0) return;
  timespec t{nMaxMs / 1000, static_cast<long>(nMaxMs % 1000) * 1000000L};
  nanosleep(&t, nullptr);
}

namespace {
int g_wakePipe[2] = {-1, -1};
}  // namespace

void PrepareRunWake() {
  if (g_wakePipe[0] < 0 && pipe2(g_wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) g_wakePipe[0] = g_wakePipe[1] = -1;
}

void WakeRunWait() {
  if (g_wakePipe[1] < 0) return;
  const int nErrno = errno;
  const char c = 1;
  [[maybe_unused]] const ssize_t n = write(g_wakePipe[1], &c, 1);
  errno = nErrno;
}

#ifdef QUIB_RUN_DESKTOP_SOUND

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QString>
#include <cstdio>
#include <QTimer>

#include "qt/SoundDeviceQt.h"

namespace {

// Qt writes lines of its own (a stream's error when the server goes): they go
// through the run's log, with its time stamps. Its chatter below warnings stays out.
void QtMessage(QtMsgType eType, const QMessageLogContext&, const QString& str) {
  if (eType == QtDebugMsg || eType == QtInfoMsg) return;
  // No server to connect to: the module that needs one says so itself.
  if (str.startsWith(QStringLiteral("PulseAudioService: pa_context_connect() failed"))) return;
  if (auto* pHost = dynamic_cast<CHeadlessHost*>(&QuibHost()))
    pHost->PrintLine("Qt: " + str.toStdString());
  else
    std::fprintf(stderr, "Qt: %s\n", str.toLocal8Bit().constData());
}

// Qt Multimedia delivers its notices through an event loop: the wait runs it.
class CDesktopSound : public CRunSound {
 public:
  CDesktopSound() {
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { m_bTimedOut = true; });
    qInstallMessageHandler(&QtMessage);
    if (g_wakePipe[0] >= 0) {
      m_pWake = std::make_unique<QSocketNotifier>(g_wakePipe[0], QSocketNotifier::Read);
      QObject::connect(m_pWake.get(), &QSocketNotifier::activated, [this] {
        char buf[64];
        while (read(g_wakePipe[0], buf, sizeof buf) > 0) {
        }
        m_bTimedOut = true;
      });
    }
  }
  ~CDesktopSound() override {
    // Closed streams go with deleteLater: they are deleted here, while Qt's
    // sound engine still runs. The application and the engine stay until
    // the process ends (see DesktopSoundWasMade).
    m_pSystem.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  bool Init(std::string& strError) {
    m_pSystem = MakeQtSoundSystem();
    if (!m_pSystem) strError = "quib-run was built without sound devices";
    return m_pSystem != nullptr;
  }
  CSoundSystem* System() override { return m_pSystem.get(); }
  void Wait(CHeadlessHost& host, int nMaxMs) override {
    m_bTimedOut = false;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (host.m_bWoken || nMaxMs <= 0) return;
    m_timer.start(nMaxMs);
    while (!host.m_bWoken && !m_bTimedOut) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    m_timer.stop();
  }

 private:
  int m_argc = 1;
  char m_szName[9] = "quib-run";
  char* m_argv[2] = {m_szName, nullptr};
  QCoreApplication* m_pApp = new QCoreApplication(m_argc, m_argv);
  QTimer m_timer;
  std::unique_ptr<QSocketNotifier> m_pWake;
  bool m_bTimedOut = false;
  std::unique_ptr<CSoundSystem> m_pSystem;
};

}  // namespace

static bool g_bDesktopSound = false;

std::unique_ptr<CRunSound> MakeDesktopSound(std::string& strError) {
  g_bDesktopSound = true;
  auto p = std::make_unique<CDesktopSound>();
  if (!p->Init(strError)) return nullptr;
  return p;
}

bool DesktopSoundWasMade() { return g_bDesktopSound; }

#else

bool DesktopSoundWasMade() { return false; }

std::unique_ptr<CRunSound> MakeDesktopSound(std::string& strError) {
  strError = "quib-run was built without sound devices (Qt Multimedia was not found); use --simulated-sound";
  return nullptr;
}

#endif
