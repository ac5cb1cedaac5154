#include "framework/SafeFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "framework/RegularFile.h"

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

std::string InFolder(const std::string& strFolder, const std::string& strName) {
  if (strFolder.empty()) return strName;
  return strFolder.back() == '/' ? strFolder + strName : strFolder + "/" + strName;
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

constexpr size_t kTempTagChars = 6;
constexpr char kTempAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

bool IsTempChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// Temporaries are ".NAME.XXXXXX": the name of the file they become, hidden.
// Returns NAME, or an empty string for any other entry.
std::string TempTarget(const std::string& strEnt) {
  if (strEnt.size() < kTempTagChars + 3 || strEnt[0] != '.') return std::string();
  const size_t nDot = strEnt.size() - kTempTagChars - 1;
  if (strEnt[nDot] != '.') return std::string();
  for (size_t i = nDot + 1; i < strEnt.size(); ++i)
    if (!IsTempChar(strEnt[i])) return std::string();
  return strEnt.substr(1, nDot - 1);
}

// Temporary files that saves killed before their rename left behind: no save
// holds their lock and none has written them for kStaleTempSeconds. The age
// covers the moment between a temporary's creation and its lock.
void RemoveStaleTemps(const std::string& strFolder, const std::function<bool(const std::string&)>& fnIsOurs) {
  DIR* pDir = ::opendir(strFolder.empty() ? "." : strFolder.c_str());
  if (!pDir) return;
  timespec tNow {};
  ::clock_gettime(CLOCK_REALTIME, &tNow);
  while (const dirent* pEnt = ::readdir(pDir)) {
    const std::string strEnt = pEnt->d_name;
    const std::string strTarget = TempTarget(strEnt);
    if (strTarget.empty() || !fnIsOurs(strTarget)) continue;
    const std::string strTemp = InFolder(strFolder, strEnt);
    const int fd = ::open(strTemp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {}, stNow {};
    // Still under that name once locked: a save that just renamed it away
    // does not lose its file to a new temporary of the same name.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_mtim.tv_sec + kStaleTempSeconds < tNow.tv_sec &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(strTemp.c_str(), &stNow) == 0 && stNow.st_ino == st.st_ino &&
        stNow.st_dev == st.st_dev)
      ::unlink(strTemp.c_str());
    ::close(fd);
  }
  ::closedir(pDir);
}

// A new temporary for the named file in the folder, made with O_EXCL and
// without following a link, locked until it is renamed. The mode asked for
// is 0666: the kernel applies the umask (or the folder's default ACL) as it
// does for any new file. Returns the descriptor, or -1 with errno set.
int MakeTemp(const std::string& strFolder, const std::string& strName, std::string& strTemp) {
  for (int nTry = 0; nTry < 100; ++nTry) {
    uint8_t tag[kTempTagChars];
    if (::getrandom(tag, sizeof tag, 0) != static_cast<ssize_t>(sizeof tag)) {
      // No entropy to be had: the clock and the try make the name.
      timespec t {};
      ::clock_gettime(CLOCK_MONOTONIC, &t);
      for (size_t i = 0; i < sizeof tag; ++i)
        tag[i] = static_cast<uint8_t>((t.tv_nsec >> (5 * i)) + nTry * 7 + ::getpid());
    }
    std::string strTagged = "." + strName + ".";
    for (uint8_t b : tag) strTagged += kTempAlphabet[b % (sizeof kTempAlphabet - 1)];
    strTemp = InFolder(strFolder, strTagged);
    const int fd = ::open(strTemp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      // Held until the rename, so that another save does not take it for stale.
      ::flock(fd, LOCK_EX | LOCK_NB);
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

// Writes and flushes the bytes; 0 or the errno.
int WriteAndSync(int fd, const void* pData, size_t nBytes) {
  if (!WriteAll(fd, static_cast<const uint8_t*>(pData), nBytes) || ::fsync(fd) != 0) return errno;
  return 0;
}

// Makes a rename durable.
void SyncFolder(const std::string& strFolder) {
  const int fdDir = ::open(strFolder.empty() ? "." : strFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fdDir >= 0) {
    ::fsync(fdDir);
    ::close(fdDir);
  }
}

// Gives the temporary the final name unless something has that name already:
// 0, EEXIST when the name is taken, or another errno.
int TakeName(const std::string& strTemp, const std::string& strFinal) {
  if (::renameat2(AT_FDCWD, strTemp.c_str(), AT_FDCWD, strFinal.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the no-replace rename: a hard link is made only
  // where no name exists, and never through a link.
  if (::link(strTemp.c_str(), strFinal.c_str()) != 0) return errno;
  ::unlink(strTemp.c_str());
  return 0;
}

// Closes a temporary that has been given its name (nErr 0), making the name
// durable, or removes it (nErr the failure, returned).
int CloseTemp(int fd, const std::string& strTemp, const std::string& strFolder, int nErr) {
  ::close(fd);
  if (nErr != 0) {
    ::unlink(strTemp.c_str());
    return nErr;
  }
  SyncFolder(strFolder);
  return 0;
}

std::string ExtensionOf(const std::string& strName) {
  const size_t n = strName.rfind('.');
  return n == std::string::npos ? std::string() : strName.substr(n);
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
  RemoveStaleTemps(strFolder, [&](const std::string& strTarget) { return strTarget == strName; });
  std::string strTemp;
  const int fd = MakeTemp(strFolder, strName, strTemp);
  if (fd < 0) return errno;
  // The replaced file's permissions; a new file has those of its creation.
  int nErr = bExists && ::fchmod(fd, st.st_mode & 07777) != 0 ? errno : 0;
  if (nErr == 0) nErr = WriteAndSync(fd, pData, nBytes);
  // Renamed while still open and locked; the data is on disk already.
  if (nErr == 0 && ::rename(strTemp.c_str(), strPath.c_str()) != 0) nErr = errno;
  return CloseTemp(fd, strTemp, strFolder, nErr);
}

int WriteFileUnderNewName(const std::string& strFolder, const std::function<std::string(int)>& fnName,
                          int nMaxNames, const void* pData, size_t nBytes, std::string& strTaken) {
  strTaken.clear();
  const std::string strFirst = nMaxNames >= 1 ? fnName(1) : std::string();
  if (strFirst.empty() || !IsUsablePath(strFolder) || !IsUsablePath(strFirst)) return EINVAL;
  const std::string strExt = ExtensionOf(strFirst);
  RemoveStaleTemps(strFolder, [&](const std::string& strTarget) {
    return strTarget.size() > strExt.size() &&
           strTarget.compare(strTarget.size() - strExt.size(), strExt.size(), strExt) == 0;
  });
  std::string strTemp;
  const int fd = MakeTemp(strFolder, strFirst, strTemp);
  if (fd < 0) return errno;
  int nErr = WriteAndSync(fd, pData, nBytes);
  for (int i = 1; nErr == 0; ++i) {
    if (i > nMaxNames) {
      nErr = EEXIST;
      break;
    }
    const std::string strName = i == 1 ? strFirst : fnName(i);
    const std::string strFinal = InFolder(strFolder, strName);
    if (strName.empty() || !IsUsablePath(strName)) {
      nErr = EINVAL;
    } else if ((nErr = TakeName(strTemp, strFinal)) == 0) {
      strTaken = strFinal;
      break;
    } else if (nErr == EEXIST) {
      nErr = 0;  // taken: the next name
    }
  }
  return CloseTemp(fd, strTemp, strFolder, nErr);
}

int MoveFileUnderNewName(const std::string& strFrom, const std::string& strFolder,
                         const std::function<std::string(int)>& fnName, int nMaxNames, std::string& strTaken) {
  strTaken.clear();
  if (!IsUsablePath(strFrom) || !IsUsablePath(strFolder)) return EINVAL;
  for (int i = 1; i <= nMaxNames; ++i) {
    const std::string strName = fnName(i);
    if (strName.empty() || !IsUsablePath(strName)) return EINVAL;
    const std::string strFinal = InFolder(strFolder, strName);
    const int nErr = TakeName(strFrom, strFinal);
    if (nErr == 0) {
      strTaken = strFinal;
      SyncFolder(strFolder);
      return 0;
    }
    if (nErr != EEXIST) return nErr;
  }
  return EEXIST;
}
