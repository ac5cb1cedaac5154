// Where the receivers save what they receive: the save folder, a free name
// for a picture begun at a given time, and the PNG written whole, with the
// messages a user sees when it cannot be.
#pragma once

#include <ctime>
#include <string>

#include "imaging/PngFile.h"

// True for a folder that exists (false for an empty path).
bool IsFolder(const std::string& strPath);

// The save folder, or the home folder (else ".") when none is set.
std::string SaveFolderOrHome(const std::string& strFolder);

// A free name in the folder for a picture begun at t (local time):
// YYYYMMDD-HHMMSS-TAG.png, then -2, -3 ... before the extension.
std::string UniquePictureName(const std::string& strFolder, std::time_t t, const std::string& strTag);

// The last part of a path.
std::string FileNameOf(const std::string& strPath);

// "The folder "F" for saved <what>s does not exist."
std::string MissingFolderMessage(const std::string& strFolder, const char* pszWhat);

struct SPictureSaved {
  std::string strPath;   // the file written, when it was
  std::string strError;  // the message for the user, empty on success
};

// Saves the picture (grey or RGB) in the folder under a free name for t and
// the tag, written atomically so that a failure leaves nothing half written.
// pszWhat names the picture in the messages ("chart", "picture").
SPictureSaved SavePictureFile(const std::string& strFolder, std::time_t t, const std::string& strTag,
                              const CPngPicture& pic, const char* pszWhat);
