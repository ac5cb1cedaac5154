// Where the receivers save what they receive: the save folder, a free name
// for a picture begun at a given time, and the PNG written whole, with the
// messages a user sees when it cannot be.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "pictures/PngFile.h"

// A batch run names everything it saves after the recording: with a base
// set, every picture goes to BASE.png, then BASE-2.png ... in BASE's folder,
// whatever folder, time or tag is asked for. Empty: names as below.
void SetPictureNameBase(const std::string& strBase);
const std::string& GetPictureNameBase();
// The first free name of BASE.EXT, BASE-2.EXT ... (ext without the dot).
std::string NextFreeName(const std::string& strBase, const std::string& strExt);
// The pictures saved so far by SavePictureFile or noted here, in order.
void NotePictureSaved(const std::string& strPath);
const std::vector<std::string>& SavedPictures();

// True for a folder that exists (false for an empty path).
bool IsFolder(const std::string& strPath);

// The folder new receiving documents save into: stored as written, so that
// one document serves every user, and expanded where it is used.
inline constexpr const char* kPicturesFolder = "~/Pictures/Quib";

// The save folder as stored in a document, expanded: "~" or a path starting
// "~/" lies in the home folder; none set is the home folder (else "."). The
// base's folder while a name base is set.
std::string SaveFolderOrHome(const std::string& strFolder);

// Makes sure the stored save folder can take files before a run begins: a
// folder in the home folder ("~/...") is made when missing (a fresh account
// has no Pictures folder); any other folder must exist, so that a mistyped
// path is shown rather than made. Empty when it is there, else the message.
std::string PrepareSaveFolder(const std::string& strFolder, const char* pszWhat);

// The name in the folder that a picture begun at t (local time) would take
// now: YYYYMMDD-HHMMSS-TAG.png, then -2, -3 ... before the extension.
std::string UniquePictureName(const std::string& strFolder, std::time_t t, const std::string& strTag);

// The last part of a path.
std::string FileNameOf(const std::string& strPath);

// "The folder "F" for saved <what>s does not exist."
std::string MissingFolderMessage(const std::string& strFolder, const char* pszWhat);

struct SPictureSaved {
  std::string strPath;   // the file written, when it was
  std::string strError;  // the message for the user, empty on success
};

// Saves the picture (grey or RGB) in the folder (as stored: expanded and
// prepared as above) under the first name for t
// and the tag that is free when it is complete, taken atomically: a failure
// leaves nothing half written, and no file or link already there is ever
// replaced or followed, whoever else saves into the folder.
// pszWhat names the picture in the messages ("chart", "picture").
SPictureSaved SavePictureFile(const std::string& strFolder, std::time_t t, const std::string& strTag,
                              const CPngPicture& pic, const char* pszWhat);

// Saves the picture as BASE.png, or BASE-2.png ... in BASE's folder: the
// first name free when it is complete, taken as SavePictureFile takes its
// names (nothing there replaced or followed).
SPictureSaved SavePictureAsBase(const std::string& strBase, const CPngPicture& pic);

// A receiver's save of what it received, said as its user needs it: a
// failure's message names the file and the reason (its heading, the module:
// the module's Warn and FailRun give it); a picture the
// run was to keep (auto save) that could not be kept fails the run
// (fnFailRun), one the user asked for is a warning (fnWarn). The result as
// SavePictureFile's, with that message.
struct SReceivedPicture {
  const char* pszWhat;    // "picture", "chart"
  std::string strFolder;  // as stored
  std::time_t t;          // when it began
  std::string strTag;
  bool bAuto;
};
SPictureSaved SaveReceivedPicture(const SReceivedPicture& rx, const CPngPicture& pic,
                                  const std::function<void(const std::string&)>& fnFailRun,
                                  const std::function<void(const std::string&)>& fnWarn);
