/*
 * Turns the text of a file box into a path and decides whether it may be used. AcceptTypedPath
 * runs the whole course: TypedFilePath resolves the text without touching the disk, then
 * TypedFileProblem asks the file system about the result. Nothing is opened or created here, so
 * the later read or write can still fail.
 */
#include "framework/TypedPath.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "framework/Format.h"

namespace {
std::string Trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// The root keeps its slash: "/a.wav" gives "/", "/x/a.wav" gives "/x", and "a.wav" gives an empty
// string.
std::string FolderOf(const std::string& strPath) {
  const size_t n = strPath.find_last_of('/');
  return n == std::string::npos ? std::string() : strPath.substr(0, n == 0 ? 1 : n);
}

std::string NameOf(const std::string& strPath) {
  const size_t n = strPath.find_last_of('/');
  return n == std::string::npos ? strPath : strPath.substr(n + 1);
}

std::string Joined(const std::string& strFolder, const std::string& strName) {
  return strFolder.empty() ? strName : strFolder + (strFolder.back() == '/' ? "" : "/") + strName;
}
}  // namespace

std::string TypedFilePath(const std::string& strTyped, const std::string& strPending, const std::string& strFolder) {
  const std::string str = Trimmed(strTyped);
  if (str.empty() || str == strPending || (!strPending.empty() && str == NameOf(strPending))) return strPending;
  // Another user's home is not looked up: "~bob/a.wav" is treated as a relative name.
  if (str == "~" || str.rfind("~/", 0) == 0) {
    const char* pszHome = std::getenv("HOME");
    return std::string(pszHome && *pszHome ? pszHome : ".") + str.substr(1);
  }
  if (str[0] == '/') return str;
  // With "/x/a.wav" pending, "b.wav" becomes "/x/b.wav" and "sub/b.wav" becomes "/x/sub/b.wav".
  const std::string strPendingFolder = FolderOf(strPending);
  return Joined(!strPendingFolder.empty() ? strPendingFolder : strFolder, str);
}

std::string TypedFileProblem(const std::string& strPath, bool bWrite) {
  struct stat st {};
  if (!bWrite) {
    if (stat(strPath.c_str(), &st) != 0)
      return FormatLimited(1023, "The file \"%s\" cannot be used: %s.", strPath.c_str(), std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return FormatLimited(1023, "\"%s\" is not a file.", strPath.c_str());
    return "";
  }
  const std::string strFolder = FolderOf(strPath).empty() ? "." : FolderOf(strPath);
  if (stat(strFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return FormatLimited(1023, "The folder \"%s\" for \"%s\" does not exist.", strFolder.c_str(), NameOf(strPath).c_str());
  // A failing stat is fine here, since a file to write need not exist yet.
  if (stat(strPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    return FormatLimited(1023, "\"%s\" is a folder, not a file.", strPath.c_str());
  return "";
}

TypedPathChoice AcceptTypedPath(const std::string& strTyped, const std::string& strShown, const std::string& strPending,
                                const std::string& strFolder, bool bWrite) {
  const std::string strPath = TypedFilePath(strTyped, strPending, strFolder);
  // The text is compared with the title as typed, untrimmed. The pending path goes back without a
  // check of the disk.
  if (strTyped == strShown || strPath == strPending) return {strPending, ""};
  std::string strProblem = TypedFileProblem(strPath, bWrite);
  if (!strProblem.empty()) return {strPending, strProblem};
  return {strPath, ""};
}
