// Files written whole: a document replacing its own file, a picture taking a
// name of its own against parallel writers, planted links and stale
// temporaries, with the permissions the umask gives and the umask untouched.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "framework/SafeFile.h"
#include "tests/PrivateMount.h"

// Every change of the process umask is counted: a threaded program must
// never change it, not even for a moment.
namespace {
std::atomic<int> g_nUmaskCalls{0};
}
extern "C" mode_t umask(mode_t nMask) {
  ++g_nUmaskCalls;
  using FnUmask = mode_t (*)(mode_t);
  static const FnUmask fnReal = reinterpret_cast<FnUmask>(dlsym(RTLD_NEXT, "umask"));
  return fnReal(nMask);
}

namespace {

namespace fs = std::filesystem;

struct CScratch {
  std::string dir;
  CScratch() {
    char sz[] = "/tmp/quib-safe-XXXXXX";
    dir = mkdtemp(sz);
  }
  ~CScratch() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> v;
    for (const auto& e : fs::directory_iterator(dir)) v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
  }
};

std::string Slurp(const std::string& strPath) {
  std::ifstream f(strPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

std::string Numbered(int n) { return n == 1 ? std::string("pic.png") : "pic-" + std::to_string(n) + ".png"; }

int WriteNew(const std::string& strFolder, const std::string& strData, std::string& strTaken) {
  return WriteFileUnderNewName(strFolder, Numbered, 1000, strData.data(), strData.size(), strTaken);
}

void PlantOld(const std::string& strPath, const std::string& strData) {
  std::ofstream(strPath, std::ios::binary) << strData;
  const timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, strPath.c_str(), past, 0), 0);
}

TEST(SafeFile, NewNamesAreTakenInTurnAndNothingIsReplaced) {
  CScratch s;
  std::ofstream(s.dir + "/pic.png") << "someone else's";
  fs::create_directory(s.dir + "/pic-2.png");
  std::string strTaken;
  ASSERT_EQ(WriteNew(s.dir, "mine", strTaken), 0);
  EXPECT_EQ(strTaken, s.dir + "/pic-3.png");
  EXPECT_EQ(Slurp(strTaken), "mine");
  EXPECT_EQ(Slurp(s.dir + "/pic.png"), "someone else's");
  ASSERT_EQ(WriteNew(s.dir + "/", "again", strTaken), 0);
  EXPECT_EQ(strTaken, s.dir + "/pic-4.png");
  // Every name taken: refused, and nothing is left of the attempt.
  EXPECT_EQ(WriteFileUnderNewName(s.dir, Numbered, 4, "x", 1, strTaken), EEXIST);
  EXPECT_EQ(strTaken, "");
  EXPECT_EQ(s.Names(), (std::vector<std::string>{"pic-2.png", "pic-3.png", "pic-4.png", "pic.png"}));
  // A folder that is not there, or a name no file can have.
  EXPECT_EQ(WriteNew(s.dir + "/gone", "x", strTaken), ENOENT);
  EXPECT_EQ(WriteFileUnderNewName(s.dir, [](int) { return std::string("a\0b", 3); }, 5, "x", 1, strTaken), EINVAL);
}

// A finished file moved under a new name: past files, folders and dangling
// links at the names before it, none of them touched; when every name is
// taken it stays where it was.
TEST(SafeFile, AMovedFileTakesTheFirstFreeNameAndReplacesNothing) {
  CScratch s;
  fs::create_directory(s.dir + "/out");
  std::ofstream(s.dir + "/out/pic.png") << "someone else's";
  fs::create_directory(s.dir + "/out/pic-2.png");
  ASSERT_EQ(symlink((s.dir + "/target").c_str(), (s.dir + "/out/pic-3.png").c_str()), 0);
  std::ofstream(s.dir + "/done.png") << "mine";
  std::string strTaken;
  ASSERT_EQ(MoveFileUnderNewName(s.dir + "/done.png", s.dir + "/out", Numbered, 10, strTaken), 0);
  EXPECT_EQ(strTaken, s.dir + "/out/pic-4.png");
  EXPECT_EQ(Slurp(strTaken), "mine");
  EXPECT_FALSE(fs::exists(s.dir + "/done.png"));
  EXPECT_EQ(Slurp(s.dir + "/out/pic.png"), "someone else's");
  EXPECT_FALSE(fs::exists(fs::symlink_status(s.dir + "/target")));
  std::ofstream(s.dir + "/more.png") << "more";
  EXPECT_EQ(MoveFileUnderNewName(s.dir + "/more.png", s.dir + "/out", Numbered, 4, strTaken), EEXIST);
  EXPECT_EQ(strTaken, "");
  EXPECT_EQ(Slurp(s.dir + "/more.png"), "more");
}

// Dangling links planted at the next names are neither followed nor
// replaced: the file takes the next free name and the links' targets stay
// unmade.
TEST(SafeFile, PlantedLinksAreNotFollowed) {
  CScratch s;
  const std::string strTarget1 = s.dir + "/target1", strTarget2 = s.dir + "/target2";
  ASSERT_EQ(symlink(strTarget1.c_str(), (s.dir + "/pic.png").c_str()), 0);
  ASSERT_EQ(symlink(strTarget2.c_str(), (s.dir + "/pic-2.png").c_str()), 0);
  std::string strTaken;
  ASSERT_EQ(WriteNew(s.dir, "picture", strTaken), 0);
  EXPECT_EQ(strTaken, s.dir + "/pic-3.png");
  EXPECT_FALSE(fs::exists(fs::symlink_status(strTarget1)));
  EXPECT_FALSE(fs::exists(fs::symlink_status(strTarget2)));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(s.dir + "/pic.png")));
  struct stat st {};
  ASSERT_EQ(lstat(strTaken.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
}

// Eight processes writing under the same names at once keep every file.
TEST(SafeFile, ParallelWritersEachKeepTheirOwnFile) {
  CScratch s;
  constexpr int kWriters = 8, kEach = 20;
  std::vector<pid_t> pids;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = fork();
    if (pid == 0) {
      int nFailed = 0;
      for (int i = 0; i < kEach; ++i) {
        std::string strTaken;
        const std::string strData = "writer " + std::to_string(w) + " file " + std::to_string(i);
        nFailed += WriteNew(s.dir, strData, strTaken) != 0;
      }
      _exit(nFailed == 0 ? 0 : 1);
    }
    ASSERT_GT(pid, 0);
    pids.push_back(pid);
  }
  for (pid_t pid : pids) {
    int nStatus = 0;
    ASSERT_EQ(waitpid(pid, &nStatus, 0), pid);
    EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0);
  }
  std::multiset<std::string> contents;
  for (const std::string& strName : s.Names()) contents.insert(Slurp(s.dir + "/" + strName));
  ASSERT_EQ(contents.size(), static_cast<size_t>(kWriters * kEach));
  for (int w = 0; w < kWriters; ++w)
    for (int i = 0; i < kEach; ++i)
      EXPECT_EQ(contents.count("writer " + std::to_string(w) + " file " + std::to_string(i)), 1u) << w << " " << i;
}

// New files get the mode the umask gives, a replaced file keeps its own,
// and the umask is never changed on the way.
TEST(SafeFile, PermissionsFollowTheUmaskWhichStaysAsItIs) {
  CScratch s;
  const mode_t nOld = umask(027);
  g_nUmaskCalls = 0;
  std::string strTaken;
  ASSERT_EQ(WriteNew(s.dir, "x", strTaken), 0);
  const std::string strDoc = s.dir + "/chain.quib";
  ASSERT_EQ(WriteFileReplacing(strDoc, "one", 3), 0);
  struct stat st {};
  ASSERT_EQ(stat(strTaken.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  ASSERT_EQ(stat(strDoc.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  ASSERT_EQ(chmod(strDoc.c_str(), 0604), 0);
  ASSERT_EQ(WriteFileReplacing(strDoc, "two", 3), 0);
  ASSERT_EQ(stat(strDoc.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  EXPECT_EQ(Slurp(strDoc), "two");
  EXPECT_EQ(g_nUmaskCalls, 0);
  umask(nOld);
}

// Temporaries of writes killed before their rename, for any name with the
// extension, are removed by the next write into the folder; those still
// locked, written lately, or of other extensions stay.
TEST(SafeFile, StaleTemporariesOfAnyNameAreRemoved) {
  CScratch s;
  PlantOld(s.dir + "/.20270102-061500-Robot36-59.png.Ab3xY9", std::string(1000, 'x'));
  PlantOld(s.dir + "/.pic.png.000000", "x");
  PlantOld(s.dir + "/.busy.png.busy01", "x");
  PlantOld(s.dir + "/.chain.quib.Ab3xY9", "x");
  PlantOld(s.dir + "/.pic.png.Ab-xY9", "x");
  std::ofstream(s.dir + "/.new.png.fresh1") << "x";  // a write that has only begun
  const int fdBusy = open((s.dir + "/.busy.png.busy01").c_str(), O_RDONLY);
  ASSERT_GE(fdBusy, 0);
  ASSERT_EQ(flock(fdBusy, LOCK_EX), 0);
  std::string strTaken;
  ASSERT_EQ(WriteNew(s.dir, "x", strTaken), 0);
  close(fdBusy);
  EXPECT_EQ(s.Names(), (std::vector<std::string>{".busy.png.busy01", ".chain.quib.Ab3xY9", ".new.png.fresh1",
                                                 ".pic.png.Ab-xY9", "pic.png"}));
}

// A full disk and a read-only folder fail with their reasons and leave
// nothing behind, for root too (a tmpfs of the test's own).
TEST(SafeFile, AFullOrReadOnlyDiskFailsAndLeavesNothing) {
  const std::string strBig(64 * 1024, 'p');
  const auto full = quibtest::InPrivateMount(8, false, [&](const std::string& strDir) {
    std::string strTaken;
    const int nNew = WriteNew(strDir, strBig, strTaken);
    const int nDoc = WriteFileReplacing(strDir + "/chain.quib", strBig.data(), strBig.size());
    const bool bEmpty = fs::is_empty(strDir);
    if (nNew != ENOSPC || nDoc != ENOSPC || !bEmpty)
      std::fprintf(stderr, "full: %s, %s, empty %d\n", std::strerror(nNew), std::strerror(nDoc), bEmpty);
    return nNew == ENOSPC && nDoc == ENOSPC && bEmpty;
  });
  if (full == quibtest::EMountResult::kNotPermitted) GTEST_SKIP() << "no private mounts here";
  EXPECT_EQ(full, quibtest::EMountResult::kPassed);
  const auto readOnly = quibtest::InPrivateMount(64, true, [&](const std::string& strDir) {
    std::string strTaken;
    return WriteNew(strDir, "x", strTaken) == EROFS && WriteFileReplacing(strDir + "/a.quib", "x", 1) == EROFS;
  });
  EXPECT_EQ(readOnly, quibtest::EMountResult::kPassed);
}

}  // namespace
