#include "framework/SafeFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/RegularFile.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ctime>

namespace {

bool WriteAll(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    ssize_t k = ::write(fd, p, n);
    if (k < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += k;
    n -= static_cast<size_t>(k);
  }
  return true;
}

// The file a chain of symbolic links ends at, whether or not it exists yet:
// saving through a link that dangles creates its target.
std::string FollowLinks(std::string strPath) {
  for (int nHops = 0; nHops < 40; ++nHops) {
    struct stat st {};
    if (::lstat(strPath.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return strPath;
    if (nHops == 39) return std::string();  // a loop of links
    std::string strTarget(static_cast<size_t>(PATH_MAX), '\0');
    const ssize_t n = ::readlink(strPath.c_str(), strTarget.data(), strTarget.size());
    if (n <= 0 || static_cast<size_t>(n) >= strTarget.size()) return strPath;
    strTarget.resize(static_cast<size_t>(n));
    strPath = strTarget[0] == '/' ? strTarget : FolderOfPath(strPath) + "/" + strTarget;
  }
  return strPath;
}

bool IsTempChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// Temporary files of earlier saves of this target that were killed before
// their rename: ".NAME.XXXXXX", made before tStart, and not locked by a save
// still writing.
void RemoveStaleTemps(const std::string& strFolder, const std::string& strName, const timespec& tStart) {
  DIR* pDir = ::opendir(strFolder.c_str());
  if (!pDir) return;
  const std::string strPrefix = "." + strName + ".";
  while (const dirent* pEnt = ::readdir(pDir)) {
    const std::string strEnt = pEnt->d_name;
    if (strEnt.size() != strPrefix.size() + 6 || strEnt.compare(0, strPrefix.size(), strPrefix) != 0) continue;
    bool bOurs = true;
    for (size_t i = strPrefix.size(); i < strEnt.size(); ++i) bOurs = bOurs && IsTempChar(strEnt[i]);
    if (!bOurs) continue;
    const std::string strTemp = strFolder + "/" + strEnt;
    const int fd = ::open(strTemp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        (st.st_mtim.tv_sec < tStart.tv_sec ||
         (st.st_mtim.tv_sec == tStart.tv_sec && st.st_mtim.tv_nsec < tStart.tv_nsec)) &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0)
      ::unlink(strTemp.c_str());
    ::close(fd);
  }
  ::closedir(pDir);
}

}  // namespace

std::string FolderOfPath(const std::string& strPath) {
  size_t n = strPath.rfind('/');
  if (n == std::string::npos) return ".";
  if (n == 0) return "/";
  return strPath.substr(0, n);
}

std::string NameOfPath(const std::string& strPath) {
  size_t n = strPath.rfind('/');
  return n == std::string::npos ? strPath : strPath.substr(n + 1);
}

int WriteFileReplacing(const std::string& strPathIn, const void* pData, size_t nBytes) {
  if (!IsUsablePath(strPathIn)) return strPathIn.empty() ? ENOENT : EINVAL;
  timespec tStart {};
  ::clock_gettime(CLOCK_REALTIME, &tStart);
  const std::string strPath = FollowLinks(strPathIn);
  if (strPath.empty()) return ELOOP;
  struct stat st {};
  bool bExists = false;
  if (::stat(strPath.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return EISDIR;
    // A pipe or a device is never replaced by a file of ours.
    if (!S_ISREG(st.st_mode)) return kErrNotRegularFile;
    // A file the user made read-only is not replaced behind their back.
    if (::access(strPath.c_str(), W_OK) != 0) return errno;
    bExists = true;
  }

  const std::string strFolder = FolderOfPath(strPath), strName = NameOfPath(strPath);
  RemoveStaleTemps(strFolder, strName, tStart);
  std::string strTemp = strFolder + "/." + strName + ".XXXXXX";
  int fd = ::mkostemp(strTemp.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  // Held until the rename, so that another save does not take it for stale.
  ::flock(fd, LOCK_EX | LOCK_NB);
  mode_t nMode;
  if (bExists) {
    nMode = st.st_mode & 07777;
  } else {
    mode_t nMask = ::umask(0);
    ::umask(nMask);
    nMode = 0666 & ~nMask;
  }
  int nErr = 0;
  if (::fchmod(fd, nMode) != 0 || !WriteAll(fd, static_cast<const uint8_t*>(pData), nBytes) || ::fsync(fd) != 0)
    nErr = errno;
  // Renamed while still open and locked; the data is on disk already.
  if (nErr == 0 && ::rename(strTemp.c_str(), strPath.c_str()) != 0) nErr = errno;
  ::close(fd);
  if (nErr != 0) {
    ::unlink(strTemp.c_str());
    return nErr;
  }
  // Make the rename itself durable.
  int fdDir = ::open(strFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fdDir >= 0) {
    ::fsync(fdDir);
    ::close(fdDir);
  }
  return 0;
}
