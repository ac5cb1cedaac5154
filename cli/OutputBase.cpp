#include "cli/OutputBase.h"

#include <sys/stat.h>

#include <cstdio>

#include "app/QuibDoc.h"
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
  int nWave = 0;
  for (CAction* p : doc.m_list) {
    auto* pSave = dynamic_cast<CActionWaveSave*>(p);
    if (!pSave) continue;
    // Names are taken now, so that two Wave File Saves never share one and
    // no file there already is written over.
    std::string strPath;
    struct stat st {};
    do {
      ++nWave;
      strPath = strBase + (nWave > 1 ? "-" + std::to_string(nWave) : "") + ".wav";
    } while (::stat(strPath.c_str(), &st) == 0 && nWave < 100000);
    restore.push_back([pSave, strOld = pSave->m_strPath] { pSave->m_strPath = strOld; });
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
