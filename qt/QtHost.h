// The desktop for the core: message boxes, file dialogs, module frames in the
// main window's MDI area, repeating timers, a monotonic clock and the main
// frame's palette.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "framework/Host.h"

class QFileSystemWatcher;
class QMdiArea;
class QTimer;

// "Name|*.x|Other (*.y;*.z)|*.y;*.z||" as a Qt filter:
// "Name (*.x);;Other (*.y *.z)".
QString ConvertFileFilter(const std::string& strFilter);

// The least width of a message box whose caption must show whole.
int MessageBoxLeastWidth(const QString& strCaption, const QFont& font);

class CQtHost : public QObject, public CHost {
  Q_OBJECT
 public:
  CQtHost();
  ~CQtHost() override;

  // Where message boxes and dialogs are centred and panel frames live.
  void SetMainWindow(QWidget* pWnd) { m_pMainWnd = pWnd; }
  void SetMdiArea(QMdiArea* pArea) { m_pArea = pArea; }
  void SetPalette(CAppPalette* p) { m_pPalette = p; }

  int MessageBox(const std::string& strText, unsigned nType) override;
  bool GetOpenFileName(const std::string& strFilter, const std::string& strDefExt, std::string& strPath) override;
  bool GetSaveFileName(const std::string& strFilter, const std::string& strDefExt, std::string& strPath) override;
  bool GetSaveFileNameEx(const std::string& strFilter, const std::string& strDefExt, std::string& strPath,
                         int& nFilterIndex) override;
  CPanelWindow* CreatePanelWindow(const CPanelWindowSpec& spec, CPanelClient* pClient) override;
  void SetTimer(CTimerClient* pClient, int nIDEvent, unsigned nElapseMs) override;
  void KillTimer(CTimerClient* pClient, int nIDEvent) override;
  int64_t QueryPerformanceCounter() override;
  int64_t QueryPerformanceFrequency() override { return 1000000000; }
  CAppPalette* GetAppPalette() override { return m_pPalette; }
  // Qt Multimedia's devices, made on first use.
  CSoundSystem* GetSoundSystem() override;

  void ShowStatus(const std::string& strText) override;
  std::string GetProfileString(const std::string& strSection, const std::string& strKey,
                               const std::string& strDefault) override;
  void WriteProfileString(const std::string& strSection, const std::string& strKey,
                          const std::string& strValue) override;
  void WatchFolder(CFolderClient* pClient, const std::string& strFolder) override;
  void WakeRun() override {
    if (m_fnWake) m_fnWake();
  }
  // Who takes WakeRun (the application's idle timer).
  void SetWakeHandler(std::function<void()> fn) { m_fnWake = std::move(fn); }

  int TimerCount() const { return static_cast<int>(m_timers.size()); }
  // Called once a module frame is made and known (menus follow the active child).
  std::function<void()> m_onPanelMade;
  // The module whose frame this MDI child is, or null.
  CPanelClient* PanelClientOf(const QObject* pSubWindow) const;

 private:
  // nFilterIndex: the chosen filter, counted from 1.
  bool FileDialog(bool bSave, const std::string& strFilter, const std::string& strDefExt, std::string& strPath,
                  int* pFilterIndex = nullptr);

  QPointer<QWidget> m_pMainWnd;
  QMdiArea* m_pArea = nullptr;
  CAppPalette* m_pPalette = nullptr;
  QElapsedTimer m_clock;
  std::map<std::pair<CTimerClient*, int>, std::unique_ptr<QTimer>> m_timers;
  std::map<const QObject*, CPanelClient*> m_panelClients;
  std::unique_ptr<CSoundSystem> m_pSoundSystem;
  std::function<void()> m_fnWake;
  std::map<CFolderClient*, std::unique_ptr<QFileSystemWatcher>> m_watchers;
};
