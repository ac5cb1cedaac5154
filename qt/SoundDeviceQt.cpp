#include "qt/SoundDeviceQt.h"

#include "framework/CaptureClock.h"
#include "framework/QueuedSoundDevice.h"

#if __has_include(<QAudioSink>)

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QAudioSource>
#include <QElapsedTimer>
#include <QIODevice>
#include <QMediaDevices>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

namespace {

// Longest time between two looks at a stream (buffers played, device gone).
constexpr int kPollMs = 50;
// Stream buffers in bytes: small enough that the device adds little latency
// to the queue the modules keep, large enough to ride out a busy moment.
constexpr int kSinkBufferMs = 120;
constexpr int kSourceBufferMs = 60;
constexpr int kSourceBufferMaxMs = 1000;
// How often an input looks for a dead stream between its bytes.
constexpr int kWatchMs = 500;

int BufferBytes(const CPcmFormat& f, int nMs) {
  const int n = static_cast<int>(static_cast<int64_t>(f.nAvgBytesPerSec) * nMs / 1000);
  return std::max<int>(f.nBlockAlign, n - n % std::max<int>(1, f.nBlockAlign));
}

// A stream that takes no step for this long although it has work has died
// under us (a server that went away does not always say so).
constexpr int kStallMs = 2500;
// An input stream that has given nothing this long after its start never will.
constexpr int kFirstBytesMs = 6000;

// Errors that end a stream for good (an underrun only means it ran dry).
bool IsFatal(QAudio::Error e) { return e == QAudio::OpenError || e == QAudio::IOError || e == QAudio::FatalError; }

QAudioFormat ToQt(const CPcmFormat& f) {
  QAudioFormat q;
  q.setSampleRate(static_cast<int>(f.nSamplesPerSec));
  q.setChannelCount(f.nChannels);
  q.setSampleFormat(f.wBitsPerSample == 16 ? QAudioFormat::Int16 : QAudioFormat::UInt8);
  return q;
}

class CQtSoundSystem;

// What both directions share: the owning system, the notice target, the
// queue of buffers and the poll timer.
class CQtDevice : public CQueuedSoundDevice {
 public:
  CQtDevice(CQtSoundSystem* pSystem, const QAudioDevice& dev, const CPcmFormat& format, CSoundBufferNotify* pNotify);
  ~CQtDevice() override;

  bool IsFormatSupported(const CPcmFormat& f) override {
    return m_bOpen && f.IsPlainPcm() && m_dev.isFormatSupported(ToQt(f));
  }
  bool IsLost() const override { return m_bLost; }
  void Detach() {
    Close();
    m_pSystem = nullptr;
  }

 protected:
  virtual void StopStream() = 0;
  virtual void ReleaseStream() = 0;
  virtual void Poll() = 0;
  void Halt() override { StopStream(); }
  void Closed() override {
    m_timer.stop();
    ReleaseStream();
  }
  // The stream died under us: every buffer comes back, the target hears of it once.
  void Lose() {
    if (m_bLost || !m_bOpen || m_bClosing) return;
    m_bLost = true;
    m_timer.stop();
    Reset();
    m_pNotify->OnDeviceLost();
  }

  CQtSoundSystem* m_pSystem;
  QAudioDevice m_dev;
  CPcmFormat m_format;
  QTimer m_timer;
  bool m_bLost = false;
};

class CQtSoundSystem : public CSoundSystem {
 public:
  CQtSoundSystem() {
    // Devices that come and go (a USB card, the server restarting) renew the lists.
    QObject::connect(&m_media, &QMediaDevices::audioInputsChanged, [] { NotifySoundDevicesChanged(); });
    QObject::connect(&m_media, &QMediaDevices::audioOutputsChanged, [] { NotifySoundDevicesChanged(); });
  }
  ~CQtSoundSystem() override {
    while (!m_devices.empty()) {
      CQtDevice* p = m_devices.back();
      m_devices.pop_back();
      p->Detach();
    }
  }
  int GetInputDeviceCount() override {
    m_inputs = QMediaDevices::audioInputs();
    return static_cast<int>(m_inputs.size());
  }
  bool GetInputDeviceCaps(int nDevice, CSoundDeviceCaps& caps) override {
    if (nDevice < 0 || nDevice >= static_cast<int>(m_inputs.size())) return false;
    caps.strName = m_inputs[nDevice].description().toStdString();
    caps.nChannels = static_cast<uint16_t>(std::max(1, m_inputs[nDevice].maximumChannelCount()));
    return true;
  }
  std::unique_ptr<CSoundDevice> OpenOutput(int nDevice, const CPcmFormat& format, CSoundBufferNotify* pNotify) override;
  std::unique_ptr<CSoundDevice> OpenInput(int nDevice, const CPcmFormat& format, CSoundBufferNotify* pNotify) override;
  std::vector<std::string> GetOutputDeviceNames() override {
    std::vector<std::string> v;
    const QAudioDevice def = QMediaDevices::defaultAudioOutput();
    if (!def.isNull()) v.push_back(def.description().toStdString());
    for (const QAudioDevice& d : QMediaDevices::audioOutputs())
      if (d != def) v.push_back(d.description().toStdString());
    return v;
  }

  void Track(CQtDevice* p) { m_devices.push_back(p); }
  void Forget(CQtDevice* p) { std::erase(m_devices, p); }

 private:
  QMediaDevices m_media;
  QList<QAudioDevice> m_inputs;  // as last counted
  std::vector<CQtDevice*> m_devices;
};

CQtDevice::CQtDevice(CQtSoundSystem* pSystem, const QAudioDevice& dev, const CPcmFormat& format,
                     CSoundBufferNotify* pNotify)
    : CQueuedSoundDevice(pNotify), m_pSystem(pSystem), m_dev(dev), m_format(format) {
  m_pSystem->Track(this);
  m_timer.setInterval(kPollMs);
  m_timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
}

CQtDevice::~CQtDevice() {
  if (m_pSystem) m_pSystem->Forget(this);
}

// Output: the stream pulls the bytes of the queued buffers in order (from its
// timer on the main thread); one comes back once the stream has played past
// its last byte.
class CQtOutput : public CQtDevice {
 public:
  CQtOutput(CQtSoundSystem* pSystem, const QAudioDevice& dev, const CPcmFormat& format, CSoundBufferNotify* pNotify)
      : CQtDevice(pSystem, dev, format, pNotify), m_feed(this) {}
  ~CQtOutput() override { ReleaseStream(); }

  bool Open() {
    m_pSink = std::make_unique<QAudioSink>(m_dev, ToQt(m_format));
    m_pSink->setBufferSize(BufferBytes(m_format, kSinkBufferMs));
    QObject::connect(m_pSink.get(), &QAudioSink::stateChanged, [this](QAudio::State) {
      if (m_bStreaming && m_pSink && IsFatal(m_pSink->error())) Lose();
    });
    m_feed.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    return StartStream();
  }
  bool AddBuffer(CSoundBuffer* p) override {
    if (!CQtDevice::AddBuffer(p)) return false;
    if (!m_bStreaming && !StartStream()) {
      m_queue.pop_back();
      p->bQueued = false;
      return false;
    }
    m_ends.push_back((m_nQueuedBytes += p->nSize) + m_nSilence);
    if (!m_timer.isActive()) m_timer.start(NextLookMs());
    return true;
  }
  bool Start() override { return m_bOpen; }

 protected:
  // Hands the stream the next queued bytes; 0 when it has them all.
  class CFeed : public QIODevice {
   public:
    explicit CFeed(CQtOutput* pOwner) : m_pOwner(pOwner) {}
    bool isSequential() const override { return true; }
    // Silence follows the queued bytes, so the stream never runs dry.
    qint64 bytesAvailable() const override { return m_pOwner->m_nQueuedBytes - m_pOwner->m_nPulled + (1 << 20); }

   protected:
    qint64 readData(char* pData, qint64 nMax) override { return m_pOwner->Pull(pData, nMax); }
    qint64 writeData(const char*, qint64) override { return -1; }

   private:
    CQtOutput* m_pOwner;
  };

  qint64 Pull(char* pData, qint64 nMax) {
    int64_t nPos = m_nQueuedBytes;
    for (CSoundBuffer* p : m_queue) nPos -= p->nSize;
    qint64 nDone = 0;
    for (CSoundBuffer* p : m_queue) {
      const int64_t nEnd = nPos + p->nSize;
      if (m_nPulled < nEnd && nDone < nMax) {
        const int64_t n = std::min<int64_t>(nEnd - m_nPulled, nMax - nDone);
        std::memcpy(pData + nDone, p->pData + (m_nPulled - nPos), static_cast<size_t>(n));
        m_nPulled += n;
        nDone += n;
      }
      nPos = nEnd;
    }
    // Past the queued bytes the stream gets silence: a stream that ran dry
    // would wait to fill its whole buffer again before it plays on, so a
    // short buffer would not play at all and a later one would start late.
    if (nDone < nMax && m_nPulled == m_nQueuedBytes) {
      std::memset(pData + nDone, m_format.wBitsPerSample == 8 ? 0x80 : 0, static_cast<size_t>(nMax - nDone));
      m_nSilence += nMax - nDone;
      nDone = nMax;
    }
    return nDone;
  }
  bool StartStream() {
    m_nPulled = m_nQueuedBytes = m_nSilence = 0;
    m_nLastPlayed = -1;
    m_progress.invalidate();
    m_ends.clear();
    m_pSink->start(&m_feed);
    m_bStreaming = m_pSink->error() == QAudio::NoError && m_pSink->state() != QAudio::StoppedState;
    return m_bStreaming;
  }
  void StopStream() override {
    if (m_pSink) m_pSink->stop();
    m_bStreaming = false;
    m_ends.clear();
    m_nPulled = m_nQueuedBytes = m_nSilence = 0;
  }
  // The stream may be the one whose signal got us here: it goes later.
  void ReleaseStream() override {
    StopStream();
    if (m_pSink) {
      m_pSink->disconnect();
      m_pSink.release()->deleteLater();
    }
  }
  // Played: the stream's time in bytes (silence included), but never more than it was given.
  int64_t Played() const {
    return std::min<int64_t>(m_nPulled + m_nSilence, static_cast<int64_t>(static_cast<double>(m_pSink->processedUSecs()) *
                                                                          m_format.nAvgBytesPerSec / 1e6));
  }
  // Looks again when the first queued buffer should have played.
  int NextLookMs() const {
    if (!m_pSink || m_ends.empty()) return kPollMs;
    const int64_t nLeft = m_ends.front() - Played();
    const int64_t nMs = nLeft * 1000 / std::max<int64_t>(1, m_format.nAvgBytesPerSec);
    return static_cast<int>(std::clamp<int64_t>(nMs + 1, 2, kPollMs));
  }
  void Poll() override {
    if (!m_bOpen || !m_pSink || !m_bStreaming) return;
    if (IsFatal(m_pSink->error())) {
      Lose();
      return;
    }
    const int64_t nPlayed = Played();
    if (nPlayed != m_nLastPlayed || m_queue.empty()) {
      m_nLastPlayed = nPlayed;
      m_progress.start();
    } else if (m_progress.isValid() && m_progress.elapsed() > kStallMs) {
      Lose();
      return;
    }
    while (m_bOpen && !m_queue.empty() && !m_ends.empty() && m_ends.front() <= nPlayed) {
      m_ends.pop_front();
      GiveBackFirst();
    }
    if (m_bOpen && m_pSink && !m_queue.empty())
      m_timer.start(NextLookMs());
    else
      m_timer.stop();
  }

 private:
  std::unique_ptr<QAudioSink> m_pSink;
  CFeed m_feed;
  bool m_bStreaming = false;
  std::deque<int64_t> m_ends;  // stream byte position after each queued buffer
  int64_t m_nQueuedBytes = 0;  // of the buffers queued since the stream started
  int64_t m_nPulled = 0;       // of those, handed to the stream
  int64_t m_nSilence = 0;      // silence handed to the stream between them
  int64_t m_nLastPlayed = -1;
  QElapsedTimer m_progress;  // since the stream last moved
};

// Input: the stream's bytes fill the queued buffers in order; each full one
// comes back stamped with the time its last sample was taken.
class CQtInput : public CQtDevice {
 public:
  using CQtDevice::CQtDevice;
  ~CQtInput() override { ReleaseStream(); }

  bool Open() {
    m_pSource = std::make_unique<QAudioSource>(m_dev, ToQt(m_format));
    QObject::connect(m_pSource.get(), &QAudioSource::stateChanged, [this](QAudio::State) {
      if (m_bStarted && m_pSource && IsFatal(m_pSource->error())) Lose();
    });
    return true;
  }
  bool AddBuffer(CSoundBuffer* p) override {
    if (!CQtDevice::AddBuffer(p)) return false;
    p->nDoneTime = 0;
    return true;
  }
  bool Start() override {
    if (!m_bOpen || m_bLost) return false;
    if (m_pIO) return true;
    // The stream hands its bytes over about once per its buffer: one the
    // size of ours wakes the program once per buffer it fills.
    const int nMin = BufferBytes(m_format, kSourceBufferMs), nMax = BufferBytes(m_format, kSourceBufferMaxMs);
    m_pSource->setBufferSize(std::clamp(m_queue.empty() ? nMin : m_queue.front()->nSize, nMin, nMax));
    m_pIO = m_pSource->start();
    if (!m_pIO || m_pSource->error() != QAudio::NoError) {
      m_pIO = nullptr;
      return false;
    }
    m_bStarted = true;
    m_bFlowed = false;
    m_nSilentNs = 0;
    m_clock.Restart();
    m_beat.start();
    // Bytes are taken as they arrive; the timer only looks for a dead stream.
    QObject::connect(m_pIO.data(), &QIODevice::readyRead, m_pIO.data(), [this] { Poll(); });
    m_timer.start(kWatchMs);
    return true;
  }

 protected:
  void StopStream() override {
    m_timer.stop();
    m_bStarted = false;
    if (m_pIO) QObject::disconnect(m_pIO.data(), nullptr, nullptr, nullptr);
    if (m_pSource) m_pSource->stop();
    m_pIO = nullptr;
  }
  void ReleaseStream() override {
    StopStream();
    if (m_pSource) {
      m_pSource->disconnect();
      m_pSource.release()->deleteLater();
    }
  }
  void Poll() override {
    // Qt deletes the stream's reader when the server goes; m_pIO then reads null.
    if (m_bOpen && m_bStarted && (!m_pIO || (m_pSource && IsFatal(m_pSource->error())))) {
      Lose();
      return;
    }
    if (!m_bStarted) return;
    // What is waiting is read before the silence is judged: after a pause of
    // the process the bytes of the pause are there.
    const bool bRead = ReadWaiting();
    CountSilence(bRead);
    if (m_nSilentNs > static_cast<int64_t>(m_bFlowed ? kStallMs : kFirstBytesMs) * 1000000) Lose();
  }

 private:
  // Takes every byte the stream holds into the queued buffers; TRUE if there were any.
  bool ReadWaiting() {
    bool bAny = false;
    while (m_bOpen && m_pIO && !m_queue.empty()) {
      CSoundBuffer* p = m_queue.front();
      const qint64 n = m_pIO->read(reinterpret_cast<char*>(p->pData) + p->nBytesRecorded, p->nSize - p->nBytesRecorded);
      if (n <= 0) break;
      if (!bAny) m_clock.Arrived(m_nBytes + n, m_format.nAvgBytesPerSec);
      bAny = true;
      m_nBytes += n;
      p->nBytesRecorded += static_cast<int32_t>(n);
      if (p->nBytesRecorded < p->nSize) continue;
      p->nDoneTime = m_clock.TimeOf(m_nBytes, m_format.nAvgBytesPerSec);
      GiveBackFirst();
    }
    if (bAny) {
      m_bFlowed = true;
      m_nSilentNs = 0;
    }
    return bAny;
  }
  // Time without bytes counts only while the process ran: a gap between two
  // of our own looks far longer than their beat was a pause (the process
  // stopped, a swapping or starved machine), not the stream's silence.
  void CountSilence(bool bRead) {
    const int64_t nGap = m_beat.nsecsElapsed();
    m_beat.start();
    if (!bRead) m_nSilentNs += std::min<int64_t>(nGap, static_cast<int64_t>(kWatchMs) * 2 * 1000000);
  }

  std::unique_ptr<QAudioSource> m_pSource;
  QPointer<QIODevice> m_pIO;
  bool m_bStarted = false;
  bool m_bFlowed = false;
  int64_t m_nSilentNs = 0;  // running time since bytes last came (or the start)
  QElapsedTimer m_beat;     // since our last look
  int64_t m_nBytes = 0;     // read since the start
  CCaptureClock m_clock;
};

std::unique_ptr<CSoundDevice> CQtSoundSystem::OpenOutput(int nDevice, const CPcmFormat& format,
                                                         CSoundBufferNotify* pNotify) {
  if (!pNotify || !format.IsPlainPcm()) return nullptr;
  QAudioDevice dev = QMediaDevices::defaultAudioOutput();
  if (nDevice >= 0) {
    const QList<QAudioDevice> outputs = QMediaDevices::audioOutputs();
    if (nDevice >= outputs.size()) return nullptr;
    dev = outputs[nDevice];
  }
  if (dev.isNull() || !dev.isFormatSupported(ToQt(format))) return nullptr;
  auto p = std::make_unique<CQtOutput>(this, dev, format, pNotify);
  if (!p->Open()) return nullptr;
  return p;
}

std::unique_ptr<CSoundDevice> CQtSoundSystem::OpenInput(int nDevice, const CPcmFormat& format,
                                                        CSoundBufferNotify* pNotify) {
  if (!pNotify || !format.IsPlainPcm()) return nullptr;
  QAudioDevice dev = QMediaDevices::defaultAudioInput();
  if (nDevice >= 0) {
    if (m_inputs.isEmpty()) m_inputs = QMediaDevices::audioInputs();
    if (nDevice >= m_inputs.size()) return nullptr;
    dev = m_inputs[nDevice];
  }
  if (dev.isNull() || !dev.isFormatSupported(ToQt(format))) return nullptr;
  auto p = std::make_unique<CQtInput>(this, dev, format, pNotify);
  if (!p->Open()) return nullptr;
  return p;
}

}  // namespace

std::unique_ptr<CSoundSystem> MakeQtSoundSystem() { return std::make_unique<CQtSoundSystem>(); }

#else

std::unique_ptr<CSoundSystem> MakeQtSoundSystem() { return nullptr; }

#endif
