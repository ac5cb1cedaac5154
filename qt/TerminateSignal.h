// SIGTERM (a logout, a shutdown, systemd) and SIGINT reach the workbench as
// a call on the main thread, so that runs end as Stop ends them and files
// are closed complete before the program quits.
#pragma once

#include <functional>

// Installs the handler once; fn runs on the main thread's event loop.
void CatchTerminateSignals(std::function<void()> fn);
