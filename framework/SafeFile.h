// Replacing a file so that the old one stays whole until the new one is
// complete on disk: documents and pictures are both written this way.
#pragma once

#include <cstddef>
#include <string>

// Writes the bytes to a new file in the target's folder, flushes it to disk
// and renames it over the target. A symbolic link is followed, not replaced,
// even when its target does not exist yet; an existing file keeps its
// permissions. Returns 0, or the errno of the step that failed (EISDIR for a
// folder, kErrNotRegularFile for a pipe or device, EACCES for a read-only
// file, EINVAL for a name with a NUL in it); on failure nothing of the new
// file is left behind. Temporary files of earlier saves of the same target
// that were killed before finishing are removed.
int WriteFileReplacing(const std::string& strPath, const void* pData, size_t nBytes);

// The folder part of a path ("." when there is none) and the name part.
std::string FolderOfPath(const std::string& strPath);
std::string NameOfPath(const std::string& strPath);
