// Opening the files that modules and documents name: never blocking on a
// named pipe or a device, only regular files, and no path that a NUL would
// cut short. Failures come back as -1 or FALSE with errno set.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// errno for a name that exists but is no regular file (a pipe, a socket, a
// device); EISDIR for a folder.
constexpr int kErrNotRegularFile = ENODEV;

// A path that names what its C string names (no embedded NUL).
bool IsUsablePath(const std::string& strPath);

// A descriptor open with the flags (O_RDONLY, or O_WRONLY | O_CREAT without
// O_TRUNC) on a regular file, in blocking mode; -1 with errno set. A new
// file made by O_CREAT is regular, so writing may create one.
int OpenRegularFile(const std::string& strPath, int nFlags, mode_t nMode = 0666);

// Why a file could not be opened, in words ("No such file or directory";
// a pipe or device is said to be no regular file).
std::string OpenErrorText(int nErrno);
// Why the file cannot be opened to read ("No such file or directory"), or
// "" when it opens.
std::string FileOpenReason(const std::string& strPath);
// The same as a sentence ("The file cannot be opened: No such file or directory.").
std::string FileReadProblem(const std::string& strPath);

// The whole of a regular file, refused (EFBIG) when larger than nMaxBytes.
bool ReadRegularFile(const std::string& strPath, std::vector<uint8_t>& data, size_t nMaxBytes = SIZE_MAX);
