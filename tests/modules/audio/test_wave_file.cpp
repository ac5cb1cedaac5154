/*
 * Drives CActionWaveFile with WAVE files built in memory and written to a temporary folder. Start
 * checks and opens the file at m_strPath, or puts up one message and returns false. Repeated
 * Process calls then leave mono records of up to 512 samples at 11025 per second in m_qOut, until
 * one returns false. The fixture's headless host stands in for the user: it collects messages and
 * windows and supplies the answers to the file dialog. Parameterized suites cover refused files,
 * damaged but playable files, and the two ways down to 11025, picking samples and resampling.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "AudioTestSupport.h"
#include "engine/ActionEnd.h"
#include "engine/ActionList.h"
#include "engine/RunState.h"
#include "framework/Archive.h"
#include "framework/HeadlessHost.h"
#include "kernels/Resampler.h"
#include "modules/audio/ActionWaveFile.h"
#include "modules/audio/WaveFileDialog.h"
#include "sound/RiffFile.h"

using namespace audiotest;

namespace {

// Runs from -30000 to 30000 in steps of 37, wrapping modulo 60001, so the cast to int16_t never
// overflows. Since 37 and 60001 share no factor, the first 60001 values all differ, and a dropped,
// repeated or shifted sample shows up as a mismatch. For example, index 1 gives -29963 and index
// 1622 wraps to -29987.
std::vector<int16_t> Ramp(size_t n) {
  std::vector<int16_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<int16_t>(static_cast<int>(i * 37 % 60001) - 30000);
  return v;
}

// Keeps the hints in the order they arrive, so a test can check both how many notifications were
// sent and their values.
struct CountingObserver : CActionObserver {
  void OnActionChange(int32_t nHint) override { hints.push_back(nHint); }
  std::vector<int32_t> hints;
};

class WaveFileTest : public ::testing::Test {
 protected:
  // gtest builds a new fixture for each test, so messages do not carry over and a test can compare
  // the host's whole list.
  CScopedHeadlessHost host;
  TempDir dir;
  void SetUp() override { host->m_bQuiet = true; }
  // Returns the full path, ready for m_strPath. Putting the same name again in one test reuses the
  // same path.
  std::string Put(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string p = dir.Path(name);
    WriteFile(p, bytes);
    return p;
  }
};

TEST_F(WaveFileTest, Texts) {
  CActionWaveFile a;
  EXPECT_STREQ(a.GetName(), "Wave File");
  EXPECT_STREQ(a.GetTitle(), "Wave File - (none)");
  EXPECT_STREQ(a.GetDescription(),
               "This module opens a WAVE file and converts it to DSP records. The input file can be 8 or 16 bits per "
               "sample and recorded at 11.025, 22.050 or 44.1 kHz sample rate. The output records are normalized so "
               "that the maximum signal value is +1.0 and the minimum value is -1.0.");
}

TEST_F(WaveFileTest, ThousandSamplesMakeTwoRecordsWithProgress) {
  const auto s = Ramp(1000);
  CActionWaveFile a;
  a.CreatePanel();
  a.m_strPath = Put("a.wav", MakeWave(11025, 16, 1, Pcm16(s)));
  // The first argument is the step number that message boxes show; the second says whether a
  // module before this one feeds it.
  ASSERT_TRUE(a.Start(1, false));
  EXPECT_EQ(a.m_nTotalSamples, 1000);

  ASSERT_TRUE(a.Process(0, 0));
  // 512 of 1000 samples is 51.2 %, shown as a whole number.
  EXPECT_EQ(a.GetPanel()->GetText(IDC_WAVE_PROGRESS), "%Done: 51");
  ASSERT_TRUE(a.Process(0, 0));
  EXPECT_EQ(a.GetPanel()->GetText(IDC_WAVE_PROGRESS), "%Done: 100");
  // The end is reported by the call after the last record: the second call still returns true at
  // 100 %, and the third makes no record, clears the progress text and returns false.
  EXPECT_FALSE(a.Process(0, 0));
  EXPECT_EQ(a.GetPanel()->GetText(IDC_WAVE_PROGRESS), "");

  ASSERT_EQ(a.m_qOut.GetCount(), 2);
  CDspRecordRef r1, r2;
  a.m_qOut.RemoveHead(r1);
  a.m_qOut.RemoveHead(r2);
  EXPECT_EQ(r1->m_nCount, 512);
  EXPECT_EQ(r2->m_nCount, 488);
  EXPECT_EQ(r1->m_nSequence, 0);
  EXPECT_EQ(r2->m_nSequence, 1);
  EXPECT_EQ(r1->m_dSampleRate, 11025.0);
  EXPECT_EQ(r1->m_nType, dspDOUBLE);
  auto got = Samples({r1, r2});
  // Exact comparison is sound here: dividing a 16-bit integer by 32768, a power of two, loses
  // nothing in a double.
  for (size_t i = 0; i < s.size(); ++i) ASSERT_EQ(got[i], s[i] / 32768.0) << "i = " << i;
  EXPECT_EQ(a.GetSamplesProduced(), 1000);
}

// Files at 22050 and 44100 keep the last sample of every group of 2 or 4.
struct DecimationCase {
  uint32_t nRate;
  size_t nFrames;
  // Expected sample count of each record, in order; an empty list means that the file starts but
  // gives no record.
  std::vector<int32_t> counts;
};

class WaveFileDecimation : public WaveFileTest, public ::testing::WithParamInterface<DecimationCase> {};

TEST_P(WaveFileDecimation, KeepsTheLastSampleOfEachGroup) {
  const auto& c = GetParam();
  const auto s = Ramp(c.nFrames);
  CActionWaveFile a;
  a.m_strPath = Put("d.wav", MakeWave(c.nRate, 16, 1, Pcm16(s)));
  ASSERT_TRUE(a.Start(1, false));
  auto recs = Drain(a);
  std::vector<int32_t> counts;
  for (auto& r : recs) counts.push_back(r->m_nCount);
  EXPECT_EQ(counts, c.counts);
  // The group size: 4 at 44100 and 2 at 22050. Output k is input d * k + d - 1, so at 44100 the
  // first two outputs are inputs 3 and 7.
  const size_t d = c.nRate / 11025;
  auto got = Samples(recs);
  for (size_t k = 0; k < got.size(); ++k) ASSERT_EQ(got[k], s[d * k + d - 1] / 32768.0) << "k = " << k;
}

// Incomplete groups at the end are dropped. 4410 / 4 gives 1102 samples, that is 512 + 512 + 78,
// with two frames left over. 1025 / 2 gives exactly 512, and the odd frame must not cause an empty
// second record. Three frames at 44100 never fill a group.
INSTANTIATE_TEST_SUITE_P(Rates, WaveFileDecimation,
                         ::testing::Values(DecimationCase{44100, 4410, {512, 512, 78}},
                                           DecimationCase{22050, 1025, {512}}, DecimationCase{22050, 2049, {512, 512}},
                                           DecimationCase{44100, 3, {}}),
                         [](const auto& info) {
                           // gtest accepts only letters, digits and underscores in these names,
                           // and they must be unique within the suite.
                           return std::to_string(info.param.nRate) + "_" + std::to_string(info.param.nFrames);
                         });

// The two widths scale differently. An 8-bit byte b becomes (b - 128) / 127, so 255 gives exactly
// 1.0 and 0 gives -128 / 127, slightly below -1. A 16-bit value is divided by 32768, so -32768
// gives exactly -1.0 and the top value stays just under 1.
TEST_F(WaveFileTest, SampleConversions) {
  CActionWaveFile a;
  a.m_strPath = Put("8.wav", MakeWave(11025, 8, 1, {255, 128, 0}));
  ASSERT_TRUE(a.Start(1, false));
  auto v = Samples(Drain(a));
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0], 1.0);
  EXPECT_EQ(v[1], 0.0);
  EXPECT_DOUBLE_EQ(v[2], -1.0078740157480315);

  // The same module is started again without a Stop, so Start has to pick up the new path and the
  // new sample width.
  a.m_strPath = Put("16.wav", MakeWave(11025, 16, 1, Pcm16({32767, -32768})));
  ASSERT_TRUE(a.Start(1, false));
  v = Samples(Drain(a));
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0], 0.999969482421875);
  EXPECT_EQ(v[1], -1.0);
}

// Every refusal: the message, and the file is closed again (a writer can take it).
struct RefusalCase {
  const char* name;
  std::vector<uint8_t> bytes;
  // Compared in full, so any change to the module's wording has to be made here too.
  const char* message;
};

std::vector<RefusalCase> RefusalCases() {
  const auto pcm = Pcm16({1, 2, 3, 4});
  std::vector<uint8_t> truncatedFmt = MakeRiff({{"fmt ", FmtBody(1, 1, 11025, 16)}});
  // The fmt chunk is the last one in this file, so the cut falls inside its body while its header
  // still promises the full length.
  truncatedFmt.resize(truncatedFmt.size() - 6);
  // FmtBody takes the format tag, channels, rate and bits; a third value in a chunk is the size
  // its header claims in place of the real one. An empty fmt chunk counts as absent, while one of
  // 14 bytes counts as unreadable. Data is looked for after fmt, so the reverse order finds none.
  // DataHeaderOnly claims 4000 bytes but holds none. RateAllOnes checks that the rate is printed
  // unsigned: a signed print would show -1.
  return {
      {"EmptyFile", {}, "The file is not a valid WAVE file."},
      {"NotRiff", std::vector<uint8_t>(64, 'x'), "The file is not a valid WAVE file."},
      {"AviForm", MakeRiff({{"fmt ", FmtBody(1, 1, 11025, 16)}, {"data", pcm}}, "AVI "),
       "The file is not a valid WAVE file."},
      {"NoFmt", MakeRiff({{"data", pcm}}), "The WAVE file has no format information."},
      {"EmptyFmt", MakeRiff({{"fmt ", {}}, {"data", pcm}}), "The WAVE file has no format information."},
      {"FmtPastEnd", truncatedFmt, "The WAVE file format could not be read."},
      {"FmtShort", MakeRiff({{"fmt ", std::vector<uint8_t>(14, 1)}, {"data", pcm}}),
       "The WAVE file format could not be read."},
      // Float, extensible and 24-bit files play through the sound-file reader;
      // what it cannot read either keeps the refusal.
      {"FloatTag12Bits", MakeRiff({{"fmt ", FmtBody(3, 1, 11025, 12)}, {"data", pcm}}),
       "The WAVE file is not in PCM format."},
      {"ExtensibleWithoutSubFormat", MakeRiff({{"fmt ", FmtBody(0xFFFE, 1, 11025, 16, 24)}, {"data", pcm}}),
       "The WAVE file is not in PCM format."},
      {"Bits40", MakeRiff({{"fmt ", FmtBody(1, 1, 11025, 40)}, {"data", pcm}}),
       "The WAVE file has 40 bits per sample; only 8 and 16 bits can be read."},
      {"Bits0", MakeRiff({{"fmt ", FmtBody(1, 1, 11025, 0)}, {"data", pcm}}),
       "The WAVE file has 0 bits per sample; only 8 and 16 bits can be read."},
      {"NoChannels", MakeRiff({{"fmt ", FmtBody(1, 0, 11025, 16)}, {"data", pcm}}), "The WAVE file has no channels."},
      {"NoRate", MakeRiff({{"fmt ", FmtBody(1, 1, 0, 16)}, {"data", pcm}}), "The WAVE file has no sample rate."},
      // Rates no sound is recorded at are refused before the resampler sees them.
      {"Rate1", MakeRiff({{"fmt ", FmtBody(1, 1, 1, 16)}, {"data", pcm}}),
       "The WAVE file has a sample rate of 1 Hz; only rates from 1000 to 768000 Hz can be read."},
      {"Rate2", MakeRiff({{"fmt ", FmtBody(1, 1, 2, 16)}, {"data", pcm}}),
       "The WAVE file has a sample rate of 2 Hz; only rates from 1000 to 768000 Hz can be read."},
      {"Rate999", MakeRiff({{"fmt ", FmtBody(1, 1, 999, 16)}, {"data", pcm}}),
       "The WAVE file has a sample rate of 999 Hz; only rates from 1000 to 768000 Hz can be read."},
      {"Rate768001", MakeRiff({{"fmt ", FmtBody(1, 2, 768001, 16)}, {"data", pcm}}),
       "The WAVE file has a sample rate of 768001 Hz; only rates from 1000 to 768000 Hz can be read."},
      {"RateAllOnes", MakeRiff({{"fmt ", FmtBody(1, 1, 0xFFFFFFFF, 8)}, {"data", pcm}}),
       "The WAVE file has a sample rate of 4294967295 Hz; only rates from 1000 to 768000 Hz can be read."},
      {"NoData", MakeRiff({{"fmt ", FmtBody(1, 1, 11025, 16)}}), "The WAVE file has no data."},
      {"DataBeforeFmt", MakeRiff({{"data", pcm}, {"fmt ", FmtBody(1, 1, 11025, 16)}}), "The WAVE file has no data."},
      {"EmptyData", MakeRiff({{"fmt ", FmtBody(1, 1, 11025, 16)}, {"data", {}}}), "The WAVE file has no data."},
      {"DataHeaderOnly", MakeRiff({{"fmt ", FmtBody(1, 1, 11025, 16)}, {"data", {}, 4000}}),
       "The WAVE file has no data."},
      // A RIFF size that stops before the chunks hides them.
      {"RiffSizeTooSmall", MakeRiff({{"fmt ", FmtBody(1, 1, 11025, 16)}, {"data", pcm}}, "WAVE", 4),
       "The WAVE file has no format information."},
  };
}

class WaveFileRefusal : public WaveFileTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(WaveFileRefusal, RefusesWithItsMessageAndClosesTheFile) {
  CActionWaveFile a;
  a.m_strPath = Put("r.wav", GetParam().bytes);
  EXPECT_FALSE(a.Start(1, false));
  // Asserted rather than expected, because the next lines index the lists and would read past the
  // end if no message had come.
  ASSERT_EQ(host->m_messages.size(), 1u);
  EXPECT_EQ(host->m_messages[0], GetParam().message);
  EXPECT_EQ(host->m_messageTypes[0], static_cast<unsigned>(MB_OK | MB_ICONWARNING));
  // The module is still alive here, so a successful open shows that the failed Start closed the
  // file itself and did not leave it to the destructor.
  CRiffFile w;
  EXPECT_TRUE(w.Open(a.m_strPath, CRiffFile::modeWrite, kFourCCWave)) << "the source still holds the file";
}

INSTANTIATE_TEST_SUITE_P(Files, WaveFileRefusal, ::testing::ValuesIn(RefusalCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WaveFileTest, RefusesInputMissingPathAndMissingFile) {
  CActionWaveFile a;
  a.m_strPath = Put("ok.wav", MakeWave(11025, 16, 1, Pcm16({1})));
  // The path is a good file at this point, so the refusal can come only from the input flag.
  EXPECT_FALSE(a.Start(2, true));
  a.m_strPath.clear();
  EXPECT_FALSE(a.Start(1, false));
  a.m_strPath = dir.Path("missing.wav");
  EXPECT_FALSE(a.Start(1, false));
  // A missing file is not called an invalid WAVE file; its box names the module and the file.
  EXPECT_EQ(host->m_messages, (std::vector<std::string>{"This module does not accept an input.", "No file selected.",
                                                        "The file cannot be opened: No such file or directory."}));
  // The step in each source is the first argument given to Start. The file name is added only
  // where the file itself could not be opened.
  EXPECT_EQ(host->m_messageSources,
            (std::vector<std::string>{"Wave File (step 2)", "Wave File (step 1)",
                                      "Wave File (step 1), " + dir.Path("missing.wav")}));
}

// Damaged or unusual files that still hold sound: what is there plays.
struct PlayableCase {
  const char* name;
  std::vector<uint8_t> bytes;
  // The 16-bit values after mixing to one channel; the test divides them by 32768.
  std::vector<int16_t> expected;
};

std::vector<PlayableCase> PlayableCases() {
  const std::vector<int16_t> s = {100, -200, 300, -400, 500};
  auto pcm = Pcm16(s);
  auto odd = pcm;
  odd.push_back(0x7F);  // half a sample
  auto full = MakeWave(11025, 16, 1, pcm);
  // The header claims 2000 bytes but 10 follow, so reading has to stop at the end of the file.
  auto truncated = MakeRiff({{"fmt ", FmtBody(1, 1, 11025, 16)}, {"data", pcm, 2000}});
  // Both sizes are all ones, as written by programs that stream their output and cannot go back to
  // fill in the lengths.
  auto streaming = MakeRiff({{"fmt ", FmtBody(1, 1, 11025, 16)}, {"data", pcm, 0xFFFFFFFF}}, "WAVE", 0xFFFFFFFF);
  std::vector<uint8_t> junkFirst;
  PutId(junkFirst, "JUNK");
  // The chunk has three bytes of content and a zero pad byte, because RIFF chunks start on even
  // offsets. The RIFF header therefore begins at offset 12, and the reader has to find it there.
  Put32(junkFirst, 3);
  junkFirst.insert(junkFirst.end(), {1, 2, 3, 0});
  junkFirst.insert(junkFirst.end(), full.begin(), full.end());
  // OddDataBytes ends in half a sample, which is dropped. OddChunkBeforeData needs the pad byte
  // after the three LIST bytes to be skipped, or the data chunk is missed. In StereoMean the pair
  // of -32768 sums to -65536, so the sum must be held in more than 16 bits before it is halved.
  return {
      {"Plain", full, s},
      {"FmtWithExtension", MakeRiff({{"fmt ", FmtBody(1, 1, 11025, 16, 2)}, {"data", pcm}}), s},
      {"OddDataBytes", MakeRiff({{"fmt ", FmtBody(1, 1, 11025, 16)}, {"data", odd}}), s},
      {"OddChunkBeforeData", MakeRiff({{"fmt ", FmtBody(1, 1, 11025, 16)}, {"LIST", {1, 2, 3}}, {"data", pcm}}), s},
      {"DataChunkTruncated", truncated, s},
      {"StreamingSizes", streaming, s},
      {"RiffSizeTooLarge", MakeRiff({{"fmt ", FmtBody(1, 1, 11025, 16)}, {"data", pcm}}, "WAVE", 1 << 30), s},
      {"JunkBeforeRiff", junkFirst, s},
      {"StereoMean", MakeWave(11025, 16, 2, Pcm16({1000, 3000, -32768, -32768, 5, 7})), {2000, -32768, 6}},
  };
}

class WaveFilePlayable : public WaveFileTest, public ::testing::WithParamInterface<PlayableCase> {};

TEST_P(WaveFilePlayable, PlaysWhatTheFileHolds) {
  CActionWaveFile a;
  a.m_strPath = Put("p.wav", GetParam().bytes);
  ASSERT_TRUE(a.Start(1, false)) << (host->m_messages.empty() ? "" : host->m_messages[0]);
  auto v = Samples(Drain(a));
  const auto& e = GetParam().expected;
  ASSERT_EQ(v.size(), e.size());
  for (size_t i = 0; i < e.size(); ++i) EXPECT_EQ(v[i], e[i] / 32768.0) << "i = " << i;
  // Damage that can be played around has to pass silently, without even a warning.
  EXPECT_TRUE(host->m_messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Files, WaveFilePlayable, ::testing::ValuesIn(PlayableCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WaveFileTest, ChannelsAreMixedToTheirMean) {
  CActionWaveFile a;
  // Three channels of 16 bits, 22050 per second: every second frame, mean of three.
  a.m_strPath = Put("3ch.wav", MakeWave(22050, 16, 3, Pcm16({9, 9, 9, 300, 600, 900, 9, 9, 9, -3, -3, 0})));
  ASSERT_TRUE(a.Start(1, false));
  auto v = Samples(Drain(a));
  ASSERT_EQ(v.size(), 2u);
  EXPECT_DOUBLE_EQ(v[0], 600 / 32768.0);
  EXPECT_DOUBLE_EQ(v[1], -2 / 32768.0);
  // 8 bits, two channels.
  a.m_strPath = Put("8st.wav", MakeWave(11025, 8, 2, {255, 1, 128, 130}));
  ASSERT_TRUE(a.Start(1, false));
  v = Samples(Drain(a));
  ASSERT_EQ(v.size(), 2u);
  EXPECT_DOUBLE_EQ(v[0], 0.0);
  EXPECT_DOUBLE_EQ(v[1], 1 / 127.0);
}

// Tone of nHz at nRate with the given channels (all channels the same tone,
// the second one inverted to show that the mean, not a channel, is taken).
std::vector<uint8_t> ToneFile(uint32_t nRate, uint16_t nChannels, double dHz, double dSeconds, double dAmp) {
  std::vector<int16_t> s;
  const size_t n = static_cast<size_t>(nRate * dSeconds);
  for (size_t i = 0; i < n; ++i) {
    double x = dAmp * std::sin(2 * M_PI * dHz * i / nRate);
    s.push_back(static_cast<int16_t>(std::lround(x * 32767)));
    // The second channel carries the tone at half level and the others at full level, so taking
    // one channel in place of the mean gives a different peak.
    for (int c = 1; c < nChannels; ++c) s.push_back(static_cast<int16_t>(std::lround(x * 32767 * (c == 1 ? 0.5 : 1))));
  }
  return MakeWave(nRate, 16, nChannels, Pcm16(s));
}

// Counts sign changes between neighbours inside [nFrom, nTo), which must lie within v. Zero counts
// as positive, so a sample of exactly zero on a crossing is not counted twice.
int ZeroCrossings(const std::vector<double>& v, size_t nFrom, size_t nTo) {
  int n = 0;
  for (size_t i = nFrom + 1; i < nTo; ++i)
    if ((v[i - 1] < 0) != (v[i] < 0)) ++n;
  return n;
}

struct ResampleCase {
  uint32_t nRate;
  uint16_t nChannels;
};

class WaveFileResample : public WaveFileTest, public ::testing::WithParamInterface<ResampleCase> {};

TEST_P(WaveFileResample, ToneComesOutAt11025) {
  const auto& c = GetParam();
  const double dSeconds = 2.0;
  CActionWaveFile a;
  a.CreatePanel();
  a.m_strPath = Put("t.wav", ToneFile(c.nRate, c.nChannels, 1000.0, dSeconds, 0.8));
  ASSERT_TRUE(a.Start(1, false));
  const int64_t nFrames = static_cast<int64_t>(c.nRate * dSeconds);
  // Integer division rounded to nearest: doubling the numerator and adding the rate adds one half.
  // For 96000 frames at 48000 this gives 22050.
  const int64_t nExpected = (nFrames * 11025 * 2 + c.nRate) / (2 * c.nRate);
  EXPECT_EQ(a.m_nTotalSamples, nExpected);
  auto recs = Drain(a);
  EXPECT_EQ(a.GetPanel()->GetText(IDC_WAVE_PROGRESS), "");
  auto v = Samples(recs);
  ASSERT_EQ(static_cast<int64_t>(v.size()), nExpected);
  // The last record may be short: 22050 samples make 43 full records and one of 34. Writing i + 1
  // < size also keeps an empty list from wrapping around.
  for (size_t i = 0; i + 1 < recs.size(); ++i) EXPECT_EQ(recs[i]->m_nCount, 512);
  // One second in the middle: 2000 crossings of a 1000 Hz tone at 11025 per second.
  const int n = ZeroCrossings(v, 5512, 5512 + 11025);
  EXPECT_NEAR(n, 2000, 2);
  // The level is kept: mean of the channels (1, 0.5 and 1 times the tone).
  double dPeak = 0;
  for (size_t i = 5512; i < 5512 + 11025; ++i) dPeak = std::max(dPeak, std::fabs(v[i]));
  // One full channel and one at half level average to 0.75; two full and one half average to 2.5 /
  // 3. With the amplitude of 0.8, stereo should peak near 0.6.
  double dMean = c.nChannels == 1 ? 1.0 : c.nChannels == 2 ? 0.75 : 2.5 / 3;
  EXPECT_NEAR(dPeak, 0.8 * dMean, 0.01);
}

// None of these rates is a whole multiple of 11025, so picking samples cannot serve them. 8000 is
// below the output rate, so samples have to be added there.
INSTANTIATE_TEST_SUITE_P(Rates, WaveFileResample,
                         ::testing::Values(ResampleCase{48000, 2}, ResampleCase{48000, 1}, ResampleCase{8000, 1},
                                           ResampleCase{32000, 3}, ResampleCase{96000, 2}),
                         [](const auto& info) {
                           return std::to_string(info.param.nRate) + "_" + std::to_string(info.param.nChannels) + "ch";
                         });

// The edges of the rates taken: a second of sound at 1000 Hz and at 768000 Hz
// each come out as a second at 11025.
TEST_F(WaveFileTest, TheLowestAndHighestRatesPlay) {
  for (uint32_t nRate : {1000u, 768000u}) {
    std::vector<int16_t> pcm(nRate);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(8000.0 * std::sin(0.01 * i));
    // Created inside the loop, so the second pass, which overwrites edge.wav, starts with a new
    // module after the first one was stopped.
    CActionWaveFile a;
    a.m_strPath = Put("edge.wav", MakeWave(nRate, 16, 1, Pcm16(pcm)));
    ASSERT_TRUE(a.Start(1, false)) << nRate << ": " << (host->m_messages.empty() ? "" : host->m_messages[0]);
    EXPECT_EQ(Samples(Drain(a)).size(), 11025u) << nRate;
    a.Stop();
  }
}

TEST_F(WaveFileTest, ProgressCountsOutputSamplesOfAResampledFile) {
  CActionWaveFile a;
  a.CreatePanel();
  // 2400 frames at 48000: 551 output samples, so two records, 92 % after the first.
  a.m_strPath = Put("p.wav", ToneFile(48000, 1, 440.0, 0.05, 0.5));
  ASSERT_TRUE(a.Start(1, false));
  // 2400 * 11025 / 48000 is 551.25, rounded to 551. Progress measured against the 2400 input
  // frames would show 21 after the first record.
  EXPECT_EQ(a.m_nTotalSamples, 551);
  ASSERT_TRUE(a.Process(0, 0));
  // 512 / 551 is 92.9 %: the fraction is cut off, not rounded.
  EXPECT_EQ(a.GetPanel()->GetText(IDC_WAVE_PROGRESS), "%Done: 92");
  ASSERT_TRUE(a.Process(0, 0));
  EXPECT_EQ(a.GetPanel()->GetText(IDC_WAVE_PROGRESS), "%Done: 100");
  EXPECT_FALSE(a.Process(0, 0));
  EXPECT_EQ(a.GetSamplesProduced(), 551);
}

TEST_F(WaveFileTest, SetDuringARunEndsIt) {
  CActionWaveFile a;
  a.CreatePanel();
  a.m_strPath = Put("s.wav", MakeWave(11025, 16, 1, Pcm16(Ramp(5000))));
  ASSERT_TRUE(a.Start(1, false));
  ASSERT_TRUE(a.Process(0, 0));
  // One record is queued and most of the 5000 samples are still unread, so the false from the next
  // Process comes from the Set and not from the end of the file.
  a.OnPanelOK();
  EXPECT_EQ(a.m_qOut.GetCount(), 0);  // Set empties the queues
  EXPECT_FALSE(a.Process(0, 0));
  EXPECT_EQ(a.GetPanel()->GetText(IDC_WAVE_PROGRESS), "");
}

// A file cut short under the run cannot be read to the end it promised: the
// run ends as a failure with the message, shown once.
TEST_F(WaveFileTest, AFileCutShortDuringTheRunEndsItAsAFailure) {
  // About two megabytes, so that nearly all of the file is still unread when it is cut to 100000
  // bytes after one step.
  const std::string strPath = Put("long.wav", MakeWave(11025, 16, 1, Pcm16(Ramp(1 << 20))));
  CActionList list;
  auto* pSource = new CActionWaveFile;
  pSource->m_strPath = strPath;
  list.AddTail(pSource);
  list.AddTail(new CActionEnd);
  CRunState run(&list);
  ASSERT_TRUE(run.Run());
  ASSERT_TRUE(run.IdleStep());
  ASSERT_EQ(truncate(strPath.c_str(), 100000), 0);
  int nSteps = 0;
  // The step limit turns a run that never ends into a failed check instead of a hanging test.
  while (run.IsRunning() && nSteps < 10000) {
    run.IdleStep();
    ++nSteps;
  }
  EXPECT_FALSE(run.IsRunning());
  EXPECT_TRUE(run.LastRunFailed());
  EXPECT_EQ(host->m_messages, std::vector<std::string>{"Error reading from WAVE file"});
  EXPECT_EQ(run.GetFailures(), host->m_messages);
}

// A NUL in the path would open the name before it.
TEST_F(WaveFileTest, APathWithANulIsNotOpened) {
  const std::string strPath = Put("a.wav", MakeWave(11025, 16, 1, Pcm16(Ramp(1000))));
  CActionWaveFile a;
  // The NUL is added as a std::string of length one, because a literal starting with it would
  // count as empty. The part before it names a real file, so an open that stopped at the NUL would
  // succeed.
  a.m_strPath = strPath + std::string(1, '\0') + ".txt";
  EXPECT_FALSE(a.Start(1, false));
  EXPECT_EQ(host->m_messages, std::vector<std::string>{"The file cannot be opened: Invalid argument."});
}

TEST_F(WaveFileTest, EveryRunStartsAtTheBeginning) {
  CActionWaveFile a;
  a.m_strPath = Put("b.wav", MakeWave(11025, 16, 1, Pcm16(Ramp(700))));
  ASSERT_TRUE(a.Start(1, false));
  // Reads 512 of the 700 samples, so the file position is in the middle when Start is called
  // again. The queue is emptied next, to keep this record out of the comparison.
  ASSERT_TRUE(a.Process(0, 0));
  a.m_qOut.RemoveAll();
  // A run refused by a later module leaves this one started; the next Start begins again.
  ASSERT_TRUE(a.Start(1, false));
  auto first = Samples(Drain(a));
  a.Stop();
  ASSERT_TRUE(a.Start(1, false));
  auto second = Samples(Drain(a));
  EXPECT_EQ(first.size(), 700u);
  EXPECT_EQ(first, second);
}

TEST_F(WaveFileTest, PanelChoosesTheFile) {
  CActionWaveFile a;
  CountingObserver obs;
  a.SetObserver(&obs);
  a.CreatePanel();
  CDialogModel* p = a.GetPanel();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(a.GetDialogID(), 105);
  EXPECT_EQ(host->m_windows.back()->m_nIconID, 108);
  EXPECT_EQ(p->Template().cx, 181);
  EXPECT_EQ(p->Template().cy, 64);
  EXPECT_EQ(p->GetText(IDC_WAVE_FILENAME), "(none)");
  EXPECT_EQ(p->GetText(IDC_WAVEFILE_OPEN), "Open...");
  EXPECT_FALSE(p->IsEnabled(IDOK));
  EXPECT_FALSE(p->IsEnabled(IDCANCEL));

  // Typing enables Set and Cancel; Cancel puts the title back.
  p->UserEditText(IDC_WAVE_FILENAME, "typed");
  EXPECT_TRUE(p->IsEnabled(IDOK));
  EXPECT_TRUE(p->IsEnabled(IDCANCEL));
  p->UserClick(IDCANCEL);
  EXPECT_EQ(p->GetText(IDC_WAVE_FILENAME), "(none)");
  EXPECT_FALSE(p->IsEnabled(IDOK));

  // Open... cancelled changes nothing.
  p->UserClick(IDC_WAVEFILE_OPEN);
  EXPECT_EQ(a.m_strPath, "");
  EXPECT_TRUE(obs.hints.empty());

  // This file is never created: a choice made through the dialog is taken without checking that it
  // exists, unlike the typed names below.
  const std::string strPath = dir.Path("folder/x.wav");
  host->m_openAnswers.push_back(strPath);
  p->UserClick(IDC_WAVEFILE_OPEN);
  // The specified entry first; the sound files' entry sits between it and All files.
  EXPECT_EQ(host->m_fileFilters.back().rfind("WAVE files (*.WAV)|*.WAV|Sound files|", 0), 0u);
  EXPECT_TRUE(host->m_fileFilters.back().ends_with("|All files (*.*)|*.*||"));
  EXPECT_EQ(a.m_strPath, strPath);
  EXPECT_EQ(a.m_strFileTitle, "x.wav");
  EXPECT_EQ(p->GetText(IDC_WAVE_FILENAME), "x.wav");
  EXPECT_EQ(p->Find(IDC_WAVE_FILENAME)->strToolTip, strPath);
  EXPECT_STREQ(a.GetTitle(), "Wave File - x.wav");
  // A file chosen in the dialog takes effect at once, with a single hint to the observer, so
  // nothing is left for Set to apply.
  EXPECT_FALSE(p->IsEnabled(IDOK));
  EXPECT_EQ(obs.hints, std::vector<int32_t>{1});

  // A typed name is the file the run reads: one that is not there is said
  // at once, and nothing changes...
  p->UserEditText(IDC_WAVE_FILENAME, "other name.wav");
  // A bare name is looked up in the folder of the current file, which is why the message shows it
  // under folder. The refusal keeps the old path and title and sends no hint.
  p->UserClick(IDOK);
  ASSERT_EQ(host->m_messages.size(), 1u);
  EXPECT_EQ(host->m_messages[0],
            "The file \"" + dir.Path("folder/other name.wav") + "\" cannot be used: No such file or directory.");
  EXPECT_EQ(a.m_strPath, strPath);
  EXPECT_STREQ(a.GetTitle(), "Wave File - x.wav");
  EXPECT_TRUE(p->IsEnabled(IDOK)) << "the name can be mended";
  // ...one that is there, beside the file before or as a whole path, is taken.
  const std::string strOther = Put("other.wav", MakeWave(11025, 16, 1, Pcm16(Ramp(100))));
  p->UserEditText(IDC_WAVE_FILENAME, strOther);
  p->UserClick(IDOK);
  EXPECT_EQ(a.m_strPath, strOther);
  // A typed path becomes the title as it was typed, whereas the dialog gave just the file name.
  EXPECT_STREQ(a.GetTitle(), ("Wave File - " + strOther).c_str());
  EXPECT_EQ(obs.hints.size(), 2u);
  ASSERT_TRUE(a.Start(1, false));
  // obs was declared after the module and is destroyed before it, so it is detached here to keep
  // the module from holding a dangling pointer.
  a.SetObserver(nullptr);
}

TEST_F(WaveFileTest, SettingsBlock) {
  CActionWaveFile a;
  a.m_rcPanel = CRect(10, 20, 210, 170);
  a.m_strPath = "/data/rec.wav";
  a.m_strFileTitle = "rec.wav";
  CArchive out;
  a.Serialize(out);
  CArchive expect;
  // The stored layout is the panel rectangle, the path and the file title, in that order and with
  // nothing else. Comparing raw bytes catches a reordered or added field, which would break
  // settings already saved.
  expect << CRect(10, 20, 210, 170) << std::string("/data/rec.wav") << std::string("rec.wav");
  EXPECT_EQ(out.Buffer(), expect.Buffer());

  CActionWaveFile b;
  CArchive in(out.Buffer());
  b.Serialize(in);
  EXPECT_FALSE(in.Failed());
  EXPECT_EQ(b.m_rcPanel, a.m_rcPanel);
  EXPECT_EQ(b.m_strPath, a.m_strPath);
  EXPECT_STREQ(b.GetTitle(), "Wave File - rec.wav");
  // The panel is created after loading, so its text and tooltip have to be filled from the
  // restored fields.
  b.CreatePanel();
  EXPECT_EQ(b.GetPanel()->GetText(IDC_WAVE_FILENAME), "rec.wav");
  EXPECT_EQ(b.GetPanel()->Find(IDC_WAVE_FILENAME)->strToolTip, "/data/rec.wav");
}

}  // namespace
