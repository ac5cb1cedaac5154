// Writing files so that nothing half written ever carries a final name:
// documents replace their own file, pictures take a name of their own.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

// Writes the bytes to a new file in the target's folder, flushes it to disk
// and renames it over the target. A symbolic link is followed, not replaced,
// even when its target does not exist yet; an existing file keeps its
// permissions. Returns 0, or the errno of the step that failed (EISDIR for a
// folder, kErrNotRegularFile for a pipe or device, EACCES for a read-only
// file, EINVAL for a name with a NUL in it); on failure nothing of the new
// file is left behind. Stale temporary files of earlier saves of the same
// target (killed before finishing) are removed.
int WriteFileReplacing(const std::string& strPath, const void* pData, size_t nBytes);

// Writes the bytes, flushed to disk, under the first of the names
// fnName(1), fnName(2) ... fnName(nMaxNames) in the folder that is free when
// the file is complete. The name is taken atomically: a file, folder or
// symbolic link already there (even a dangling one) is never replaced nor
// followed, so parallel writers each keep their own file. Returns 0 and sets
// strTaken to the folder and name, or the errno (EEXIST when every name is
// taken); on failure nothing of the new file is left behind. Stale
// temporary files of earlier writes of any name with the extension of
// fnName(1) are removed.
int WriteFileUnderNewName(const std::string& strFolder, const std::function<std::string(int)>& fnName,
                          int nMaxNames, const void* pData, size_t nBytes, std::string& strTaken);

// Moves a complete file (same file system) to the first of the names
// fnName(1) ... fnName(nMaxNames) in the folder that is free, taken as
// WriteFileUnderNewName takes it. Returns 0 and sets strTaken, or the errno
// (EEXIST when every name is taken); on failure the file stays where it was.
int MoveFileUnderNewName(const std::string& strFrom, const std::string& strFolder,
                         const std::function<std::string(int)>& fnName, int nMaxNames, std::string& strTaken);

// A temporary file is stale, and removed, when no save holds its lock and it
// has not been written for this many seconds (a save takes far less).
constexpr int kStaleTempSeconds = 60;

// The folder part of a path ("." when there is none) and the name part.
std::string FolderOfPath(const std::string& strPath);
std::string NameOfPath(const std::string& strPath);
