/*
 * Stands in for a desktop host without showing anything. Message boxes, file dialogs and status
 * texts are recorded, and dialogs are answered from queues filled beforehand. Panel windows are
 * plain objects that pass moves and closes to their client and leave the host's list when
 * destroyed. Timers run only when FireDueTimers or FireTimers is called, with due times in ticks
 * of QueryPerformanceCounter, which reads either a stored counter or the steady clock.
 */
#include "framework/HeadlessHost.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>

#include "framework/MessageSource.h"
#include "framework/PanelClient.h"
#include "framework/SimulatedSound.h"

namespace {
CHeadlessHost& DefaultHost() {
  // Built on first use, so a program that installs its own host before asking for one never
  // creates it.
  static CHeadlessHost host;
  return host;
}
CHost* g_pHost = nullptr;
}  // namespace

// The installed host is not owned here; setting null brings the default host back.
CHost& QuibHost() { return g_pHost ? *g_pHost : DefaultHost(); }
void SetQuibHost(CHost* pHost) { g_pHost = pHost; }

CHeadlessPanelWindow::CHeadlessPanelWindow(const CPanelWindowSpec& spec, CPanelClient* pClient)
    : m_strCaption(spec.strCaption),
      m_rc(spec.rc),
      m_nIconID(spec.nIconID),
      m_bResizable(spec.bResizable),
      m_pClient(pClient),
      m_pDialog(spec.pDialog) {}

void CHeadlessPanelWindow::MoveWindow(const CRect& rc) {
  // Stored before the client is told, so its handler already finds the window at the new place.
  m_rc = rc;
  if (m_pClient) m_pClient->OnFrameMoved(m_rc);
}

bool CHeadlessPanelWindow::AddPanelBar(CDialogModel& model, bool bBottom) {
  // Keeps the model's address, not a copy, so the model has to outlive its use through m_bars.
  m_bars.emplace_back(&model, bBottom);
  return true;
}

void CHeadlessPanelWindow::Close() {
  // Only tells the client; the window object itself stays until its owner deletes it.
  if (m_pClient) m_pClient->OnFrameClose();
}

namespace {
// Panel windows tell the host when they go, so m_windows stays valid.
class CTrackedPanelWindow : public CHeadlessPanelWindow {
 public:
  CTrackedPanelWindow(CHeadlessHost* pHost, const CPanelWindowSpec& spec, CPanelClient* pClient)
      : CHeadlessPanelWindow(spec, pClient), m_pHost(pHost) {}
  // Reaches back into the host, so every panel window must be destroyed before the host is.
  ~CTrackedPanelWindow() override { m_pHost->ForgetWindow(this); }

 private:
  CHeadlessHost* m_pHost;
};
}  // namespace

CHeadlessHost::CHeadlessHost() = default;
// The simulated devices go first: they hand back their buffers and kill their timer.
CHeadlessHost::~CHeadlessHost() { m_pSimulatedSound.reset(); }

CSoundSystem* CHeadlessHost::GetSoundSystem() {
  if (m_fnMakeSoundSystem) {
    // The maker is taken out and cleared before it is called, so it runs once even if it asks for
    // the sound system itself. From then on m_bSoundMade makes its result final: a null from it
    // means no sound, not the simulated devices.
    auto fn = std::move(m_fnMakeSoundSystem);
    m_fnMakeSoundSystem = nullptr;
    m_pSoundSystem = fn();
    m_bSoundMade = true;
  }
  if (m_bSoundMade) return m_pSoundSystem;
  return m_pSoundSystem ? m_pSoundSystem : &SimulatedSound();
}

CSimulatedSoundSystem& CHeadlessHost::SimulatedSound() {
  if (!m_pSimulatedSound) m_pSimulatedSound = std::make_unique<CSimulatedSoundSystem>(this);
  return *m_pSimulatedSound;
}

int CHeadlessHost::MessageBox(const std::string& strText, unsigned nType) {
  // The three lists grow together, so one index fits all of them, and they are filled before
  // MessageLine reads the last entry.
  m_messages.push_back(strText);
  m_messageTypes.push_back(nType);
  m_messageSources.push_back(CMessageSource::Current());
  if (!m_bQuiet) PrintLine(MessageLine(m_messages.size() - 1));
  if (!m_answers.empty()) {
    int n = m_answers.front();
    m_answers.pop_front();
    return n;
  }
  // The low four bits hold the button set; the mask drops icon and default-button flags, so
  // MB_YESNO with an icon still answers IDYES.
  switch (nType & 0x0F) {
    case MB_YESNOCANCEL:
    case MB_YESNO:
      return IDYES;
    default:
      return IDOK;
  }
}

// An empty queue and a queued nullopt both count as a cancelled dialog and leave strPath as it
// was; only the nullopt uses up an entry.
static bool Answer(std::deque<std::optional<std::string>>& answers, std::string& strPath) {
  if (answers.empty()) return false;
  std::optional<std::string> a = answers.front();
  answers.pop_front();
  if (!a) return false;
  strPath = *a;
  return true;
}

bool CHeadlessHost::GetOpenFileName(const std::string& strFilter, const std::string&, std::string& strPath) {
  m_fileFilters.push_back(strFilter);
  return Answer(m_openAnswers, strPath);
}

bool CHeadlessHost::GetSaveFileName(const std::string& strFilter, const std::string&, std::string& strPath) {
  m_fileFilters.push_back(strFilter);
  // Recorded first, because Answer overwrites the offered path with the chosen one.
  m_saveOffered.push_back(strPath);
  return Answer(m_saveAnswers, strPath);
}

bool CHeadlessHost::GetSaveFileNameEx(const std::string& strFilter, const std::string& strDefExt,
                                      std::string& strPath, int& nFilterIndex) {
  // Filter indices count from 1. A queued index is used up even when the path answer then cancels
  // the dialog.
  nFilterIndex = 1;
  if (!m_saveFilterAnswers.empty()) {
    nFilterIndex = m_saveFilterAnswers.front();
    m_saveFilterAnswers.pop_front();
  }
  return GetSaveFileName(strFilter, strDefExt, strPath);
}

CPanelWindow* CHeadlessHost::CreatePanelWindow(const CPanelWindowSpec& spec, CPanelClient* pClient) {
  if (m_bFailPanels) return nullptr;
  auto* p = new CTrackedPanelWindow(this, spec, pClient);
  m_windows.push_back(p);
  return p;
}

void CHeadlessHost::ForgetWindow(CHeadlessPanelWindow* p) {
  std::erase(m_windows, p);
}

void CHeadlessHost::SetTimer(CTimerClient* pClient, int nIDEvent, unsigned nElapseMs) {
  m_timers[{pClient, nIDEvent}] = nElapseMs;
  // Multiplies before dividing to keep the fraction: 50 ms at 1,000,000 ticks per second is 50,000
  // ticks. Setting an existing timer again restarts its wait.
  m_timerDue[{pClient, nIDEvent}] = QueryPerformanceCounter() + nElapseMs * m_nFrequency / 1000;
}

void CHeadlessHost::KillTimer(CTimerClient* pClient, int nIDEvent) {
  m_timers.erase({pClient, nIDEvent});
  m_timerDue.erase({pClient, nIDEvent});
}

int CHeadlessHost::FireDueTimers() {
  if (m_timers.empty()) return 0;
  const int64_t nNow = QueryPerformanceCounter();
  // The due keys are collected first, since a handler may set or kill timers and so change the
  // maps.
  std::vector<std::pair<CTimerClient*, int>> due;
  for (const auto& [key, nDue] : m_timerDue)
    if (nDue <= nNow) due.push_back(key);
  int n = 0;
  for (const auto& key : due) {
    auto it = m_timers.find(key);
    if (it == m_timers.end()) continue;  // killed by an earlier handler
    // The next due time is set before the handler runs, so a SetTimer or KillTimer made there has
    // the last word. It counts from now, so missed beats are dropped: a 100 ms timer due at 100
    // but served at 350 fires once and is next due at 450.
    m_timerDue[key] = nNow + it->second * m_nFrequency / 1000;
    key.first->OnTimer(key.second);
    ++n;
  }
  return n;
}

int64_t CHeadlessHost::TicksToNextTimer() {
  if (m_timerDue.empty()) return -1;
  int64_t nFirst = m_timerDue.begin()->second;
  for (const auto& [key, nDue] : m_timerDue) nFirst = std::min(nFirst, nDue);
  // Zero means a timer is already overdue, which keeps it apart from the -1 for no timers.
  return std::max<int64_t>(0, nFirst - QueryPerformanceCounter());
}

void CHeadlessHost::ShowStatus(const std::string& strText) {
  m_statusTexts.push_back(strText);
  if (!m_bQuiet) PrintLine(strText);
}

std::string CHeadlessHost::MessageLine(size_t i) const {
  if (i >= m_messages.size()) return {};
  return CMessageSource::Framed(i < m_messageSources.size() ? m_messageSources[i] : std::string(), m_messages[i]);
}

void CHeadlessHost::PrintLine(const std::string& strText) const {
  char szTime[32] = "";
  if (m_bTimeStamps) {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    std::strftime(szTime, sizeof szTime, "%Y-%m-%d %H:%M:%S ", &tm);
  }
  std::fprintf(stderr, "%s%s: %s\n", szTime, kAppTitle, strText.c_str());
}

// Fires each timer whether due or not and leaves the due times alone. The lookup in the live map
// skips those killed by an earlier handler.
int CHeadlessHost::FireTimers() {
  auto timers = m_timers;  // a handler may set or kill timers
  int n = 0;
  for (auto& [key, ms] : timers) {
    if (m_timers.count(key)) {
      key.first->OnTimer(key.second);
      ++n;
    }
  }
  return n;
}

int64_t CHeadlessHost::QueryPerformanceCounter() {
  // Without the real clock, time stands still until m_nCounter is changed, so timers become due
  // under the caller's control.
  if (!m_bRealClock) return m_nCounter;
  auto t = std::chrono::steady_clock::now().time_since_epoch();
  // Scales microseconds to ticks: at 10,000,000 ticks per second each microsecond counts 10.
  return std::chrono::duration_cast<std::chrono::microseconds>(t).count() * (m_nFrequency / 1000000);
}

std::string CHeadlessHost::GetProfileString(const std::string& strSection, const std::string& strKey,
                                            const std::string& strDefault) {
  auto it = m_profile.find(strSection + "/" + strKey);
  // A stored empty string is returned as it is; the default is only for a key never written.
  return it == m_profile.end() ? strDefault : it->second;
}

void CHeadlessHost::WriteProfileString(const std::string& strSection, const std::string& strKey,
                                       const std::string& strValue) {
  m_profile[strSection + "/" + strKey] = strValue;
}

void CHeadlessHost::WatchFolder(CFolderClient* pClient, const std::string& strFolder) {
  if (strFolder.empty())
    m_watched.erase(pClient);
  else
    m_watched[pClient] = strFolder;
}
