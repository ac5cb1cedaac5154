// The sound devices of a headless run and the wait after an idle step that
// moved nothing. The desktop's devices (the workbench's, by the same names)
// come from a back end built only where Qt Multimedia is found; the rest of
// quib-run never sees it.
#pragma once

#include <memory>
#include <string>

class CHeadlessHost;
class CSoundSystem;

class CRunSound {
 public:
  virtual ~CRunSound() = default;
  virtual CSoundSystem* System() = 0;
  // Waits up to nMaxMs for an event that can give the run work (a device
  // notice wakes the host); returns early once the host has been woken.
  virtual void Wait(CHeadlessHost& host, int nMaxMs) = 0;
};

// The desktop's sound devices, or null with strError saying why.
std::unique_ptr<CRunSound> MakeDesktopSound(std::string& strError);

// Whether the desktop's devices were made in this process. Qt's sound
// engine does not stop cleanly at exit (its thread may still be dispatching
// while it is torn down, and libpulse aborts), so such a process ends with
// _Exit once its run is over and its files are closed.
bool DesktopSoundWasMade();

// Sleeps up to nMaxMs (a signal cuts it short): the wait without devices.
void SleepMs(int nMaxMs);

// A signal that stops the run wakes the desktop's wait at once, instead of
// at the next device notice or after the longest wait: PrepareRunWake before
// the handlers are set, WakeRunWait in them (safe there: it writes a byte to
// a pipe the wait watches).
void PrepareRunWake();
void WakeRunWait();
