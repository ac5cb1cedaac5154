#include "app/DocumentFile.h"

#include "framework/SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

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

bool WriteDocumentFile(const std::string& strPath, const std::vector<uint8_t>& data, std::string& strError) {
  int nErr = WriteFileReplacing(strPath, data.data(), data.size());
  if (nErr != 0) {
    strError = SaveError(nErr, strPath);
    return false;
  }
  return true;
}
