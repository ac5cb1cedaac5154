#include "framework/SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>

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
  std::string strPath = strPathIn;
  struct stat st {};
  bool bExists = false;
  if (::lstat(strPath.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) {
      char szReal[PATH_MAX];
      if (::realpath(strPath.c_str(), szReal)) strPath = szReal;
    }
    if (::stat(strPath.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) return EISDIR;
      // A file the user made read-only is not replaced behind their back.
      if (::access(strPath.c_str(), W_OK) != 0) return errno;
      bExists = true;
    }
  }

  std::string strTemp = FolderOfPath(strPath) + "/." + NameOfPath(strPath) + ".XXXXXX";
  int fd = ::mkostemp(strTemp.data(), O_CLOEXEC);
  if (fd < 0) return errno;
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
  if (::close(fd) != 0 && nErr == 0) nErr = errno;
  if (nErr == 0 && ::rename(strTemp.c_str(), strPath.c_str()) != 0) nErr = errno;
  if (nErr != 0) {
    ::unlink(strTemp.c_str());
    return nErr;
  }
  // Make the rename itself durable.
  int fdDir = ::open(FolderOfPath(strPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fdDir >= 0) {
    ::fsync(fdDir);
    ::close(fdDir);
  }
  return 0;
}
