// The files of a batch run: what a folder or a pattern given to --input
// names, and the name each file's results take in the output folder.
#pragma once

#include <string>
#include <vector>

struct CBatchFile {
  std::string strPath;  // the recording (or picture)
  std::string strBase;  // its results' name in the output folder, no extension
};

// A pattern has one of * ? [ in it.
bool IsBatchPattern(const std::string& strSpec);

// A folder's sound and picture files (hidden ones left out), or the files a
// pattern matches; sorted by name, each named after its file without the
// extension, made unique with _2, _3 ... where two share a name. FALSE with
// strError when the folder cannot be read or nothing is found.
bool ListBatchFiles(const std::string& strSpec, std::vector<CBatchFile>& files, std::string& strError);
