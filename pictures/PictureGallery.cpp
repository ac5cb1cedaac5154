/*
 * Lists the PNG files of one folder, newest first, and makes small previews of them on demand.
 * Rescan builds a fresh list, carries over the thumbnails of files that look unchanged, and only
 * then replaces m_entries. Thumbnail fills an entry's preview at its first request through
 * MakeThumbnail, which averages blocks of pixels. The two text functions at the end make the
 * captions from a file's name and time.
 */
#include "pictures/PictureGallery.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <map>

namespace {
bool IsPngName(const std::string& str) {
  // The shortest name accepted is like "a.png". Names starting with a dot, a bare ".png" among
  // them, are left out.
  if (str.size() < 5 || str[0] == '.') return false;
  std::string ext = str.substr(str.size() - 4);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".png";
}
}  // namespace

void CPictureGallery::SetFolder(const std::string& strFolder) {
  if (strFolder == m_strFolder) return;
  m_strFolder = strFolder;
  // Entries of the old folder go at once, and the list stays empty until the next Rescan.
  m_entries.clear();
}

bool CPictureGallery::Rescan() {
  std::vector<SEntry> found;
  if (!m_strFolder.empty())
    if (DIR* d = opendir(m_strFolder.c_str())) {
      while (dirent* e = readdir(d)) {
        const std::string strName = e->d_name;
        if (!IsPngName(strName)) continue;
        SEntry entry;
        entry.strPath = m_strFolder + (m_strFolder.back() == '/' ? "" : "/") + strName;
        struct stat st {};
        // stat follows links, so a link to a regular file is listed. A file that vanished since
        // readdir is skipped.
        if (stat(entry.strPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        entry.strName = strName;
        entry.tModified = st.st_mtime;
        entry.nSize = static_cast<int64_t>(st.st_size);
        found.push_back(std::move(entry));
      }
      closedir(d);
    }
  // Newest first; names break ties the same way each time (the receivers'
  // names begin with the time, so later names are newer).
  std::sort(found.begin(), found.end(), [](const SEntry& a, const SEntry& b) {
    return a.tModified != b.tModified ? a.tModified > b.tModified : a.strName > b.strName;
  });
  // Cutting has to follow the sort, so that it is the oldest files that drop out.
  if (found.size() > kMaxEntries) found.resize(kMaxEntries);
  std::map<std::string, SEntry*> old;
  // These pointers lead into m_entries, which must not change until the new list replaces it
  // below.
  for (SEntry& e : m_entries) old[e.strPath] = &e;
  bool bChanged = found.size() != m_entries.size();
  for (size_t i = 0; i < found.size(); ++i) {
    auto it = old.find(found[i].strPath);
    // Path, time and size must all match. A file rewritten under the same name starts without a
    // thumbnail and gets a new one when next shown.
    if (it != old.end() && it->second->tModified == found[i].tModified && it->second->nSize == found[i].nSize) {
      found[i].bThumbTried = it->second->bThumbTried;
      found[i].thumb = std::move(it->second->thumb);
    }
    // Indexing m_entries[i] is in range: had the two lists differed in length, bChanged would
    // already be true and the comparison skipped.
    if (!bChanged && (m_entries[i].strPath != found[i].strPath || m_entries[i].tModified != found[i].tModified ||
                      m_entries[i].nSize != found[i].nSize))
      bChanged = true;
  }
  m_entries = std::move(found);
  return bChanged;
}

// i must be below Count(). The reference holds until the next Rescan or SetFolder, which replace
// the entries.
const CPngPicture& CPictureGallery::Thumbnail(size_t i) {
  SEntry& e = m_entries[i];
  if (!e.bThumbTried) {
    // Set before reading, so an unreadable file is tried once and not again at each request.
    e.bThumbTried = true;
    CPngPicture pic;
    if (ReadPngFile(e.strPath, pic)) e.thumb = MakeThumbnail(pic, kThumbSide);
  }
  return e.thumb;
}

CPngPicture CPictureGallery::MakeThumbnail(const CPngPicture& pic, int nSide) {
  CPngPicture t;
  const int c = pic.nChannels;
  if (pic.nWidth <= 0 || pic.nHeight <= 0 || (c != 1 && c != 3) || nSide <= 0 ||
      pic.pixels.size() < static_cast<size_t>(pic.nWidth) * pic.nHeight * c)
    return t;
  // The tighter side sets the scale and 1.0 caps it: 384 x 192 into 96 gives 0.25 and so 96 x 48.
  // A 192 x 1 strip would come out 0 high, hence the minimum of 1 below.
  const double d = std::min(1.0, std::min(static_cast<double>(nSide) / pic.nWidth, static_cast<double>(nSide) / pic.nHeight));
  t.nWidth = std::max(1, static_cast<int>(pic.nWidth * d));
  t.nHeight = std::max(1, static_cast<int>(pic.nHeight * d));
  t.nChannels = c;
  t.pixels.assign(static_cast<size_t>(t.nWidth) * t.nHeight * c, 0);
  for (int y = 0; y < t.nHeight; ++y) {
    // Neighbouring blocks meet without gap or overlap: 5 rows into 2 give rows 0-1 and 2-4. The
    // 64-bit product keeps large pictures from overflowing.
    const int y0 = static_cast<int>(static_cast<int64_t>(y) * pic.nHeight / t.nHeight);
    const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<int64_t>(y + 1) * pic.nHeight / t.nHeight));
    for (int x = 0; x < t.nWidth; ++x) {
      const int x0 = static_cast<int>(static_cast<int64_t>(x) * pic.nWidth / t.nWidth);
      const int x1 = std::max(x0 + 1, static_cast<int>(static_cast<int64_t>(x + 1) * pic.nWidth / t.nWidth));
      for (int k = 0; k < c; ++k) {
        uint64_t nSum = 0;
        for (int yy = y0; yy < y1; ++yy)
          for (int xx = x0; xx < x1; ++xx) nSum += pic.pixels[(static_cast<size_t>(yy) * pic.nWidth + xx) * c + k];
        const uint64_t n = static_cast<uint64_t>(y1 - y0) * (x1 - x0);
        // Adding half the count rounds to nearest: a sum of 7 over 2 pixels gives 4, not 3.
        t.pixels[(static_cast<size_t>(y) * t.nWidth + x) * c + k] = static_cast<uint8_t>((nSum + n / 2) / n);
      }
    }
  }
  return t;
}

std::string GalleryNameText(const std::string& strName) {
  std::string str = strName;
  if (str.size() > 4 && str.compare(str.size() - 4, 4, ".png") == 0) str.resize(str.size() - 4);
  // YYYYMMDD-HHMMSS-TAG, as the receivers name what they save.
  auto digits = [&](size_t a, size_t n) {
    for (size_t i = a; i < a + n; ++i)
      if (i >= str.size() || str[i] < '0' || str[i] > '9') return false;
    return true;
  };
  // Date, time and their two dashes take 16 characters, so the tag starts at index 16. A name with
  // nothing after them is shown whole, and a number such as "-2" stays with the tag.
  if (str.size() > 16 && digits(0, 8) && str[8] == '-' && digits(9, 6) && str[15] == '-') return str.substr(16);
  return str;
}

std::string GalleryTimeText(std::time_t t, std::time_t tNow) {
  std::tm tm {}, now {};
  localtime_r(&t, &tm);
  localtime_r(&tNow, &now);
  char sz[32];
  // Compares local calendar days, not elapsed time: a picture from 23:59 already shows its date at
  // 00:01. The year is needed because yday repeats every year.
  if (tm.tm_year == now.tm_year && tm.tm_yday == now.tm_yday)
    std::strftime(sz, sizeof sz, "%H:%M:%S", &tm);
  else
    std::strftime(sz, sizeof sz, "%Y-%m-%d %H:%M", &tm);
  return sz;
}
