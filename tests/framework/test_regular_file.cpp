#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "framework/RegularFile.h"

namespace {

class RegularFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string strTemplate = (std::filesystem::temp_directory_path() / "quibregXXXXXX").string();
    ASSERT_TRUE(mkdtemp(strTemplate.data()));
    m_dir = strTemplate;
    std::ofstream(m_dir + "/file") << "abc";
    ASSERT_EQ(mkfifo((m_dir + "/pipe").c_str(), 0600), 0);
  }
  void TearDown() override { std::filesystem::remove_all(m_dir); }
  std::string m_dir;
};

// What a module or a document names is opened only when it is a regular
// file, and never waits (a pipe without a writer or reader would).
TEST_F(RegularFileTest, OnlyRegularFilesOpenAndNothingBlocks) {
  const struct {
    std::string strPath;
    int nFlags;
    int nErr;  // 0: opens
  } cases[] = {
      {m_dir + "/file", O_RDONLY, 0},
      {m_dir + "/file", O_WRONLY | O_CREAT, 0},
      {m_dir + "/new", O_WRONLY | O_CREAT, 0},
      {m_dir + "/missing", O_RDONLY, ENOENT},
      {m_dir, O_RDONLY, EISDIR},
      {m_dir + "/pipe", O_RDONLY, kErrNotRegularFile},
      {m_dir + "/pipe", O_WRONLY | O_CREAT, ENXIO},  // no reader: refused by the open itself
      {"/dev/null", O_RDONLY, kErrNotRegularFile},
      {m_dir + "/file" + std::string(1, '\0') + "x", O_RDONLY, EINVAL},
      {"", O_RDONLY, ENOENT},
  };
  for (const auto& c : cases) {
    errno = 0;
    const int fd = OpenRegularFile(c.strPath, c.nFlags);
    if (c.nErr == 0) {
      EXPECT_GE(fd, 0) << c.strPath;
      EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "blocking again: " << c.strPath;
      close(fd);
    } else {
      EXPECT_EQ(fd, -1) << c.strPath;
      EXPECT_EQ(errno, c.nErr) << c.strPath;
    }
  }
  // With a reader waiting, a writer opens the pipe but is still refused.
  const int fdReader = open((m_dir + "/pipe").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(fdReader, 0);
  EXPECT_EQ(OpenRegularFile(m_dir + "/pipe", O_WRONLY), -1);
  EXPECT_EQ(errno, kErrNotRegularFile);
  close(fdReader);
}

TEST_F(RegularFileTest, ReadRegularFileTakesAWholeFileUpToItsBound) {
  std::vector<uint8_t> data;
  ASSERT_TRUE(ReadRegularFile(m_dir + "/file", data));
  EXPECT_EQ(data, (std::vector<uint8_t>{'a', 'b', 'c'}));
  EXPECT_FALSE(ReadRegularFile(m_dir + "/file", data, 2));
  EXPECT_EQ(errno, EFBIG);
  EXPECT_TRUE(data.empty());
  EXPECT_FALSE(ReadRegularFile(m_dir + "/pipe", data));
  EXPECT_EQ(errno, kErrNotRegularFile);
}

}  // namespace
