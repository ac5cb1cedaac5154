// What the core asks of the desktop: messages, file questions, panel frames,
// timers, a clock and the application palette. The Qt workbench and the
// headless host implement it; the core reaches the current one via QuibHost().
#pragma once

#include <cstdint>
#include <string>

#include "framework/Types.h"

class CAppPalette;
class CCoreWindow;
class CDialogModel;
class CPanelClient;
class CSoundSystem;
struct CDialogTemplate;

// Caption of every message box.
constexpr const char* kAppTitle = "QUIB - Venquist";

// A module's frame window on the desktop (an MDI child of the main window).
class CPanelWindow {
 public:
  virtual ~CPanelWindow() = default;
  virtual void SetCaption(const std::string& str) = 0;
  virtual std::string GetCaption() const = 0;
  // Moves and sizes the frame; rc in MDI client coordinates.
  virtual void MoveWindow(const CRect& rc) = 0;
  virtual CRect GetWindowRect() const = 0;
  virtual void Minimize() = 0;
  virtual bool IsMinimized() const = 0;
  virtual void Activate() = 0;
  // A dialog bar docked at the top (bBottom false) or bottom of the frame.
  virtual bool AddPanelBar(CDialogModel& model, bool bBottom) = 0;
  // A dialog along the left edge, the client window to its right (a host
  // without side bars puts it on top).
  virtual bool AddSidePanel(CDialogModel& model) { return AddPanelBar(model, false); }
  // The core window that fills the frame's client area (display modules).
  virtual void SetClientWindow(CCoreWindow* pWnd) = 0;
};

struct CPanelWindowSpec {
  std::string strCaption;
  CRect rc;                // MDI client coordinates
  int nIconID = 0;         // module icon, 0 for none
  bool bResizable = false; // display frames size, minimise and maximise
  CDialogModel* pDialog = nullptr;  // the panel dialog shown as the top bar, or none
};

// Told when the files of a watched folder change.
class CFolderClient {
 public:
  virtual ~CFolderClient() = default;
  virtual void OnFolderChanged() = 0;
};

// A repeating timer's owner.
class CTimerClient {
 public:
  virtual ~CTimerClient() = default;
  virtual void OnTimer(int nIDEvent) = 0;
};

class CHost {
 public:
  virtual ~CHost() = default;

  // Shows a message captioned with kAppTitle; returns the button chosen.
  virtual int MessageBox(const std::string& strText, unsigned nType = MB_OK | MB_ICONWARNING) = 0;

  // File questions. strFilter is in the "Name|*.x|Name2|*.y||" form. On entry
  // strPath is the initial name; on TRUE it holds the chosen path.
  virtual bool GetOpenFileName(const std::string& strFilter, const std::string& strDefExt, std::string& strPath) = 0;
  virtual bool GetSaveFileName(const std::string& strFilter, const std::string& strDefExt, std::string& strPath) = 0;
  // A save question that also tells which filter the user chose, counted
  // from 1 in the order of strFilter. Hosts that cannot tell report 1.
  virtual bool GetSaveFileNameEx(const std::string& strFilter, const std::string& strDefExt, std::string& strPath,
                                 int& nFilterIndex) {
    nFilterIndex = 1;
    return GetSaveFileName(strFilter, strDefExt, strPath);
  }

  // A new frame window for a module, or null when it could not be made.
  virtual CPanelWindow* CreatePanelWindow(const CPanelWindowSpec& spec, CPanelClient* pClient) = 0;

  virtual void SetTimer(CTimerClient* pClient, int nIDEvent, unsigned nElapseMs) = 0;
  virtual void KillTimer(CTimerClient* pClient, int nIDEvent) = 0;

  // High-resolution clock.
  virtual int64_t QueryPerformanceCounter() = 0;
  virtual int64_t QueryPerformanceFrequency() = 0;

  // The main frame's palette, or null while there is none.
  virtual CAppPalette* GetAppPalette() = 0;

  // The sound input and output devices, or null when the host has none.
  virtual CSoundSystem* GetSoundSystem() { return nullptr; }

  // Something happened that can give a run work (a sound buffer came back,
  // a timer fired): a run waiting after an idle step takes its next at once.
  virtual void WakeRun() {}

  // A short note in the main window's status bar (it stays until replaced).
  virtual void ShowStatus(const std::string&) {}

  // The application's own settings (what no document field holds, such as
  // a view's zoom), by section and key.
  virtual std::string GetProfileString(const std::string& strSection, const std::string& strKey,
                                       const std::string& strDefault) {
    (void)strSection, (void)strKey;
    return strDefault;
  }
  virtual void WriteProfileString(const std::string& strSection, const std::string& strKey,
                                  const std::string& strValue) {
    (void)strSection, (void)strKey, (void)strValue;
  }

  // Tells pClient whenever files come, go or change in the folder ("" stops).
  // A host that cannot watch tells nothing.
  virtual void WatchFolder(CFolderClient* pClient, const std::string& strFolder) { (void)pClient, (void)strFolder; }
};

CHost& QuibHost();
// Installs a host (null: back to the built-in headless host). Not owned.
void SetQuibHost(CHost* pHost);

// Shorthands for module code.
inline int QuibMessageBox(const std::string& strText, unsigned nType = MB_OK | MB_ICONWARNING) {
  return QuibHost().MessageBox(strText, nType);
}
