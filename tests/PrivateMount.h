// A tiny or read-only file system of a test's own: a tmpfs mounted in a
// private mount namespace of a child process, so that a full disk or a
// read-only folder fails for root too and nothing outside the child sees it.
#pragma once

#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace quibtest {

enum class EMountResult { kPassed, kFailed, kNotPermitted };

// Runs fn(folder) in a child whose folder is a fresh tmpfs of nKiloBytes
// (read-only when bReadOnly). fn returns TRUE when its checks held. A child
// still running after 60 s is killed and fails.
inline EMountResult InPrivateMount(int nKiloBytes, bool bReadOnly, const std::function<bool(const std::string&)>& fn) {
  const pid_t pid = fork();
  if (pid == 0) {
    char sz[] = "/tmp/quib-mount-XXXXXX";
    if (!mkdtemp(sz)) _exit(3);
    const std::string strOptions = "size=" + std::to_string(nKiloBytes) + "k";
    const bool bMounted = unshare(CLONE_NEWNS) == 0 && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                          mount("tmpfs", sz, "tmpfs", bReadOnly ? MS_RDONLY : 0, strOptions.c_str()) == 0;
    if (!bMounted) {
      rmdir(sz);
      _exit(2);
    }
    const bool bPassed = fn(sz);
    umount(sz);
    rmdir(sz);
    _exit(bPassed ? 0 : 1);
  }
  if (pid < 0) return EMountResult::kFailed;
  int nStatus = 0;
  for (int nMs = 0;; nMs += 10) {
    if (waitpid(pid, &nStatus, WNOHANG) == pid) break;
    if (nMs == 60000) kill(pid, SIGKILL);
    usleep(10000);
  }
  if (WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 2) return EMountResult::kNotPermitted;
  return WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0 ? EMountResult::kPassed : EMountResult::kFailed;
}

}  // namespace quibtest
