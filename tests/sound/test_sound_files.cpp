// Sound files beyond the specified PCM WAVE path: files that sox and flac
// write in many formats play at 11025 with their tone and length; damaged
// ones are refused with a message naming them, or play safely.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <limits>
#include <sndfile.h>

#include "tests/modules/audio/AudioTestSupport.h"
#include "modules/audio/ActionWaveFile.h"
#include "sound/SoundFileReader.h"
#include "modules/audio/WaveFileDialog.h"
#include "framework/HeadlessHost.h"

using namespace audiotest;

namespace {

// The shell's command -v exits with 0 when it finds the tool, so a test can skip itself where the
// tool is not installed.
bool Have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

// Returns the status from system, where 0 means success. The command goes through the shell, so
// callers put file names in single quotes.
int Shell(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()); }

// Zero crossings per second over the middle of the signal, halved: the tone.
double ToneFrequency(const std::vector<double>& v) {
  // The outer quarters are left out because filters and lossy codecs distort the start and end of
  // a signal. The caller must pass at least two samples, or the division below has no pairs to
  // count.
  const size_t a = v.size() / 4, b = v.size() - v.size() / 4;
  int n = 0;
  for (size_t i = a + 1; i < b; ++i)
    if ((v[i - 1] < 0) != (v[i] < 0)) ++n;
  // A sine changes sign twice per period, hence the half. For 16538 samples a is 4134 and b is
  // 12404, so 8269 neighbouring pairs cover 0.75 s, and about 1500 crossings give 1000 Hz.
  return n / 2.0 * 11025.0 / static_cast<double>(b - a - 1);
}

// Largest magnitude over the same middle half as ToneFrequency, so ringing at the ends does not
// count; an empty signal gives 0.
double Peak(const std::vector<double>& v) {
  double d = 0;
  for (size_t i = v.size() / 4; i < v.size() - v.size() / 4; ++i) d = std::max(d, std::fabs(v[i]));
  return d;
}

class SoundFiles : public ::testing::Test {
 protected:
  CScopedHeadlessHost host;
  TempDir dir;
  void SetUp() override { host->m_bQuiet = true; }
  // Plays the file through the source as a run would; FALSE when refused.
  bool Play(const std::string& path, std::vector<double>& v, int* pSteps = nullptr) {
    CActionWaveFile src;
    src.m_strPath = path;
    // On refusal v and pSteps keep their old contents, so a caller may look at them only after
    // TRUE.
    if (!src.Start(1, false)) return false;
    auto recs = Drain(src);
    v = Samples(recs);
    if (pSteps) *pSteps = static_cast<int>(recs.size());
    // The source's own count must agree with the samples that came out of its queue; it is read
    // before Stop.
    EXPECT_EQ(src.GetSamplesProduced(), static_cast<int64_t>(v.size()));
    src.Stop();
    return true;
  }
};

struct GeneratedCase {
  const char* name;
  const char* tool;       // the program that must be there
  const char* file;       // file name, its extension names the format
  // Used as the format string of snprintf with the path as its one argument, so it needs exactly
  // one %s and any other percent sign doubled.
  const char* command;    // %s: the file; writes 1.5 s of a 1000 Hz tone at half scale
  int nRate;              // rate of the file
  // Rows that leave this out get false from aggregate initialization and are held to the exact
  // frame count.
  bool bLossy;            // frame count only close to the tone's length
};

class GeneratedFiles : public SoundFiles, public ::testing::WithParamInterface<GeneratedCase> {};

TEST_P(GeneratedFiles, PlayTheToneForItsLengthAt11025) {
  const GeneratedCase& c = GetParam();
  if (!Have(c.tool)) GTEST_SKIP() << c.tool << " is not installed";
  const std::string p = dir.Path(c.file);
  char cmd[512];
  std::snprintf(cmd, sizeof cmd, c.command, p.c_str());
  // An installed sox may have been built without an encoder, MP3 for example, so a failing command
  // skips the case instead of failing it.
  if (Shell(cmd) != 0) GTEST_SKIP() << "cannot write " << c.file << " here";
  std::vector<double> v;
  ASSERT_TRUE(Play(p, v)) << (host->m_messages.empty() ? "" : host->m_messages.back());
  EXPECT_TRUE(host->m_messages.empty());
  const double nExpected = 16538;  // 1.5 s at 11025, rounded
  // Lossy encoders may pad or trim the signal, so 3 percent, about 496 samples, is allowed either
  // way. Lossless files must give 1.5 * 11025 = 16537.5 rounded up, whatever their own rate.
  if (c.bLossy)
    EXPECT_NEAR(static_cast<double>(v.size()), nExpected, 0.03 * nExpected);
  else
    EXPECT_EQ(static_cast<double>(v.size()), nExpected);
  EXPECT_NEAR(ToneFrequency(v), 1000.0, 2.0);
  // This also guards the mixing of channels: every channel carries the same tone, so a stereo file
  // must give one sample per frame with a peak near 0.5, where a plain sum of both channels would
  // reach 1.0.
  EXPECT_NEAR(Peak(v), 0.5, 0.03);
  for (size_t i = 0; i < v.size(); ++i) ASSERT_TRUE(std::isfinite(v[i])) << "i = " << i;
}

// Joined to each command by literal concatenation. All rows thus hold the same signal and differ
// only in container, rate, width, encoding and channels, which lets one set of expectations serve
// them all.
#define SOX_TONE " synth 1.5 sine 1000 vol 0.5"
// The function at the end makes each test's name from the first field, so those names must be
// unique and hold only letters, digits or underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(
    Formats, GeneratedFiles,
    ::testing::Values(
        GeneratedCase{"Pcm24At48000", "sox", "a.wav", "sox -V1 -n -r 48000 -b 24 -e signed '%s'" SOX_TONE, 48000},
        GeneratedCase{"Pcm32At96000", "sox", "a.wav", "sox -V1 -n -r 96000 -b 32 -e signed '%s'" SOX_TONE, 96000},
        GeneratedCase{"FloatStereoAt48000", "sox", "a.wav", "sox -V1 -n -r 48000 -b 32 -e float -c 2 '%s'" SOX_TONE,
                      48000},
        GeneratedCase{"DoubleAt11025", "sox", "a.wav", "sox -V1 -n -r 11025 -b 64 -e float '%s'" SOX_TONE, 11025},
        GeneratedCase{"ExtensibleThreeChannelsAt8000", "sox", "a.wav",
                      "sox -V1 -n -r 8000 -b 16 -e signed -c 3 '%s'" SOX_TONE, 8000},
        GeneratedCase{"Pcm16At8000", "sox", "a.wav", "sox -V1 -n -r 8000 -b 16 -e signed '%s'" SOX_TONE, 8000},
        GeneratedCase{"W64FloatAt96000", "sox", "a.w64", "sox -V1 -n -r 96000 -b 32 -e float '%s'" SOX_TONE, 96000},
        GeneratedCase{"AiffAt44100", "sox", "a.aiff", "sox -V1 -n -r 44100 -b 16 '%s'" SOX_TONE, 44100},
        GeneratedCase{"Flac24At48000", "sox", "a.flac", "sox -V1 -n -r 48000 -b 24 '%s'" SOX_TONE, 48000},
        GeneratedCase{"OggVorbisAt44100", "sox", "a.ogg", "sox -V1 -n -r 44100 -c 2 '%s'" SOX_TONE, 44100, true},
        GeneratedCase{"Mp3At44100", "sox", "a.mp3", "sox -V1 -n -r 44100 '%s'" SOX_TONE, 44100, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A float WAVE file written by hand: tag 3, one channel.
std::vector<uint8_t> FloatWave(uint32_t nRate, uint16_t nChannels, const std::vector<float>& samples) {
  std::vector<uint8_t> data;
  for (float f : samples) {
    uint32_t u;
    // Copies the bit pattern without converting the value, so NaN and the infinities arrive in the
    // file as they are.
    std::memcpy(&u, &f, 4);
    Put32(data, u);
  }
  // The channel count goes into the header only. Samples are written as given, so several channels
  // must come interleaved, and a count of 0 makes a header that no player can use.
  return MakeRiff({{"fmt ", FmtBody(3, nChannels, nRate, 32)}, {"data", data}});
}

TEST_F(SoundFiles, FloatAt11025PlaysItsSamplesAndSilenceForNaNAndInfinities) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const std::string p = dir.Path("nan.wav");
  WriteFile(p, FloatWave(11025, 1, {0.5f, nan, inf, -inf, -0.25f, 1.5f}));
  std::vector<double> v;
  ASSERT_TRUE(Play(p, v));
  // The finite values are exact in binary, so they can be compared for equality. Each bad value
  // becomes one zero and keeps its place, and 1.5 passes without being clipped to full scale.
  EXPECT_EQ(v, (std::vector<double>{0.5, 0.0, 0.0, 0.0, -0.25, 1.5}));

  // Through the resampler as well: every output finite.
  std::vector<float> s(4800, 0.25f);
  // Indexes 0, 14, 28 get minus infinity and 7, 21, 35 get NaN. A resampling filter spreads one
  // such value over many outputs, so they have to be replaced before they reach it.
  for (size_t i = 0; i < s.size(); i += 7) s[i] = i % 2 ? nan : -inf;
  WriteFile(p, FloatWave(48000, 1, s));
  ASSERT_TRUE(Play(p, v));
  // 4800 * 11025 / 48000 is 1102.5, rounded up.
  EXPECT_EQ(v.size(), 1103u);
  for (size_t i = 0; i < v.size(); ++i) ASSERT_TRUE(std::isfinite(v[i])) << "i = " << i;
}

TEST_F(SoundFiles, ExtensiblePcm16At11025GivesTheSpecifiedScaling) {
  // WAVE_FORMAT_EXTENSIBLE: 22 bytes of extension, the PCM sub-format GUID.
  std::vector<uint8_t> fmt = FmtBody(0xFFFE, 1, 11025, 16);
  // The count covers what follows it: 2 bytes of valid bits, 4 of channel mask and 16 of GUID.
  Put16(fmt, 22);
  Put16(fmt, 16);
  Put32(fmt, 4);  // front centre
  const uint8_t guid[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
  fmt.insert(fmt.end(), guid, guid + 16);
  const std::string p = dir.Path("ext.wav");
  WriteFile(p, MakeRiff({{"fmt ", fmt}, {"data", Pcm16({32767, -32768, 1, 0})}}));
  std::vector<double> v;
  ASSERT_TRUE(Play(p, v)) << (host->m_messages.empty() ? "" : host->m_messages.back());
  // The header's tag is 0xFFFE and not 1, yet the samples must be divided by 32768 just as for
  // plain PCM: -32768 gives exactly -1.0 and 32767 stays just below 1.
  EXPECT_EQ(v, (std::vector<double>{32767 / 32768.0, -1.0, 1 / 32768.0, 0.0}));
}

TEST_F(SoundFiles, RecordsProgressAndTotalsAsForAWaveFile) {
  if (!Have("sox")) GTEST_SKIP() << "sox is not installed";
  const std::string p = dir.Path("p.flac");
  ASSERT_EQ(Shell("sox -V1 -n -r 48000 -b 16 '" + p + "' synth 0.1 sine 500"), 0);
  CActionWaveFile src;
  // The panel has to exist before the run, since the progress text is read from it after each
  // step.
  src.CreatePanel();
  src.m_strPath = p;
  ASSERT_TRUE(src.Start(1, false));
  EXPECT_EQ(src.m_nTotalSamples, 1103);  // 4800 * 11025 / 48000, rounded
  std::vector<int> sizes;
  std::vector<std::string> progress;
  // Each step is expected to queue one record, so one RemoveHead per step empties the queue and
  // pairs every record with the progress shown after it.
  while (src.Process(0, 0)) {
    CDspRecordRef r;
    src.m_qOut.RemoveHead(r);
    sizes.push_back(r->m_nCount);
    EXPECT_EQ(r->m_dSampleRate, 11025.0);
    progress.push_back(src.GetPanel()->GetText(IDC_WAVE_PROGRESS));
  }
  EXPECT_EQ(sizes, (std::vector<int>{512, 512, 79}));
  // Percentages are truncated: 512 of 1103 is 46.4 and 1024 of 1103 is 92.8. The short third
  // record of 79 samples completes the total.
  EXPECT_EQ(progress, (std::vector<std::string>{"%Done: 46", "%Done: 92", "%Done: 100"}));
  // The step that returns false also clears the text.
  EXPECT_EQ(src.GetPanel()->GetText(IDC_WAVE_PROGRESS), "");
}

TEST_F(SoundFiles, TruncatedFlacPlaysWhatItHolds) {
  if (!Have("sox")) GTEST_SKIP() << "sox is not installed";
  const std::string p = dir.Path("cut.flac");
  ASSERT_EQ(Shell("sox -V1 -n -r 44100 -b 16 '" + p + "' synth 2 sine 1000 vol 0.5"), 0);
  auto bytes = ReadFile(p);
  bytes.resize(bytes.size() / 2);
  WriteFile(p, bytes);
  std::vector<double> v;
  // Both outcomes are accepted, because the decoder decides whether half a stream can be opened. A
  // refusal must give exactly one message with the file's name in it.
  if (!Play(p, v)) {
    ASSERT_EQ(host->m_messages.size(), 1u);
    EXPECT_NE(host->m_messages[0].find("cut.flac"), std::string::npos) << host->m_messages[0];
    return;
  }
  EXPECT_LT(v.size(), 2u * 11025u);
  // Half the bytes of a 2 s tone should hold about 1 s. The limits are loose, above 5512 and below
  // 22050 samples, because compressed size does not follow time exactly.
  EXPECT_GT(v.size(), 11025u / 2);
  for (size_t i = 0; i < v.size(); ++i) ASSERT_TRUE(std::isfinite(v[i])) << "i = " << i;
  EXPECT_NEAR(ToneFrequency(v), 1000.0, 3.0);
}

// A FLAC stream that does not say its length (written while recording,
// STREAMINFO's total left 0): libsndfile reports the largest count there is.
// It plays to its end at 11025 and resampled, with a progress that stays
// within 0 to 100 (no arithmetic on the count overflows).
TEST_F(SoundFiles, AFlacOfUnknownLengthPlaysToItsEnd) {
  // 11025 needs no rate conversion and 8000 does, so both paths meet the unknown length.
  for (int nRate : {11025, 8000}) {
    const std::string p = dir.Path("stream.flac");
    SF_INFO info{};
    info.samplerate = nRate;
    info.channels = 1;
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(p.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    std::vector<short> x(40000);
    for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<short>(10000 * std::sin(0.3 * static_cast<double>(i)));
    ASSERT_EQ(sf_write_short(f, x.data(), static_cast<sf_count_t>(x.size())), static_cast<sf_count_t>(x.size()));
    sf_close(f);
    auto bytes = ReadFile(p);
    // Makes sure that bytes 21 to 25, patched below, exist.
    ASSERT_GT(bytes.size(), 26u);
    ASSERT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "fLaC");
    // STREAMINFO's body starts at byte 8, after the marker and the block header, and its total
    // begins in the low half of byte 21. The mask keeps the high half, which belongs to the sample
    // width; the next four bytes hold the other 32 bits.
    bytes[21] &= 0xF0;  // the 36 bits of total samples
    bytes[22] = bytes[23] = bytes[24] = bytes[25] = 0;
    WriteFile(p, bytes);
    CSoundFileReader reader;
    std::string strWhy;
    ASSERT_EQ(reader.Open(p, strWhy), CSoundFileReader::openOK) << strWhy;
    // The reader turns the library's huge count into -1, so callers can tell an unknown length
    // from a real one.
    EXPECT_EQ(reader.GetFrames(), -1);
    reader.Close();

    CActionWaveFile src;
    src.m_strPath = p;
    src.CreatePanel();
    ASSERT_TRUE(src.Start(1, false)) << (host->m_messages.empty() ? "" : host->m_messages.back());
    std::vector<int> progress;
    size_t nSamples = 0;
    while (src.Process(0, 0)) {
      // A step may queue several records or none here, so the queue is emptied completely before
      // the next step.
      while (!src.m_qOut.IsEmpty()) {
        CDspRecordRef r;
        src.m_qOut.RemoveHead(r);
        nSamples += static_cast<size_t>(r->m_nCount);
      }
      const std::string strText = src.GetPanel()->GetText(IDC_WAVE_PROGRESS);
      // rfind with position 0 tests for a prefix. The prefix has 7 characters, so the number
      // starts at index 7.
      ASSERT_EQ(strText.rfind("%Done: ", 0), 0u) << strText;
      progress.push_back(std::stoi(strText.substr(7)));
    }
    ASSERT_FALSE(progress.empty());
    // Progress may stand still when the length is unknown, but it must not fall back. Being
    // sorted, the list needs only its first and last entries checked against the limits.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_GE(progress.front(), 0);
    EXPECT_LE(progress.back(), 100);
    // 40000 samples at 11025, and 55125 after conversion from 8000; two samples of slack cover
    // rounding at the end.
    EXPECT_NEAR(static_cast<double>(nSamples), 40000.0 * 11025.0 / nRate, 2.0) << nRate;
    src.Stop();
  }
}

struct DamagedCase {
  const char* name;
  const char* file;
  std::vector<uint8_t> bytes;
  const char* message;  // the whole message, or (ending in '*') its start
};

std::vector<DamagedCase> DamagedCases() {
  // The block header announces 34 bytes of STREAMINFO, but the file ends after 20 bytes in all, so
  // only 12 of them, all zero, are there.
  std::vector<uint8_t> flacHeaderOnly = {'f', 'L', 'a', 'C', 0, 0, 0, 34};
  flacHeaderOnly.resize(20, 0);
  // The names do not decide the outcome alone: garbage called x.flac gets the WAVE message, while
  // a file that starts like FLAC gets one about sound files. The two rate cases lie on either side
  // of the accepted range from 1000 to 768000 Hz.
  return {
      {"Garbage", "x.flac", std::vector<uint8_t>(300, 'x'), "The file is not a valid WAVE file."},
      {"FlacHeaderOnly", "h.flac", flacHeaderOnly, "The sound file h.flac cannot be read: *"},
      {"FloatNoChannels", "z.wav", FloatWave(11025, 0, {0.5f, 0.5f}), "The WAVE file is not in PCM format."},
      {"FloatTwelveBits",  "t.wav",
       MakeRiff({{"fmt ", FmtBody(3, 1, 11025, 12)}, {"data", Pcm16({1, 2})}}), "The WAVE file is not in PCM format."},
      {"FloatAt1Hz", "f.wav", FloatWave(1, 1, std::vector<float>(100, 0.5f)),
       "The sound file f.wav has a sample rate of 1 Hz; only rates from 1000 to 768000 Hz can be read."},
      {"FloatAt2000000Hz", "g.wav", FloatWave(2000000, 1, std::vector<float>(100, 0.5f)),
       "The sound file g.wav has a sample rate of 2000000 Hz; only rates from 1000 to 768000 Hz can be read."},
      {"Pcm0Bits", "b.wav", MakeRiff({{"fmt ", FmtBody(1, 1, 11025, 0)}, {"data", Pcm16({1, 2})}}),
       "The WAVE file has 0 bits per sample; only 8 and 16 bits can be read."},
  };
}

class DamagedFiles : public SoundFiles, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedFiles, AreRefusedWithAMessage) {
  const DamagedCase& c = GetParam();
  const std::string p = dir.Path(c.file);
  WriteFile(p, c.bytes);
  std::vector<double> v;
  EXPECT_FALSE(Play(p, v));
  // One refusal must give one message, even when more than one reader has looked at the file.
  ASSERT_EQ(host->m_messages.size(), 1u);
  std::string strWant = c.message;
  // The star stands for text that comes after the fixed start, so it is dropped and only that many
  // characters are compared. A message must not be empty, since back is called on it.
  if (strWant.back() == '*')
    EXPECT_EQ(host->m_messages[0].substr(0, strWant.size() - 1), strWant.substr(0, strWant.size() - 1))
        << host->m_messages[0];
  else
    EXPECT_EQ(host->m_messages[0], strWant);
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedFiles, ::testing::ValuesIn(DamagedCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoundFiles, OpenOffersSoundFilesBesideTheWaveEntry) {
  const std::string strPatterns = CSoundFileReader::FilterPatterns();
  for (const char* ext : {"*.wav", "*.flac", "*.ogg", "*.aiff", "*.w64", "*.rf64"})
    EXPECT_NE(strPatterns.find(ext), std::string::npos) << ext;
  // Headerless raw data does not tell its rate or width, so it cannot be opened by name alone and
  // must not be offered.
  EXPECT_EQ(strPatterns.find("*.raw"), std::string::npos);
  CActionWaveFile src;
  src.CreatePanel();
  // Sends the button's command as a click would; the headless host records the filter string it
  // was asked for.
  src.OnCommand(IDC_WAVEFILE_OPEN, BN_CLICKED);
  ASSERT_EQ(host->m_fileFilters.size(), 1u);
  // The filter is a row of label and pattern pairs split by bars, with a double bar at the end, so
  // the order of the entries is part of what is checked.
  EXPECT_EQ(host->m_fileFilters[0],
            "WAVE files (*.WAV)|*.WAV|Sound files|" + strPatterns + "|All files (*.*)|*.*||");
}

}  // namespace
