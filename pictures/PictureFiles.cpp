/*
 * Decides where a saved picture goes and what it is called, writes it as PNG and keeps the list of
 * what was saved. Naming() holds the state shared by the whole process: a name base that, while
 * set, overrides the folder, time and tag asked for, and the saved paths. SavePictureFile first
 * has PrepareSaveFolder check or make the folder, then hands SaveUnderFreeName a function from
 * number to name, which the file writer works through until a name is free. Failures travel back
 * as message text in strError, where empty means success.
 */
#include "pictures/PictureFiles.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "framework/Format.h"
#include "framework/SafeFile.h"

namespace {

bool Exists(const std::string& strPath) {
  struct stat st;
  return stat(strPath.c_str(), &st) == 0;
}

// Only the prefix "~/" counts. A bare "~" is handled by SaveFolderOrHome, and "~name/x" is taken
// as an ordinary path.
bool InHome(const std::string& strFolder) { return strFolder.rfind("~/", 0) == 0; }

struct CPictureNaming {
  std::string strBase;
  std::vector<std::string> saved;
};

CPictureNaming& Naming() {
  // Built on first use and kept until the program ends, so the references the getters return stay
  // valid but show later changes.
  static CPictureNaming n;
  return n;
}

std::string FolderOf(const std::string& strPath) {
  const size_t n = strPath.rfind('/');
  if (n == std::string::npos) return ".";
  // The root needs its own case, as cutting at position 0 would leave an empty path: "/a.png"
  // gives "/", "/x/a.png" gives "/x".
  return n == 0 ? "/" : strPath.substr(0, n);
}

}  // namespace

void SetPictureNameBase(const std::string& strBase) { Naming().strBase = strBase; }
const std::string& GetPictureNameBase() { return Naming().strBase; }

std::string NextFreeName(const std::string& strBase, const std::string& strExt) {
  std::string strPath = strBase + "." + strExt;
  // With out.txt and out-2.txt present, base "out" and extension "txt" give out-3.txt. The bound
  // on i keeps the search finite.
  for (int i = 2; Exists(strPath) && i < 100000; ++i) strPath = strBase + "-" + std::to_string(i) + "." + strExt;
  return strPath;
}

void NotePictureSaved(const std::string& strPath) { Naming().saved.push_back(strPath); }
const std::vector<std::string>& SavedPictures() { return Naming().saved; }

bool IsFolder(const std::string& strPath) {
  struct stat st;
  return !strPath.empty() && stat(strPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string SaveFolderOrHome(const std::string& strFolder) {
  if (!Naming().strBase.empty()) return FolderOf(Naming().strBase);
  const char* pszHome = std::getenv("HOME");
  // An unset and an empty HOME are treated alike: both give the current folder.
  const std::string strHome = pszHome && *pszHome ? pszHome : ".";
  if (strFolder.empty() || strFolder == "~") return strHome;
  // Dropping only the "~" keeps the slash: with HOME as /home/u, "~/Pictures" becomes
  // /home/u/Pictures.
  if (InHome(strFolder)) return strHome + strFolder.substr(1);
  return strFolder;
}

std::string PrepareSaveFolder(const std::string& strFolder, const char* pszWhat) {
  const std::string strPath = SaveFolderOrHome(strFolder);
  if (IsFolder(strPath)) return "";
  // The test needs the folder as stored, because strPath has already lost its "~/".
  if (!InHome(strFolder)) return MissingFolderMessage(strPath, pszWhat);
  std::error_code ec;
  std::filesystem::create_directories(strPath, ec);
  // The folder itself decides, not ec, so one that another program made in the meantime is
  // accepted.
  if (IsFolder(strPath)) return "";
  return FormatLimited(1023, "The folder \"%s\" for saved %ss could not be made: %s.", strPath.c_str(), pszWhat,
                       ec ? ec.message().c_str() : "it is not a folder");
}

namespace {

constexpr int kMaxPictureNames = 100000;

// "YYYYMMDD-HHMMSS-TAG.png" for the first picture of that second, then
// "-2", "-3" ... before the extension.
// "NAME.png", then "NAME-2.png" ... for the base's last part.
std::string BaseName(const std::string& strBase, int nNumber) {
  const size_t nSlash = strBase.rfind('/');
  const std::string strName = nSlash == std::string::npos ? strBase : strBase.substr(nSlash + 1);
  // Base "/rec/day1" gives day1.png for number 1 and day1-2.png for number 2. The folder part is
  // dropped because callers add it through FolderOf.
  return strName + (nNumber > 1 ? "-" + std::to_string(nNumber) : "") + ".png";
}

std::string PictureName(std::time_t t, const std::string& strTag, int nNumber) {
  if (const std::string& strBase = Naming().strBase; !strBase.empty()) return BaseName(strBase, nNumber);
  std::tm tm{};
  localtime_r(&t, &tm);
  // With a four-digit year the stamp takes 15 characters and its terminator, so it fits.
  char sz[32];
  std::strftime(sz, sizeof sz, "%Y%m%d-%H%M%S", &tm);
  std::string str = std::string(sz) + "-" + strTag;
  if (nNumber > 1) str += "-" + std::to_string(nNumber);
  return str + ".png";
}

std::string InFolder(const std::string& strFolder, const std::string& strName) {
  if (strFolder.empty()) return strName;
  return strFolder.back() == '/' ? strFolder + strName : strFolder + "/" + strName;
}

}  // namespace

// Only looks for a name and creates nothing. SavePictureFile does not use this result but picks
// again while writing, so the two names can differ if a file appears in between.
std::string UniquePictureName(const std::string& strFolder, std::time_t t, const std::string& strTag) {
  const std::string strPlace = Naming().strBase.empty() ? strFolder : FolderOf(Naming().strBase);
  std::string strPath = InFolder(strPlace, PictureName(t, strTag, 1));
  for (int i = 2; Exists(strPath) && i < kMaxPictureNames; ++i)
    strPath = InFolder(strPlace, PictureName(t, strTag, i));
  return strPath;
}

std::string FileNameOf(const std::string& strPath) {
  const size_t n = strPath.rfind('/');
  return n == std::string::npos ? strPath : strPath.substr(n + 1);
}

std::string MissingFolderMessage(const std::string& strFolder, const char* pszWhat) {
  return FormatLimited(1023, "The folder \"%s\" for saved %ss does not exist.", strFolder.c_str(), pszWhat);
}

namespace {

// The PNG under the first of fnName(1), fnName(2) ... free in the folder
// when it is complete.
SPictureSaved SaveUnderFreeName(const std::string& strPlace, const std::function<std::string(int)>& fnName,
                                const CPngPicture& pic, const char* pszWhat) {
  SPictureSaved saved;
  std::vector<uint8_t> png;
  std::string strPath;
  // Encoding comes before any file is touched, so a picture that cannot be encoded leaves the
  // folder as it was and is reported as EINVAL.
  const int nError = !EncodePng(pic, png)
                         ? EINVAL
                         : WriteFileUnderNewName(strPlace, fnName, kMaxPictureNames, png.data(), png.size(), strPath);
  if (nError != 0) {
    // Names the first choice, fnName(1), however many numbers were tried.
    saved.strError = FormatLimited(1023, "The %s could not be saved as \"%s\": %s.", pszWhat,
                                   InFolder(strPlace, fnName(1)).c_str(), std::strerror(nError));
    return saved;
  }
  saved.strPath = strPath;
  // Reached only after a successful write, so SavedPictures() never gains a failed save from here.
  NotePictureSaved(strPath);
  return saved;
}

}  // namespace

SPictureSaved SavePictureFile(const std::string& strFolder, std::time_t t, const std::string& strTag,
                              const CPngPicture& pic, const char* pszWhat) {
  SPictureSaved saved;
  saved.strError = PrepareSaveFolder(strFolder, pszWhat);
  if (!saved.strError.empty()) return saved;
  return SaveUnderFreeName(
      SaveFolderOrHome(strFolder), [&](int n) { return PictureName(t, strTag, n); }, pic, pszWhat);
}

// strBase alone decides here: the name base that was set is not consulted and PrepareSaveFolder is
// not called, so a missing folder is not made but shows up as a write error.
SPictureSaved SavePictureAsBase(const std::string& strBase, const CPngPicture& pic) {
  return SaveUnderFreeName(FolderOf(strBase), [&](int n) { return BaseName(strBase, n); }, pic, "picture");
}

SPictureSaved SaveReceivedPicture(const SReceivedPicture& rx, const CPngPicture& pic,
                                  const std::function<void(const std::string&)>& fnFailRun,
                                  const std::function<void(const std::string&)>& fnWarn) {
  SPictureSaved saved = SavePictureFile(rx.strFolder, rx.t, rx.strTag, pic, rx.pszWhat);
  if (saved.strError.empty()) return saved;
  // Just one of the two callbacks runs, and only after a failure. The caller gets the same text
  // again in the result.
  const std::string& str = saved.strError;
  (rx.bAuto ? fnFailRun : fnWarn)(str);
  return saved;
}
