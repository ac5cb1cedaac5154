// Reading a document file whole and replacing one safely. Errors come back
// as the message to show the user.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A document file open for reading (its size in nSize), or -1 with the
// message. Only regular files are opened, without waiting on a pipe.
int OpenDocumentFile(const std::string& strPath, uint64_t& nSize, std::string& strError);
bool ReadDocumentFile(const std::string& strPath, std::vector<uint8_t>& data, std::string& strError);
// The message for a document that could not be read to its end.
std::string ReadError(const std::string& strPath);

// Writes the bytes to a new file in the target's folder, flushes it to disk
// and renames it over the target, so the old file stays whole until the new
// one is complete. A symbolic link is followed, not replaced.
bool WriteDocumentFile(const std::string& strPath, const std::vector<uint8_t>& data, std::string& strError);
