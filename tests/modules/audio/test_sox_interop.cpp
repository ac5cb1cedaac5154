// Our WAVE files against Debian's sox: what we write, sox reads; what sox
// writes, we play with the samples sox itself decodes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "AudioTestSupport.h"
#include "framework/HeadlessHost.h"
#include "kernels/Resampler.h"
#include "modules/audio/ActionSigGen.h"
#include "modules/audio/ActionWaveFile.h"
#include "modules/audio/ActionWaveSave.h"

using namespace audiotest;

namespace {

// Both programs are looked up, since the tests call soxi directly as well as sox. The shell's exit
// status is 0 only if each lookup succeeds.
bool HaveSox() { return std::system("command -v sox >/dev/null 2>&1 && command -v soxi >/dev/null 2>&1") == 0; }

// Standard output of a shell command, and its exit status.
std::string Capture(const std::string& cmd, int* pStatus = nullptr) {
  std::string out;
  FILE* f = ::popen(cmd.c_str(), "r");
  if (!f) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  // The status is pclose's wait status, not the bare exit code: an exit code of 1 arrives as 256.
  // Callers can therefore compare it with 0 but not with a particular code.
  int st = ::pclose(f);
  if (pStatus) *pStatus = st;
  return out;
}

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

class SoxInterop : public ::testing::Test {
 protected:
  CScopedHeadlessHost host;
  TempDir dir;
  void SetUp() override {
    host->m_bQuiet = true;
    // A skip in SetUp also keeps the test body from running, so machines without sox report skips
    // and not failures.
    if (!HaveSox()) GTEST_SKIP() << "sox is not installed";
  }
  // The source's samples for a file.
  std::vector<double> Play(const std::string& path) {
    CActionWaveFile src;
    src.m_strPath = path;
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and this function
    // has one to return.
    EXPECT_TRUE(src.Start(1, false)) << (host->m_messages.empty() ? "" : host->m_messages.back());
    return Samples(Drain(src));
  }
};

TEST_F(SoxInterop, SoxReadsWhatWeWrite) {
  const std::string p = dir.Path("ours.wav");
  CActionSigGen gen;
  CActionWaveSave save;
  save.m_strPath = p;
  gen.Start(1, false);
  ASSERT_TRUE(save.Start(2, true));
  // The loop stands in for the scheduler and carries each record from the generator's output queue
  // to the writer's input queue. 100 records of 512 samples make the 51200 that soxi must report
  // below.
  for (int i = 0; i < 100; ++i) {
    gen.Process(0, 0);
    CDspRecordRef r;
    gen.m_qOut.RemoveHead(r);
    save.m_qIn.AddTail(r);
    ASSERT_TRUE(save.Process(1, 0));
  }
  save.Stop();
  for (const char* tool : {"soxi", "sox --i"}) {
    const std::string q = std::string(tool) + " ";
    EXPECT_EQ(Trim(Capture(q + "-r '" + p + "'")), "11025") << tool;
    EXPECT_EQ(Trim(Capture(q + "-c '" + p + "'")), "1") << tool;
    EXPECT_EQ(Trim(Capture(q + "-b '" + p + "'")), "16") << tool;
    EXPECT_EQ(Trim(Capture(q + "-s '" + p + "'")), "51200") << tool;
    EXPECT_EQ(Trim(Capture(q + "-e '" + p + "'")), "Signed Integer PCM") << tool;
  }
  // sox's decode of the samples is ours.
  int st = 0;
  std::string raw = Capture("sox -V1 '" + p + "' -t raw -e signed -b 16 -c 1 -", &st);
  EXPECT_EQ(st, 0);
  auto file = ReadFile(p);
  // The sizes are compared first, so that std::equal cannot run past the end of the file's bytes.
  // 51200 samples of 2 bytes give 102400 after the 44-byte header.
  ASSERT_EQ(raw.size(), file.size() - 44);
  EXPECT_TRUE(std::equal(raw.begin(), raw.end(), reinterpret_cast<const char*>(file.data()) + 44));
}

// nBits must agree with the width asked for in decode, and nStep is the file's rate divided by
// 11025, for example 44100 / 11025 = 4.
struct SoxCase {
  const char* name;
  const char* args;  // sox output options before the file name
  const char* decode;
  int nBits;
  int nStep;
};

class SoxFiles : public SoxInterop, public ::testing::WithParamInterface<SoxCase> {};

TEST_P(SoxFiles, PlayWithTheSamplesSoxDecodes) {
  const auto& c = GetParam();
  const std::string p = dir.Path("sox.wav");
  int st = 0;
  Capture(std::string("sox -V1 -n ") + c.args + " '" + p + "' synth 0.3 sine 440 vol 0.7", &st);
  ASSERT_EQ(st, 0);
  std::string raw = Capture("sox -V1 '" + p + "' " + c.decode + " -", &st);
  ASSERT_EQ(st, 0);
  auto v = Play(p);
  const size_t nBytes = static_cast<size_t>(c.nBits / 8);
  const size_t nFrames = raw.size() / nBytes;
  // The division drops an incomplete last group: 0.3 s at 44100 is 13230 frames, which give 3307
  // samples with 2 frames left over.
  ASSERT_EQ(v.size(), nFrames / static_cast<size_t>(c.nStep));
  for (size_t k = 0; k < v.size(); ++k) {
    // The sample expected is the last frame of each group of nStep, with no filtering. For 16 bits
    // and a step of 4, k = 0 takes frame 3 at byte 6 and k = 1 takes frame 7 at byte 14.
    const size_t at = (k * c.nStep + c.nStep - 1) * nBytes;
    double e;
    // The uint8_t casts stop a low byte of 0x80 or more from spreading its sign into the high
    // byte. Eight-bit samples are unsigned around 128 and scaled by 1/127, so 255 gives 1.0 and 0
    // gives slightly less than -1.
    if (c.nBits == 16)
      e = static_cast<int16_t>(static_cast<uint8_t>(raw[at]) | (static_cast<uint8_t>(raw[at + 1]) << 8)) / 32768.0;
    else
      e = (static_cast<uint8_t>(raw[at]) - 128) * 0.007874015748031496;
    ASSERT_EQ(v[k], e) << "k = " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, SoxFiles,
    ::testing::Values(SoxCase{"Mono16At11025", "-r 11025 -b 16 -c 1 -e signed", "-t raw -e signed -b 16", 16, 1},
                      SoxCase{"Mono8At22050", "-r 22050 -b 8 -c 1 -e unsigned", "-t raw -e unsigned -b 8", 8, 2},
                      SoxCase{"Mono16At44100", "-r 44100 -b 16 -c 1 -e signed", "-t raw -e signed -b 16", 16, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoxInterop, StereoAt48000PlaysAsA1000HzToneAt11025) {
  const std::string p = dir.Path("st48.wav");
  int st = 0;
  Capture("sox -V1 -n -r 48000 -b 16 -c 2 -e signed '" + p + "' synth 2 sine 1000 vol 0.5", &st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(Trim(Capture("soxi -c '" + p + "'")), "2");
  auto v = Play(p);
  // 48000 is no multiple of 11025, so this rate cannot be reached by picking every nth frame. Two
  // seconds must still give 2 * 11025 samples, one value per stereo frame pair.
  EXPECT_EQ(v.size(), 22050u);
  int n = 0;
  // Sign changes are counted over one second, starting half a second in to stay clear of the
  // start. A 1000 Hz tone crosses zero twice a cycle, hence 2000, with 2 to spare for the window's
  // ends.
  for (size_t i = 5512 + 1; i < 5512 + 11025; ++i)
    if ((v[i - 1] < 0) != (v[i] < 0)) ++n;
  EXPECT_NEAR(n, 2000, 2);
}

}  // namespace
