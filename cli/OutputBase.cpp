#include "cli/OutputBase.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "app/QuibDoc.h"
#include "framework/SafeFile.h"
#include "modules/audio/ActionWaveSave.h"
#include "modules/imaging/ActionImageView.h"
#include "pictures/PictureFiles.h"
#include "pictures/PngFile.h"

namespace {

std::vector<std::string>& WaveOutputs() {
  static std::vector<std::string> v;
  return v;
}

}  // namespace

bool ApplyOutputBase(const CRunOptions& opt, CQuibDoc& doc, std::vector<std::function<void()>>& restore) {
  if (opt.strOutputBase.empty()) return true;
  const std::string& strBase = opt.strOutputBase;
  const size_t nSlash = strBase.rfind('/');
  const std::string strFolder = nSlash == std::string::npos ? "." : nSlash == 0 ? "/" : strBase.substr(0, nSlash);
  if (!IsFolder(strFolder)) {
    QuibMessageBox("--output-base: the folder " + strFolder + " does not exist.");
    return false;
  }
  SetPictureNameBase(strBase);
  restore.push_back([] { SetPictureNameBase(""); });
  const std::string strName = NameOfPath(strBase);
  std::vector<std::string> reserved;
  for (CAction* p : doc.m_list) {
    auto* pSave = dynamic_cast<CActionWaveSave*>(p);
    if (!pSave) continue;
    // Each name is taken now, by making the file (empty) where none is, so
    // that two Wave File Saves, or another run given this base, never share
    // one and no file there already is written over.
    std::string strPath;
    const int nErr = WriteFileUnderNewName(
        strFolder, [&](int n) { return strName + (n > 1 ? "-" + std::to_string(n) : "") + ".wav"; }, 100000, nullptr,
        0, strPath);
    if (nErr != 0) {
      for (const std::string& str : reserved) ::unlink(str.c_str());
      QuibMessageBox("--output-base: no file " + strBase + ".wav can be made in " + strFolder + ": " +
                     std::strerror(nErr) + ".");
      return false;
    }
    reserved.push_back(strPath);
    // A run that never opened it leaves no empty file behind.
    restore.push_back([pSave, strOld = pSave->m_strPath, strPath] {
      pSave->m_strPath = strOld;
      struct stat st {};
      if (::lstat(strPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0) ::unlink(strPath.c_str());
    });
    pSave->m_strPath = strPath;
    WaveOutputs().push_back(strPath);
  }
  return true;
}

bool SaveOutputsAfterRun(const CRunOptions& opt, CQuibDoc& doc) {
  if (opt.strOutputBase.empty()) return true;
  bool bOK = true;
  for (CAction* p : doc.m_list) {
    auto* pView = dynamic_cast<CActionImageView*>(p);
    CPngPicture pic;
    if (!pView || pView->m_nLinesReceived <= 0 || !pView->GetImageWnd().GetReceivedPicture(pic)) continue;
    // The next free BASE-N.png, taken when the file is complete: another run
    // with the same base, or a link planted at the name, cannot make this
    // one replace or follow what is there.
    if (const SPictureSaved saved = SavePictureAsBase(opt.strOutputBase, pic); !saved.strError.empty()) {
      QuibMessageBox(saved.strError);
      bOK = false;
    }
  }
  if (!opt.bQuiet) {
    for (const std::string& str : SavedPictures()) std::printf("Saved %s\n", str.c_str());
    struct stat st {};
    for (const std::string& str : WaveOutputs())
      if (::stat(str.c_str(), &st) == 0) std::printf("Saved %s\n", str.c_str());
    std::fflush(stdout);
  }
  return bOK;
}
