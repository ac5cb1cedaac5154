/*
 * Opens, reads and replaces document files, and turns the error number of a failed open or save
 * into the sentence the user sees. ReadDocumentFile builds on OpenDocumentFile; writing hands the
 * whole buffer to WriteFileReplacing, whose result is 0 or an error number.
 */
#include "app/DocumentFile.h"

#include "framework/MessageSource.h"
#include "framework/RegularFile.h"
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
      return CMessageSource::WithReason("Failed to open document.", OpenErrorText(nErr));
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
      return CMessageSource::WithReason("Failed to save document.", OpenErrorText(nErr));
  }
}

}  // namespace

// On success the caller owns the descriptor and has to close it.
int OpenDocumentFile(const std::string& strPath, uint64_t& nSize, std::string& strError) {
  // Never waits on a pipe; only regular files are read.
  const int fd = OpenRegularFile(strPath, O_RDONLY);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    // Saved before close(), which may overwrite errno. The descriptor can be valid here when only
    // fstat failed, and then it must be closed because the caller gets just -1.
    const int nErr = errno;
    if (fd >= 0) ::close(fd);
    strError = OpenError(nErr, strPath);
    return -1;
  }
  nSize = static_cast<uint64_t>(st.st_size);
  return fd;
}

bool ReadDocumentFile(const std::string& strPath, std::vector<uint8_t>& data, std::string& strError) {
  data.clear();
  uint64_t nSize = 0;
  const int fd = OpenDocumentFile(strPath, nSize, strError);
  if (fd < 0) return false;
  uint8_t buf[65536];
  for (;;) {
    // The size from the open is not used: reading goes on until read() returns 0, so a file that
    // has grown since is still taken to its end. A call interrupted by a signal is repeated.
    ssize_t k = ::read(fd, buf, sizeof buf);
    if (k < 0) {
      if (errno == EINTR) continue;
      strError = ReadError(strPath);
      ::close(fd);
      // On failure the caller gets no partial document, only the message.
      data.clear();
      return false;
    }
    if (k == 0) break;
    data.insert(data.end(), buf, buf + k);
  }
  ::close(fd);
  return true;
}

std::string ReadError(const std::string& strPath) { return "An error occurred while reading " + strPath + "."; }

bool WriteDocumentFile(const std::string& strPath, const std::vector<uint8_t>& data, std::string& strError) {
  int nErr = WriteFileReplacing(strPath, data.data(), data.size());
  if (nErr != 0) {
    strError = SaveError(nErr, strPath);
    return false;
  }
  return true;
}
