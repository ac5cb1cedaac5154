// Reading a document file whole and replacing one safely. Errors come back
// as the message to show the user.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

bool ReadDocumentFile(const std::string& strPath, std::vector<uint8_t>& data, std::string& strError);

// Writes the bytes to a new file in the target's folder, flushes it to disk
// and renames it over the target, so the old file stays whole until the new
// one is complete. A symbolic link is followed, not replaced.
bool WriteDocumentFile(const std::string& strPath, const std::vector<uint8_t>& data, std::string& strError);
