#include "app/DocumentFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

std::string FolderOf(const std::string& strPath) {
  size_t n = strPath.rfind('/');
  if (n == std::string::npos) return ".";
  if (n == 0) return "/";
  return strPath.substr(0, n);
}

std::string NameOf(const std::string& strPath) {
  size_t n = strPath.rfind('/');
  return n == std::string::npos ? strPath : strPath.substr(n + 1);
}

std::string OpenError(int nErr, const std::string& strPath) {
  switch (nErr) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
      return strPath + " was not found.";
    case EACCES:
    case EPERM:
      return "Access to " + strPath + " was denied.";
    case EISDIR:
      return strPath + " is a folder, not a document.";
    default:
      return "Failed to open document.";
  }
}

std::string SaveError(int nErr, const std::string& strPath) {
  switch (nErr) {
    case ENOENT:
    case ENOTDIR:
      return "The folder of " + strPath + " was not found.";
    case EACCES:
    case EPERM:
    case EROFS:
      return "Access to " + strPath + " was denied.";
    case ENOSPC:
    case EDQUOT:
      return "There is not enough space on the disk to save " + strPath + ".";
    case EISDIR:
      return strPath + " is a folder, not a document.";
    default:
      return "Failed to save document.";
  }
}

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

bool ReadDocumentFile(const std::string& strPath, std::vector<uint8_t>& data, std::string& strError) {
  data.clear();
  // Non-blocking so that a named pipe cannot hang the open; only regular
  // files are read.
  int fd = ::open(strPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    strError = OpenError(errno, strPath);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    strError = S_ISDIR(st.st_mode) ? OpenError(EISDIR, strPath) : "Failed to open document.";
    ::close(fd);
    return false;
  }
  uint8_t buf[65536];
  for (;;) {
    ssize_t k = ::read(fd, buf, sizeof buf);
    if (k < 0) {
      if (errno == EINTR) continue;
      strError = "An error occurred while reading " + strPath + ".";
      ::close(fd);
      data.clear();
      return false;
    }
    if (k == 0) break;
    data.insert(data.end(), buf, buf + k);
  }
  ::close(fd);
  return true;
}

bool WriteDocumentFile(const std::string& strPathIn, const std::vector<uint8_t>& data, std::string& strError) {
  std::string strPath = strPathIn;
  struct stat st {};
  bool bExists = false;
  if (::lstat(strPath.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) {
      char szReal[PATH_MAX];
      if (::realpath(strPath.c_str(), szReal)) strPath = szReal;
    }
    if (::stat(strPath.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) {
        strError = SaveError(EISDIR, strPathIn);
        return false;
      }
      // A file the user made read-only is not replaced behind their back.
      if (::access(strPath.c_str(), W_OK) != 0) {
        strError = SaveError(errno, strPathIn);
        return false;
      }
      bExists = true;
    }
  }

  std::string strTemp = FolderOf(strPath) + "/." + NameOf(strPath) + ".XXXXXX";
  int fd = ::mkostemp(strTemp.data(), O_CLOEXEC);
  if (fd < 0) {
    strError = SaveError(errno, strPathIn);
    return false;
  }
  mode_t nMode;
  if (bExists) {
    nMode = st.st_mode & 07777;
  } else {
    mode_t nMask = ::umask(0);
    ::umask(nMask);
    nMode = 0666 & ~nMask;
  }
  int nErr = 0;
  if (::fchmod(fd, nMode) != 0 || !WriteAll(fd, data.data(), data.size()) || ::fsync(fd) != 0) nErr = errno;
  if (::close(fd) != 0 && nErr == 0) nErr = errno;
  if (nErr == 0 && ::rename(strTemp.c_str(), strPath.c_str()) != 0) nErr = errno;
  if (nErr != 0) {
    ::unlink(strTemp.c_str());
    strError = SaveError(nErr, strPathIn);
    return false;
  }
  // Make the rename itself durable.
  int fdDir = ::open(FolderOf(strPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fdDir >= 0) {
    ::fsync(fdDir);
    ::close(fdDir);
  }
  return true;
}
