/*
 * Turns SIGTERM and SIGINT into a call on the Qt event loop: the handler writes a byte to a pipe,
 * and a socket notifier on the read end drains it and calls the function.
 */
#include "qt/TerminateSignal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

namespace {
int g_fdWrite = -1;

// Only a write to the pipe is safe in a handler; the notifier does the rest.
void OnSignal(int) {
  const char c = 1;
  if (g_fdWrite >= 0) [[maybe_unused]] ssize_t n = ::write(g_fdWrite, &c, 1);
}
}  // namespace

void CatchTerminateSignals(std::function<void()> fn) {
  if (g_fdWrite >= 0) return;
  int fds[2];
  // Non-blocking, so the handler cannot hang on a full pipe and the drain loop ends once the pipe
  // is empty.
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  g_fdWrite = fds[1];
  auto* pNotifier = new QSocketNotifier(fds[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(pNotifier, &QSocketNotifier::activated, pNotifier, [fd = fds[0], fn] {
    char buf[16];
    while (::read(fd, buf, sizeof buf) > 0) {
    }
    fn();
  });
  struct sigaction sa {};
  sa.sa_handler = &OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
}
