/*
 * Opens files by name and vets the descriptor rather than the path, so the file checked is the one
 * used. The reading and reason functions go through OpenRegularFile and take its failure from
 * errno, which is why errno is saved around each close on a failure path.
 */
#include "framework/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

bool IsUsablePath(const std::string& strPath) {
  return !strPath.empty() && strPath.find('\0') == std::string::npos;
}

int OpenRegularFile(const std::string& strPath, int nFlags, mode_t nMode) {
  if (!IsUsablePath(strPath)) {
    errno = strPath.empty() ? ENOENT : EINVAL;
    return -1;
  }
  // Non-blocking only for the open: a pipe without a writer would wait here.
  const int fd = ::open(strPath.c_str(), nFlags | O_NONBLOCK | O_CLOEXEC, nMode);
  if (fd < 0) return -1;
  struct stat st {};
  // The first check that fails decides the error; O_NONBLOCK is cleared only for a regular file.
  int nErr = 0;
  if (::fstat(fd, &st) != 0)
    nErr = errno;
  else if (S_ISDIR(st.st_mode))
    nErr = EISDIR;
  else if (!S_ISREG(st.st_mode))
    nErr = kErrNotRegularFile;
  else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
    nErr = errno;
  if (nErr != 0) {
    ::close(fd);
    errno = nErr;
    return -1;
  }
  return fd;
}

std::string OpenErrorText(int nErrno) {
  // ENXIO: a pipe without a reader, a device without its hardware.
  if (nErrno == kErrNotRegularFile || nErrno == ENXIO) return "it is not a regular file";
  // The lock another run holds on it.
  if (nErrno == EWOULDBLOCK) return "another run is using it";
  return std::strerror(nErrno);
}

std::string FileOpenReason(const std::string& strPath) {
  const int fd = OpenRegularFile(strPath, O_RDONLY);
  if (fd < 0) return OpenErrorText(errno);
  ::close(fd);
  return {};
}

// Empty when the file opens, so the result doubles as a test.
std::string FileReadProblem(const std::string& strPath) {
  const std::string strWhy = FileOpenReason(strPath);
  return strWhy.empty() ? strWhy : "The file cannot be opened: " + strWhy + ".";
}

bool ReadRegularFile(const std::string& strPath, std::vector<uint8_t>& data, size_t nMaxBytes) {
  data.clear();
  const int fd = OpenRegularFile(strPath, O_RDONLY);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || static_cast<uint64_t>(st.st_size) > nMaxBytes) {
    // A failed fstat leaves the zeroed size, so errno is reported; a size over the limit is above
    // zero and gives EFBIG.
    const int nErr = st.st_size > 0 ? EFBIG : errno;
    ::close(fd);
    errno = nErr;
    return false;
  }
  data.reserve(static_cast<size_t>(st.st_size));
  uint8_t buf[65536];
  for (;;) {
    const ssize_t k = ::read(fd, buf, sizeof buf);
    if (k < 0 && errno == EINTR) continue;
    // The file may have grown since fstat, so the limit is checked again before each append;
    // exactly nMaxBytes still passes.
    if (k < 0 || data.size() + static_cast<size_t>(k) > nMaxBytes) {
      const int nErr = k < 0 ? errno : EFBIG;
      ::close(fd);
      data.clear();
      errno = nErr;
      return false;
    }
    if (k == 0) break;
    data.insert(data.end(), buf, buf + k);
  }
  ::close(fd);
  return true;
}
