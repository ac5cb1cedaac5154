/*
 * Turns one --input value into a list of paths, each paired with a unique base name for its
 * results. ListBatchFiles picks the route by what is on disk: a folder goes to ListFolder, a
 * regular file stands for itself, and only a name that is neither is tried as a pattern, so an
 * existing file called "a[1].wav" is taken literally. Folder entries are filtered by extension,
 * whereas a pattern's matches need only be regular files.
 */
#include "cli/BatchFiles.h"

#include <dirent.h>
#include <glob.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <set>

#include "sound/SoundFileReader.h"

namespace {

bool IsRegularFile(const std::string& strPath) {
  struct stat st {};
  // stat follows links, so a link to a regular file counts and a dangling one does not.
  return ::stat(strPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string Lower(std::string str) {
  // The cast is needed because tolower is undefined for negative char values, which bytes above
  // 127 can be.
  for (char& c : str) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return str;
}

// The extensions a Wave File or Bitmap Image File step reads.
const std::set<std::string>& KnownExtensions() {
  static const std::set<std::string> exts = [] {
    std::set<std::string> s{"bmp", "dib", "png", "jpg", "jpeg"};
    const std::string strPatterns = CSoundFileReader::FilterPatterns();  // "*.wav;*.flac;..."
    size_t i = 0;
    while (i < strPatterns.size()) {
      size_t j = strPatterns.find(';', i);
      if (j == std::string::npos) j = strPatterns.size();
      std::string str = strPatterns.substr(i, j - i);
      // "*.WAV" is stored as "wav", matching what Extension returns; an entry without "*." in
      // front is skipped.
      if (str.rfind("*.", 0) == 0) s.insert(Lower(str.substr(2)));
      i = j + 1;
    }
    return s;
  }();
  return exts;
}

std::string FileName(const std::string& strPath) {
  const size_t n = strPath.rfind('/');
  return n == std::string::npos ? strPath : strPath.substr(n + 1);
}

std::string Extension(const std::string& strName) {
  const size_t n = strName.rfind('.');
  // A dot in first place marks a hidden name, not an extension: ".wav" gives "", "a.b.WAV" gives
  // "wav".
  return n == std::string::npos || n == 0 ? "" : Lower(strName.substr(n + 1));
}

std::string Stem(const std::string& strName) {
  const size_t n = strName.rfind('.');
  return n == std::string::npos || n == 0 ? strName : strName.substr(0, n);
}

bool ListFolder(const std::string& strFolder, std::vector<std::string>& paths, std::string& strError) {
  DIR* pDir = ::opendir(strFolder.c_str());
  if (!pDir) {
    strError = "the folder " + strFolder + " cannot be read: " + std::strerror(errno);
    return false;
  }
  // back() has a character to read here, since opendir fails on an empty name.
  const std::string strPrefix = strFolder.back() == '/' ? strFolder : strFolder + "/";
  while (const dirent* e = ::readdir(pDir)) {
    const std::string strName = e->d_name;
    if (strName.empty() || strName[0] == '.') continue;
    if (!KnownExtensions().count(Extension(strName))) continue;
    if (IsRegularFile(strPrefix + strName)) paths.push_back(strPrefix + strName);
  }
  ::closedir(pDir);
  // readdir promises no order; sorting keeps the _2, _3 names the same from run to run.
  std::sort(paths.begin(), paths.end());
  if (paths.empty()) strError = "the folder " + strFolder + " holds no sound or picture files";
  return !paths.empty();
}

bool ListPattern(const std::string& strPattern, std::vector<std::string>& paths, std::string& strError) {
  glob_t g{};
  const int nResult = ::glob(strPattern.c_str(), 0, nullptr, &g);
  if (nResult == 0)
    for (size_t i = 0; i < g.gl_pathc; ++i)
      if (IsRegularFile(g.gl_pathv[i])) paths.emplace_back(g.gl_pathv[i]);
  ::globfree(&g);
  // GLOB_NOMATCH passes on to the empty test below, which also catches patterns matching only
  // folders.
  if (nResult != 0 && nResult != GLOB_NOMATCH) {
    strError = "the pattern " + strPattern + " cannot be searched";
    return false;
  }
  if (paths.empty()) strError = "no file matches " + strPattern;
  return !paths.empty();
}

}  // namespace

bool IsBatchPattern(const std::string& strSpec) { return strSpec.find_first_of("*?[") != std::string::npos; }

bool ListBatchFiles(const std::string& strSpec, std::vector<CBatchFile>& files, std::string& strError) {
  files.clear();
  std::vector<std::string> paths;
  struct stat st {};
  bool bOK;
  if (::stat(strSpec.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    bOK = ListFolder(strSpec, paths, strError);
  } else if (IsRegularFile(strSpec)) {
    paths.push_back(strSpec);
    bOK = true;
  } else if (IsBatchPattern(strSpec)) {
    bOK = ListPattern(strSpec, paths, strError);
  } else {
    strError = "the file " + strSpec + " does not exist";
    bOK = false;
  }
  if (!bOK) return false;
  std::set<std::string> taken;
  for (const std::string& strPath : paths) {
    const std::string strStem = Stem(FileName(strPath));
    std::string strBase = strStem;
    // Generated names count as taken too: rec.flac, rec.wav, rec_2.wav become rec, rec_2, rec_2_2.
    for (int i = 2; taken.count(strBase); ++i) strBase = strStem + "_" + std::to_string(i);
    taken.insert(strBase);
    files.push_back({strPath, strBase});
  }
  return true;
}
