// The gallery of saved pictures: newest first, following the folder,
// thumbnails that average what they cover, and files that cannot be read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <fstream>

#include "pictures/PictureGallery.h"
#include "tests/modules/imaging/ReceiverTestSupport.h"

namespace {

void WritePicture(const std::string& strPath, int w, int h, int nChannels, uint8_t v, std::time_t t) {
  CPngPicture pic{w, h, nChannels, std::vector<uint8_t>(static_cast<size_t>(w) * h * nChannels, v)};
  ASSERT_EQ(WritePngFile(strPath, pic), 0);
  utimbuf times{t, t};
  ASSERT_EQ(utime(strPath.c_str(), &times), 0);
}

}  // namespace

TEST(PictureGallery, NewestFirstAndFollowsTheFolder) {
  rxtest::CScratch scratch;
  const std::string d = scratch.dir.string();
  WritePicture(d + "/a.png", 4, 4, 3, 10, 1000);
  WritePicture(d + "/b.png", 4, 4, 1, 20, 3000);
  WritePicture(d + "/c.PNG", 4, 4, 3, 30, 2000);
  std::ofstream(d + "/notes.txt") << "not a picture";
  CPictureGallery g;
  g.SetFolder(d);
  ASSERT_TRUE(g.Rescan());
  ASSERT_EQ(g.Count(), 3u);
  EXPECT_EQ(g.At(0).strName, "b.png");
  EXPECT_EQ(g.At(1).strName, "c.PNG");
  EXPECT_EQ(g.At(2).strName, "a.png");
  EXPECT_EQ(g.Thumbnail(0).pixels.front(), 20);
  EXPECT_FALSE(g.Rescan());  // nothing new
  WritePicture(d + "/d.png", 4, 4, 3, 40, 4000);
  ASSERT_TRUE(g.Rescan());
  EXPECT_EQ(g.At(0).strName, "d.png");
  EXPECT_TRUE(g.At(1).bThumbTried);  // b's thumbnail was kept
  std::filesystem::remove(d + "/b.png");
  ASSERT_TRUE(g.Rescan());
  EXPECT_EQ(g.Count(), 3u);
  g.SetFolder(d + "/gone");
  g.Rescan();
  EXPECT_EQ(g.Count(), 0u);
}

TEST(PictureGallery, AFileThatIsNoPictureHasNoThumbnail) {
  rxtest::CScratch scratch;
  std::ofstream(scratch.dir / "broken.png") << "\x89PNG but not really";
  CPictureGallery g;
  g.SetFolder(scratch.dir.string());
  g.Rescan();
  ASSERT_EQ(g.Count(), 1u);
  EXPECT_EQ(g.Thumbnail(0).nWidth, 0);
}

TEST(PictureGallery, ThumbnailsAverageAndKeepTheShape) {
  // 4 x 2 grey: left half 0, right half 200; into 2 x 1.
  CPngPicture pic{4, 2, 1, {0, 0, 200, 200, 0, 0, 200, 200}};
  CPngPicture t = CPictureGallery::MakeThumbnail(pic, 2);
  ASSERT_EQ(t.nWidth, 2);
  ASSERT_EQ(t.nHeight, 1);
  EXPECT_EQ(t.pixels, (std::vector<uint8_t>{0, 200}));
  // A fax chart 1810 x 300 keeps its proportions.
  CPngPicture chart{1810, 300, 1, std::vector<uint8_t>(1810 * 300, 255)};
  t = CPictureGallery::MakeThumbnail(chart, 96);
  EXPECT_EQ(t.nWidth, 96);
  EXPECT_EQ(t.nHeight, 15);
  // Small pictures are not made larger.
  t = CPictureGallery::MakeThumbnail(CPngPicture{3, 2, 3, std::vector<uint8_t>(18, 7)}, 96);
  EXPECT_EQ(t.nWidth, 3);
  EXPECT_EQ(CPictureGallery::MakeThumbnail(CPngPicture{3, 2, 3, {}}, 96).nWidth, 0);  // inconsistent
}

TEST(PictureGallery, TodayShowsTheTimeOtherDaysTheDate) {
  const std::time_t t = rxtest::NameTestTime();  // 2026-12-20 15:04:05 local time
  EXPECT_EQ(GalleryTimeText(t, t + 60), "15:04:05");
  EXPECT_EQ(GalleryTimeText(t, t + 2 * 86400), "2026-12-20 15:04");
}

// A tile shows a received picture by its mode (its time is shown below it),
// other pictures by their names.
TEST(PictureGallery, TilesNameReceivedPicturesByTheirMode) {
  const struct {
    const char* pszFile;
    const char* pszShown;
  } cases[] = {
      {"20270102-095021-Robot36.png", "Robot36"},
      {"20270102-095021-Robot36-2.png", "Robot36-2"},
      {"20270102-095021-FAX.png", "FAX"},
      {"chart.png", "chart"},
      {"2027-01-02 evening.png", "2027-01-02 evening"},
      {"20270102-095021-.png", "20270102-095021-"},
  };
  for (const auto& c : cases) EXPECT_EQ(GalleryNameText(c.pszFile), c.pszShown) << c.pszFile;
}
