// The host without a desktop: messages go to stderr (and are recorded), file
// questions are answered from a script, timers fire when the caller says, and
// the clock is a counter the caller advances (or the real clock, on request).
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/Host.h"

class CSimulatedSoundSystem;

class CHeadlessPanelWindow : public CPanelWindow {
 public:
  CHeadlessPanelWindow(const CPanelWindowSpec& spec, CPanelClient* pClient);
  void SetCaption(const std::string& str) override { m_strCaption = str; }
  std::string GetCaption() const override { return m_strCaption; }
  void MoveWindow(const CRect& rc) override;
  CRect GetWindowRect() const override { return m_rc; }
  void Minimize() override { m_bMinimized = true; }
  bool IsMinimized() const override { return m_bMinimized; }
  void Activate() override { ++m_nActivations; }
  bool AddPanelBar(CDialogModel& model, bool bBottom) override;
  void SetClientWindow(CCoreWindow* pWnd) override { m_pClientWnd = pWnd; }

  // The user closes the frame (it is the client's choice what happens).
  void Close();

  std::string m_strCaption;
  CRect m_rc;
  int m_nIconID = 0;
  bool m_bResizable = false;
  bool m_bMinimized = false;
  int m_nActivations = 0;
  CPanelClient* m_pClient = nullptr;
  CDialogModel* m_pDialog = nullptr;
  std::vector<std::pair<CDialogModel*, bool>> m_bars;
  CCoreWindow* m_pClientWnd = nullptr;
};

class CHeadlessHost : public CHost {
 public:
  CHeadlessHost();
  ~CHeadlessHost() override;

  int MessageBox(const std::string& strText, unsigned nType) override;
  bool GetOpenFileName(const std::string& strFilter, const std::string& strDefExt, std::string& strPath) override;
  bool GetSaveFileName(const std::string& strFilter, const std::string& strDefExt, std::string& strPath) override;
  bool GetSaveFileNameEx(const std::string& strFilter, const std::string& strDefExt, std::string& strPath,
                         int& nFilterIndex) override;
  CPanelWindow* CreatePanelWindow(const CPanelWindowSpec& spec, CPanelClient* pClient) override;
  void SetTimer(CTimerClient* pClient, int nIDEvent, unsigned nElapseMs) override;
  void KillTimer(CTimerClient* pClient, int nIDEvent) override;
  int64_t QueryPerformanceCounter() override;
  int64_t QueryPerformanceFrequency() override { return m_nFrequency; }
  CAppPalette* GetAppPalette() override { return m_pPalette; }
  // The installed sound system, else the host's own simulated devices.
  CSoundSystem* GetSoundSystem() override;
  void WakeRun() override { m_bWoken = true; }
  // A status-bar text: kept, and printed like a message.
  void ShowStatus(const std::string& strText) override;
  std::string GetProfileString(const std::string& strSection, const std::string& strKey,
                               const std::string& strDefault) override;
  void WriteProfileString(const std::string& strSection, const std::string& strKey,
                          const std::string& strValue) override;
  void WatchFolder(CFolderClient* pClient, const std::string& strFolder) override;

  // Script and inspection.
  bool m_bQuiet = false;             // no stderr output
  bool m_bTimeStamps = false;        // stderr lines start with the local date and time
  bool m_bRealClock = false;         // QueryPerformanceCounter reads the steady clock
  bool m_bFailPanels = false;        // CreatePanelWindow returns null
  int64_t m_nCounter = 0;            // fake clock ticks
  int64_t m_nFrequency = 1000000;    // ticks per second
  CAppPalette* m_pPalette = nullptr;
  std::vector<std::string> m_messages;  // every message shown, in order
  std::vector<unsigned> m_messageTypes;
  std::vector<std::string> m_messageSources;  // the module each came from ("" for the program)
  std::deque<int> m_answers;            // answers to message boxes; default: the first button
  std::deque<std::optional<std::string>> m_openAnswers;  // nullopt or empty deque: cancelled
  std::deque<std::optional<std::string>> m_saveAnswers;
  std::deque<int> m_saveFilterAnswers;  // filter chosen with each save answer; default: the first
  std::vector<std::string> m_fileFilters;  // filters of the file questions asked
  std::vector<std::string> m_saveOffered;  // the name each save question offered
  std::map<std::pair<CTimerClient*, int>, unsigned> m_timers;
  std::map<std::pair<CTimerClient*, int>, int64_t> m_timerDue;  // clock ticks
  std::vector<CHeadlessPanelWindow*> m_windows;  // made so far, still alive
  CSoundSystem* m_pSoundSystem = nullptr;        // installed sound devices (not owned)
  // Makes the sound devices when they are first asked for (then no simulated
  // ones stand in, even when it gives none).
  std::function<CSoundSystem*()> m_fnMakeSoundSystem;
  bool m_bWoken = false;                         // WakeRun since the caller cleared it
  std::map<std::string, std::string> m_profile;  // "section/key" -> value, for this run only
  std::map<CFolderClient*, std::string> m_watched;  // tests call OnFolderChanged themselves
  std::vector<std::string> m_statusTexts;        // every status text shown, in order

  // The simulated sound devices, made on first use.
  CSimulatedSoundSystem& SimulatedSound();

  void AdvanceClock(int64_t nTicks) { m_nCounter += nTicks; }
  // Fires every timer once (in a stable order); returns how many fired.
  int FireTimers();
  // Fires the timers whose interval has passed on the host's clock (a
  // headless run drives them this way); returns how many fired.
  int FireDueTimers();
  // Clock ticks until the next timer is due (0 if one is due now), -1 with no timer.
  int64_t TicksToNextTimer();
  void ForgetWindow(CHeadlessPanelWindow* p);
  // Prints "QUIB - Venquist: text" to stderr, time-stamped when asked.
  void PrintLine(const std::string& strText) const;
  void ClearMessages() {
    m_messages.clear();
    m_messageTypes.clear();
    m_messageSources.clear();
  }
  // Message i as it is printed: headed by the module it came from.
  std::string MessageLine(size_t i) const;

 private:
  std::unique_ptr<CSimulatedSoundSystem> m_pSimulatedSound;
  bool m_bSoundMade = false;
};

// Installs a fresh headless host for the lifetime of the object (tests).
class CScopedHeadlessHost {
 public:
  CScopedHeadlessHost() { SetQuibHost(&m_host); }
  ~CScopedHeadlessHost() { SetQuibHost(nullptr); }
  CHeadlessHost* operator->() { return &m_host; }
  CHeadlessHost& operator*() { return m_host; }

 private:
  CHeadlessHost m_host;
};
