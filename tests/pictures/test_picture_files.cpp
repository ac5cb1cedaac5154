// Saving received pictures: free timestamped names, grey and colour PNGs
// written whole, the messages for folders that are gone or refuse the file;
// and the receivers' clock knob law.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "modules/imaging/ClockKnob.h"
#include "pictures/PictureFiles.h"
#include "pictures/PngFile.h"
#include "tests/modules/imaging/ReceiverTestSupport.h"

namespace {

namespace fs = std::filesystem;

// The folder and name are joined without doubling a slash, and an empty folder gives a bare name.
// When a name is taken, numbers from 2 up are tried until one is free, for each tag separately.
TEST(PictureFiles, NamesAreFreeAndTimestamped) {
  rxtest::CScratch scratch;
  const std::string d = scratch.dir.string();
  const std::time_t t = rxtest::NameTestTime();
  EXPECT_EQ(UniquePictureName(d, t, "M1"), d + "/20261220-150405-M1.png");
  EXPECT_EQ(UniquePictureName(d + "/", t, "M1"), d + "/20261220-150405-M1.png");
  EXPECT_EQ(UniquePictureName("", t, "M1"), "20261220-150405-M1.png");
  std::ofstream(d + "/20261220-150405-M1.png") << "x";
  fs::create_directory(d + "/20261220-150405-M1-2.png");  // a folder takes the name too
  // The plain name is taken by a file and -2 by a folder, so -3 is the first one free.
  EXPECT_EQ(UniquePictureName(d, t, "M1"), d + "/20261220-150405-M1-3.png");
  EXPECT_EQ(UniquePictureName(d, t, "M2"), d + "/20261220-150405-M2.png");
  EXPECT_EQ(FileNameOf(d + "/a.png"), "a.png");
  EXPECT_EQ(FileNameOf("a.png"), "a.png");
  EXPECT_TRUE(IsFolder(d));
  EXPECT_FALSE(IsFolder(d + "/20261220-150405-M1.png"));
  EXPECT_FALSE(IsFolder(""));
}

// While a base is set, it overrides the folder, the time and the tag of every save. It is
// process-wide state and stays in force until it is set to an empty string.
TEST(PictureFiles, ANameBaseNamesEverySavedPictureAfterIt) {
  rxtest::CScratch scratch;
  const std::string d = scratch.dir.string();
  const std::time_t t = rxtest::NameTestTime();
  SetPictureNameBase(d + "/rec");
  EXPECT_EQ(SaveFolderOrHome("/charts"), d);
  EXPECT_EQ(UniquePictureName("/charts", t, "M1"), d + "/rec.png");
  const CPngPicture pic{2, 2, 1, {0, 85, 170, 255}};
  // The list of saved pictures lasts for the whole process and may hold entries from other tests,
  // so growth is measured and not the total.
  const size_t nBefore = SavedPictures().size();
  const SPictureSaved first = SavePictureFile("/charts", t, "M1", pic, "picture");
  const SPictureSaved second = SavePictureFile("~/Charts", t, "FAX", pic, "chart");
  // Cleared before the first check that can end the test early, since a base left set would rename
  // the pictures of later tests.
  SetPictureNameBase("");
  EXPECT_EQ(first.strPath, d + "/rec.png") << first.strError;
  EXPECT_EQ(second.strPath, d + "/rec-2.png") << second.strError;
  ASSERT_EQ(SavedPictures().size(), nBefore + 2);
  EXPECT_EQ(SavedPictures().back(), d + "/rec-2.png");
  // Names are free or taken per extension: rec.wav is unused although rec.png exists, while for
  // png both rec and rec-2 are gone.
  EXPECT_EQ(NextFreeName(d + "/rec", "wav"), d + "/rec.wav");
  EXPECT_EQ(NextFreeName(d + "/rec", "png"), d + "/rec-3.png");
  EXPECT_EQ(UniquePictureName(d, t, "M1"), d + "/20261220-150405-M1.png") << "off again";
}

// HOME set for one test and put back after it.
struct CHomeAt {
  std::string strOld;
  // Tells an unset HOME from an empty one, so that the destructor can remove the variable again
  // instead of leaving it empty.
  bool bHad;
  explicit CHomeAt(const std::string& strHome) : bHad(std::getenv("HOME") != nullptr) {
    // The text must be copied before setenv runs, as the pointer from getenv may no longer be
    // valid afterwards.
    if (bHad) strOld = std::getenv("HOME");
    setenv("HOME", strHome.c_str(), 1);
  }
  ~CHomeAt() {
    if (bHad)
      setenv("HOME", strOld.c_str(), 1);
    else
      unsetenv("HOME");
  }
};

TEST(PictureFiles, TheSaveFolderIsHomeWhenNoneIsSetAndTildeStartsThere) {
  {
    // The inner block ends this object first, so the real HOME is back before the second one below
    // remembers it.
    CHomeAt home("/home/someone");
    // A tilde stands for the home folder only as the first character and when a slash or the end
    // follows. Elsewhere, or before a user name, it is kept as an ordinary character.
    const struct {
      const char* pszStored;
      const char* pszUsed;
    } cases[] = {{"", "/home/someone"},
                 {"~", "/home/someone"},
                 {"~/Pictures/Quib", "/home/someone/Pictures/Quib"},
                 {"/charts", "/charts"},
                 {"charts/~/x", "charts/~/x"},
                 {"~other/x", "~other/x"}};
    for (const auto& c : cases) EXPECT_EQ(SaveFolderOrHome(c.pszStored), c.pszUsed) << c.pszStored;
  }
  // With HOME empty the current folder takes its place, so "~/Pictures" does not turn into a path
  // from the root.
  CHomeAt home("");
  EXPECT_EQ(SaveFolderOrHome(""), ".");
  EXPECT_EQ(SaveFolderOrHome("~/Pictures"), "./Pictures");
}

// A fresh account has no Pictures folder: one in the home folder is made,
// any other missing folder is refused with its name.
TEST(PictureFiles, AFolderInTheHomeFolderIsMadeWhenMissing) {
  rxtest::CScratch scratch;
  const std::string d = scratch.dir.string();
  CHomeAt home(d);
  EXPECT_EQ(std::string(kPicturesFolder), "~/Pictures/Quib");
  // An empty string means success; otherwise the result is the message for the user. Calling it
  // again for a folder that exists is harmless.
  EXPECT_EQ(PrepareSaveFolder(kPicturesFolder, "picture"), "");
  EXPECT_TRUE(IsFolder(d + "/Pictures/Quib"));
  EXPECT_EQ(PrepareSaveFolder(kPicturesFolder, "picture"), "") << "there already";
  // Nobody prepared this folder beforehand, so the save itself must have made it. Finding the text
  // with rfind at position 0 is a test for a beginning.
  const SPictureSaved saved = SavePictureFile("~/Charts", 0, "FAX", CPngPicture{1, 1, 1, {7}}, "chart");
  EXPECT_EQ(saved.strError, "");
  EXPECT_EQ(saved.strPath.rfind(d + "/Charts/", 0), 0u) << saved.strPath;
  // This path lies inside the home folder too, but is written out in full. The leading tilde is
  // what allows a folder to be made, not where it lies.
  EXPECT_EQ(PrepareSaveFolder(d + "/gone", "chart"), "The folder \"" + d + "/gone\" for saved charts does not exist.");
  EXPECT_FALSE(fs::exists(d + "/gone"));
  std::ofstream(d + "/file") << "x";
  // A plain file stands in the way, first as the parent and then as the folder itself. Just the
  // start of the message is compared, since the reason after it comes from the system.
  EXPECT_EQ(PrepareSaveFolder("~/file/Quib", "picture").rfind("The folder \"" + d + "/file/Quib\" for saved pictures could not be made: ", 0), 0u);
  EXPECT_EQ(PrepareSaveFolder("~/file", "picture").rfind("The folder \"" + d + "/file\" for saved pictures could not be made: ", 0), 0u);
}

TEST(PictureFiles, GreyAndColourPicturesAreSavedUnderNamesOfTheirOwn) {
  rxtest::CScratch scratch;
  const std::string d = scratch.dir.string();
  const std::time_t t = rxtest::NameTestTime();
  for (int nChannels : {1, 3}) {
    CPngPicture pic{5, 3, nChannels, {}};
    // Five by three pixels give 15 bytes in grey and 45 in colour. Multiples of 17 wrap at 256 and
    // keep neighbouring bytes different, so shifted rows or channels would show.
    for (int i = 0; i < 5 * 3 * nChannels; ++i) pic.pixels.push_back(static_cast<uint8_t>(i * 17));
    const SPictureSaved first = SavePictureFile(d, t, "T", pic, "picture");
    ASSERT_EQ(first.strError, "") << nChannels;
    const SPictureSaved second = SavePictureFile(d, t, "T", pic, "picture");
    ASSERT_EQ(second.strError, "") << nChannels;
    EXPECT_NE(first.strPath, second.strPath);
    for (const std::string& strPath : {first.strPath, second.strPath}) {
      CPngPicture back;
      ASSERT_TRUE(ReadPngFile(strPath, back)) << strPath;
      EXPECT_EQ(back.nWidth, 5);
      EXPECT_EQ(back.nHeight, 3);
      EXPECT_EQ(back.nChannels, nChannels);
      EXPECT_EQ(back.pixels, pic.pixels);
    }
    // Both files go away so that the next round, and the save after the loop, find the unnumbered
    // name free again.
    fs::remove(first.strPath);
    fs::remove(second.strPath);
  }
  EXPECT_EQ(FileNameOf(SavePictureFile(d, t, "T", CPngPicture{1, 1, 1, {7}}, "chart").strPath),
            "20261220-150405-T.png");
}

// A failed save returns an error text and an empty path, so callers can test either one.
TEST(PictureFiles, FailuresSayWhatAndWhereAndWriteNothing) {
  rxtest::CScratch scratch;
  const std::string strGone = scratch.dir.string() + "/gone";
  const CPngPicture pic{2, 2, 1, {1, 2, 3, 4}};
  SPictureSaved saved = SavePictureFile(strGone, 0, "FAX", pic, "chart");
  EXPECT_EQ(saved.strError, "The folder \"" + strGone + "\" for saved charts does not exist.");
  EXPECT_EQ(saved.strPath, "");
  EXPECT_EQ(MissingFolderMessage(strGone, "picture"),
            "The folder \"" + strGone + "\" for saved pictures does not exist.");
  // The process file system takes no new file, even from root.
  saved = SavePictureFile("/proc", 0, "M", pic, "picture");
  EXPECT_EQ(saved.strError.rfind("The picture could not be saved as \"/proc/", 0), 0u) << saved.strError;
  EXPECT_EQ(saved.strPath, "");
  // A picture that cannot be encoded is refused before a file is made.
  saved = SavePictureFile(scratch.dir.string(), 0, "M", CPngPicture{2, 2, 1, {1}}, "chart");
  EXPECT_EQ(saved.strError.rfind("The chart could not be saved as \"" + scratch.dir.string() + "/", 0), 0u)
      << saved.strError;
  EXPECT_TRUE(fs::is_empty(scratch.dir));
}

// Stations saving into one folder in the same second, links planted at the
// next names, and a temporary a killed save left under another picture's
// name: every picture is kept once under a name of its own, no link is
// followed, and the stale temporary goes.
TEST(PictureFiles, ParallelSavesKeepEveryPictureAndFollowNoLink) {
  rxtest::CScratch scratch;
  const std::string d = scratch.dir.string();
  const std::time_t t = rxtest::NameTestTime();
  const std::string strTarget = d + "/elsewhere.png";
  // Both links point to a file that does not exist. A check that follows links would take these
  // names for free, and opening them for writing would create the target.
  ASSERT_EQ(symlink(strTarget.c_str(), (d + "/20261220-150405-R36.png").c_str()), 0);
  ASSERT_EQ(symlink(strTarget.c_str(), (d + "/20261220-150405-R36-3.png").c_str()), 0);
  // A hidden name made of a dot, the picture's name and six random characters. It belongs to a
  // different picture than those saved here, so the cleaning up must cover the whole folder.
  const std::string strStale = d + "/.20261219-101010-FAX-59.png.Ab3xY9";
  std::ofstream(strStale) << std::string(1000, 'x');
  // Sets the file's times far into the past, so that it counts as abandoned and not as the
  // temporary of a save still running.
  const timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, strStale.c_str(), past, 0), 0);
  constexpr int kStations = 8, kEach = 10;
  std::vector<pid_t> pids;
  for (int s = 0; s < kStations; ++s) {
    // Separate processes share no memory or locks, so names can be kept apart only through the
    // file system. Each picture carries its station and round as its two pixels, which identifies
    // it later.
    const pid_t pid = fork();
    if (pid == 0) {
      bool bOK = true;
      for (int i = 0; i < kEach; ++i)
        bOK = SavePictureFile(d, t, "R36", CPngPicture{2, 1, 1, {static_cast<uint8_t>(s), static_cast<uint8_t>(i)}},
                              "picture").strError.empty() && bOK;
      // Leaves without running destructors or the test framework's own ending, which belong to the
      // parent process.
      _exit(bOK ? 0 : 1);
    }
    ASSERT_GT(pid, 0);
    pids.push_back(pid);
  }
  for (pid_t pid : pids) {
    int nStatus = 0;
    ASSERT_EQ(waitpid(pid, &nStatus, 0), pid);
    EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0);
  }
  // One counter for each picture, at station * 10 + round: station 3 in round 7 is number 37. A 0
  // at the end means a picture was lost or overwritten, a 2 that it was kept twice.
  std::vector<int> seen(kStations * kEach, 0);
  int nLinks = 0;
  for (const auto& e : fs::directory_iterator(d)) {
    // Looks at the entry itself. The plain status would follow the dangling link and report that
    // nothing is there.
    if (fs::is_symlink(e.symlink_status())) {
      ++nLinks;
      continue;
    }
    CPngPicture back;
    // Whatever is not a link must be readable as a PNG, so a half-written or leftover temporary
    // file fails here.
    ASSERT_TRUE(ReadPngFile(e.path().string(), back)) << e.path();
    ASSERT_EQ(back.pixels.size(), 2u);
    ++seen[static_cast<size_t>(back.pixels[0] * kEach + back.pixels[1])];
  }
  EXPECT_EQ(nLinks, 2);
  EXPECT_EQ(seen, std::vector<int>(kStations * kEach, 1));
  EXPECT_FALSE(fs::exists(fs::symlink_status(strTarget)));
  EXPECT_FALSE(fs::exists(strStale));
}

// Position 50 stands for a clock of exactly 1.0 and each position away from it adds or takes one
// step. Going back must round, since cutting off could lose a position to the inexact division.
TEST(ClockKnob, EveryPositionComesBackAndOthersGoToTheNearest) {
  for (double dStep : {0.00002, 0.0002}) {
    for (int nPos = 0; nPos <= 100; ++nPos)
      EXPECT_EQ(KnobPosFromClock(ClockFromKnobPos(nPos, dStep), dStep), nPos) << dStep << " " << nPos;
    // 50 + 3.4 goes to 53 and 50 - 6.6 = 43.4 goes to 43. Values beyond the ends stop at 0 and
    // 100, so 50 + 80 gives 100.
    EXPECT_EQ(KnobPosFromClock(1.0 + 3.4 * dStep, dStep), 53);
    EXPECT_EQ(KnobPosFromClock(1.0 - 6.6 * dStep, dStep), 43);
    EXPECT_EQ(KnobPosFromClock(1.0 + 80 * dStep, dStep), 100);
    EXPECT_EQ(KnobPosFromClock(0.5, dStep), 0);
  }
  // Ten steps above the middle, 1 + 10 * 0.0002; the line after it is fifteen below, 1 - 15 *
  // 0.00002.
  EXPECT_DOUBLE_EQ(ClockFromKnobPos(60, 0.0002), 1.002);
  EXPECT_DOUBLE_EQ(ClockFromKnobPos(35, 0.00002), 0.9997);
}

}  // namespace
