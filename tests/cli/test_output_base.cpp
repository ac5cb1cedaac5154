// quib-run --output-base: the Image Viewer's picture takes the first free
// BASE-N.png when it is written, so a link planted at a name is neither
// followed nor replaced, and runs given one base at once keep a file each.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/AvailableProcesses.h"
#include "framework/AppPalette.h"
#include "modules/audio/ActionWaveSave.h"
#include "pictures/PngFile.h"
#include "tests/app/DocTestSupport.h"
#include "tests/cli/FaxChainDocument.h"
#include "tests/modules/audio/AudioTestSupport.h"

namespace {

namespace fs = std::filesystem;

const std::string kQuibRun = std::string(QUIB_BINARY_DIR) + "/quib-run";
constexpr int kWidth = 96, kLines = 4;
constexpr double kLpm = 240.0;

std::string Slurp(const std::string& strPath) {
  std::ifstream f(strPath);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

class OutputBase : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(access(kQuibRun.c_str(), X_OK), 0) << kQuibRun << " is not built";
    RegisterAllActionClasses();
    ASSERT_TRUE(m_palette.Build());
    // A few lines of facsimile at mid grey.
    std::vector<int16_t> pcm(static_cast<size_t>(11025.0 * 60 / kLpm * kLines) + 1, 16384);
    audiotest::WriteFile(m_dir / "rec.wav", audiotest::MakeWave(11025, 16, 1, audiotest::Pcm16(pcm)));
    SaveFaxChain(m_dir / "fax.quib", m_palette, m_dir / "rec.wav", kWidth, kLines, kLpm);
    auto* pSave = new CActionWaveSave;
    pSave->m_strPath = m_dir / "the-documents-own.wav";
    SaveFaxChain(m_dir / "recorded.quib", m_palette, m_dir / "rec.wav", kWidth, kLines, kLpm, {pSave});
    fs::create_directory(m_dir / "out");
  }

  // Starts quib-run DOC --output-base OUT/rec, its stdout in a file of its own.
  pid_t Start(int nRun, const std::string& strDoc = "fax.quib") {
    const std::string strOut = m_dir / ("stdout" + std::to_string(nRun) + ".txt");
    std::vector<std::string> args = {kQuibRun, m_dir / strDoc, "--output-base", Base()};
    std::vector<char*> argv;
    for (auto& s : args) argv.push_back(s.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      const int fd = open(strOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int fdNull = open("/dev/null", O_WRONLY);
      dup2(fd, 1);
      dup2(fdNull, 2);
      execv(argv[0], argv.data());
      _exit(127);
    }
    return pid;
  }

  static int Wait(pid_t pid) {
    int n = 0;
    waitpid(pid, &n, 0);
    return WIFEXITED(n) ? WEXITSTATUS(n) : -1;
  }

  std::string Base() const { return m_dir / "out/rec"; }

  static bool IsOurPicture(const std::string& strPath) {
    CPngPicture pic;
    return !fs::is_symlink(strPath) && ReadPngFile(strPath, pic) && pic.nWidth == kWidth && pic.nHeight == kLines;
  }

  static bool IsOurRecording(const std::string& strPath) {
    const std::string str = Slurp(strPath);
    return !fs::is_symlink(strPath) && str.size() > 44 && str.compare(0, 4, "RIFF") == 0 && str.compare(8, 4, "WAVE") == 0;
  }

  // What the run's stdout says it saved, in order.
  std::vector<std::string> Said(int nRun) const {
    std::vector<std::string> v;
    std::istringstream in(Slurp(m_dir / ("stdout" + std::to_string(nRun) + ".txt")));
    for (std::string str; std::getline(in, str);)
      if (str.rfind("Saved ", 0) == 0) v.push_back(str.substr(6));
    return v;
  }

  CScratchDir m_dir;
  CAppPalette m_palette;
};

TEST_F(OutputBase, ALinkAtTheNextNameIsNeitherFollowedNorReplaced) {
  const std::string strVictim = m_dir / "victim.txt";
  std::ofstream(strVictim) << "keep me";
  std::ofstream(Base() + ".png") << "an older file";
  fs::create_symlink(strVictim, Base() + "-2.png");
  fs::create_symlink(m_dir / "nowhere.png", Base() + "-3.png");  // dangling: following it would make the file
  ASSERT_EQ(Wait(Start(0)), 0);
  EXPECT_EQ(Slurp(strVictim), "keep me");
  EXPECT_EQ(Slurp(Base() + ".png"), "an older file");
  EXPECT_TRUE(fs::is_symlink(Base() + "-2.png"));
  EXPECT_TRUE(fs::is_symlink(Base() + "-3.png"));
  EXPECT_FALSE(fs::exists(m_dir / "nowhere.png"));
  EXPECT_TRUE(IsOurPicture(Base() + "-4.png"));
  EXPECT_NE(Slurp(m_dir / "stdout0.txt").find("Saved " + Base() + "-4.png\n"), std::string::npos)
      << Slurp(m_dir / "stdout0.txt");
}

// A recording's name is taken when the run starts: a name in use, even by a
// dangling link that looks free, is left to its owner.
TEST_F(OutputBase, ARecordingTakesTheFirstNameNothingHas) {
  const std::string strVictim = m_dir / "victim.wav";
  std::ofstream(Base() + ".wav") << "an older file";
  fs::create_symlink(strVictim, Base() + "-2.wav");  // dangling: following it would make the file
  ASSERT_EQ(Wait(Start(0, "recorded.quib")), 0);
  EXPECT_EQ(Slurp(Base() + ".wav"), "an older file");
  EXPECT_TRUE(fs::is_symlink(Base() + "-2.wav"));
  EXPECT_FALSE(fs::exists(strVictim));
  EXPECT_TRUE(IsOurRecording(Base() + "-3.wav"));
  EXPECT_EQ(Said(0), (std::vector<std::string>{Base() + ".png", Base() + "-3.wav"}));
  EXPECT_FALSE(fs::exists(m_dir / "the-documents-own.wav"));
  // A run refused at its start leaves no empty file under the name it took.
  fs::remove(m_dir / "rec.wav");
  EXPECT_NE(Wait(Start(1, "recorded.quib")), 0);
  EXPECT_FALSE(fs::exists(Base() + "-4.wav"));
}

TEST_F(OutputBase, RunsWithOneBaseAtOnceKeepAPictureAndARecordingEach) {
  constexpr int kRuns = 4;
  std::vector<pid_t> pids;
  for (int i = 0; i < kRuns; ++i) pids.push_back(Start(i, "recorded.quib"));
  for (pid_t pid : pids) EXPECT_EQ(Wait(pid), 0);
  std::vector<std::string> said;
  for (int i = 0; i < kRuns; ++i) {
    const std::vector<std::string> v = Said(i);
    ASSERT_EQ(v.size(), 2u) << "a picture and a recording";
    said.insert(said.end(), v.begin(), v.end());
  }
  EXPECT_EQ(std::set<std::string>(said.begin(), said.end()).size(), said.size()) << "two runs told of one file";
  for (int i = 1; i <= kRuns; ++i) {
    const std::string strPath = Base() + (i > 1 ? "-" + std::to_string(i) : "");
    EXPECT_TRUE(IsOurPicture(strPath + ".png")) << strPath;
    EXPECT_TRUE(IsOurRecording(strPath + ".wav")) << strPath;
  }
}

}  // namespace
