// The pictures a receiver saved: the PNG files of its folder, newest first,
// each with a thumbnail made when it is first shown.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "pictures/PngFile.h"

class CPictureGallery {
 public:
  struct SEntry {
    std::string strPath;
    std::string strName;
    std::time_t tModified = 0;
    int64_t nSize = 0;
    bool bThumbTried = false;
    CPngPicture thumb;  // empty until made, and when the file cannot be read
  };

  // Thumbnails fit this square (pixels).
  static constexpr int kThumbSide = 96;
  // Files listed at most (the newest).
  static constexpr size_t kMaxEntries = 200;

  void SetFolder(const std::string& strFolder);
  const std::string& Folder() const { return m_strFolder; }
  // Reads the folder again; TRUE when the list changed. Thumbnails of files
  // that did not change are kept.
  bool Rescan();

  size_t Count() const { return m_entries.size(); }
  const SEntry& At(size_t i) const { return m_entries[i]; }
  // The entry's thumbnail, made now if not yet (empty when unreadable).
  const CPngPicture& Thumbnail(size_t i);

  // A picture scaled down to fit nSide x nSide (never up), averaging the
  // pixels each thumbnail pixel covers.
  static CPngPicture MakeThumbnail(const CPngPicture& pic, int nSide);

 private:
  std::string m_strFolder;
  std::vector<SEntry> m_entries;
};

// "HH:MM:SS" of t for today's pictures, else "YYYY-MM-DD HH:MM".
std::string GalleryTimeText(std::time_t t, std::time_t tNow);
// A picture's name as its tile shows it above its time: a received picture's
// "20270102-095021-Robot36.png" as "Robot36" (the time says when), any other
// without ".png".
std::string GalleryNameText(const std::string& strName);
