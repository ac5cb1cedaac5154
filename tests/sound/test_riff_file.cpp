/*
 * Checks the RIFF writer and reader by comparing files on disk, byte by byte or through their size
 * fields. A writer opens a form, then repeats CreateChunk, Write and Ascend for each chunk, and
 * Close completes the form; a reader goes forward with FindChunk and Read. Ascend and Close are
 * what put true sizes into the headers, so leaving them out shows in the file. One test also
 * carries samples through ConvertToWave16 and CActionWaveFile, which ties the scaling of writer
 * and player together.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/modules/audio/AudioTestSupport.h"
#include "modules/audio/ActionWaveFile.h"
#include "sound/RiffFile.h"
#include "kernels/WaveSamples.h"
#include "framework/HeadlessHost.h"

using namespace audiotest;

namespace {

class RiffFileTest : public ::testing::Test {
 protected:
  TempDir dir;
};

TEST_F(RiffFileTest, WriterFixesSizesAndPadsOddChunks) {
  const std::string p = dir.Path("w.wav");
  {
    CRiffFile f;
    ASSERT_TRUE(f.Open(p, CRiffFile::modeWrite, kFourCCWave));
    EXPECT_EQ(ReadFile(p).size(), 12u);           // the header is on disk at once
    ASSERT_TRUE(f.CreateChunk(kFourCCFmt, 100));  // declared wrong: corrected on leaving
    const uint8_t fmt[16] = {1, 0, 1, 0, 0x11, 0x2B, 0, 0, 0x22, 0x56, 0, 0, 2, 0, 16, 0};
    ASSERT_EQ(f.Write(fmt, 16), 16);
    EXPECT_EQ(f.Ascend(), 0);
    EXPECT_NE(f.Ascend(), 0);  // no chunk to leave
    ASSERT_TRUE(f.CreateChunk(kFourCCData, 0));
    const uint8_t odd[3] = {7, 8, 9};
    ASSERT_EQ(f.Write(odd, 3), 3);
    // Flushing inside an open chunk must not stop the later Ascend from correcting its size.
    ASSERT_TRUE(f.Flush());
    EXPECT_EQ(f.Ascend(), 0);
    f.Close();
    EXPECT_FALSE(f.IsOpen());
  }
  std::vector<uint8_t> e;
  PutId(e, "RIFF");
  // Form type 4, fmt chunk 8 + 16, data header 8, then 3 data bytes and their pad: 40 in a file of
  // 48 bytes.
  Put32(e, 4 + 24 + 8 + 4);
  PutId(e, "WAVE");
  PutId(e, "fmt ");
  Put32(e, 16);
  for (uint8_t b : {1, 0, 1, 0, 0x11, 0x2B, 0, 0, 0x22, 0x56, 0, 0, 2, 0, 16, 0}) e.push_back(b);
  PutId(e, "data");
  // The chunk's own size leaves out the pad byte, although the RIFF size above counts it.
  Put32(e, 3);
  for (uint8_t b : {7, 8, 9, 0}) e.push_back(b);
  EXPECT_EQ(ReadFile(p), e);
}

TEST_F(RiffFileTest, WriterDestroyedWithoutCloseKeepsZeroSizes) {
  const std::string p = dir.Path("d.wav");
  {
    CRiffFile f;
    ASSERT_TRUE(f.Open(p, CRiffFile::modeWrite, kFourCCWave));
    ASSERT_TRUE(f.CreateChunk(kFourCCData, 0));
    const uint8_t b[4] = {1, 2, 3, 4};
    ASSERT_EQ(f.Write(b, 4), 4);
  }
  auto v = ReadFile(p);
  // 12 bytes of form header, 8 of chunk header and 4 of data; offsets 4 and 16 are the RIFF and
  // data sizes.
  ASSERT_EQ(v.size(), 24u);  // buffered bytes still reach the file
  EXPECT_EQ(Get32(v, 4), 0u);
  EXPECT_EQ(Get32(v, 16), 0u);
}

TEST_F(RiffFileTest, ReaderFindsChunksInsideTheForm) {
  const std::string p = dir.Path("r.wav");
  WriteFile(p, MakeRiff({{"LIST", {1, 2, 3}}, {"fmt ", FmtBody(1, 1, 11025, 16)}, {"data", {10, 11, 12, 13}}}));
  CRiffFile f;
  // An unknown mode and a form type other than the file's are refused, and the same object can
  // still be opened afterwards.
  EXPECT_FALSE(f.Open(p, 3, kFourCCWave));
  EXPECT_FALSE(f.Open(p, CRiffFile::modeRead, MakeFourCC('A', 'V', 'I', ' ')));
  ASSERT_TRUE(f.Open(p, CRiffFile::modeRead, kFourCCWave));
  EXPECT_EQ(f.GetPosition(), 12);
  EXPECT_EQ(f.FindChunk(kFourCCData), 4u);  // found past the others
  uint8_t b[8];
  EXPECT_EQ(f.Read(b, 2), 2);
  EXPECT_EQ(b[0], 10);
  // Ascend skips the two data bytes not yet read. The search only goes forward from there, so
  // finding the earlier fmt chunk takes a fresh Open.
  EXPECT_EQ(f.Ascend(), 0);
  EXPECT_EQ(f.FindChunk(kFourCCFmt), 0u);  // nothing after the data chunk
  EXPECT_EQ(f.Read(b, 8), 0);              // at the end of the file
  EXPECT_EQ(f.Write(b, 1), -1);
  f.Close();
  ASSERT_TRUE(f.Open(p, CRiffFile::modeRead, kFourCCWave));
  EXPECT_EQ(f.FindChunk(kFourCCFmt), 16u);
  // Reads are not limited to the chunk.
  uint8_t all[40];
  // Starting at the fmt body, its 16 bytes, the data header of 8 and the data of 4 remain, so the
  // request for 40 comes back short with 28.
  EXPECT_EQ(f.Read(all, 40), 16 + 8 + 4);
}

// Written as x * 32767 truncated, read as s / 32768: the error is below
// (1 + |x|) / 32768, so up to twice 1/32767 near full scale.
TEST_F(RiffFileTest, WrittenSamplesReadBackCloseToTheirValues) {
  CScopedHeadlessHost host;
  host->m_bQuiet = true;
  const std::string p = dir.Path("rt.wav");
  std::vector<double> x;
  for (int i = 0; i <= 2000; ++i) x.push_back(-1.0 + i / 1000.0);
  {
    CRiffFile f;
    ASSERT_TRUE(f.Open(p, CRiffFile::modeWrite, kFourCCWave));
    ASSERT_TRUE(f.CreateChunk(kFourCCFmt, 16));
    CWaveFormat fmt;
    fmt.wFormatTag = 1;
    fmt.nChannels = 1;
    fmt.nSamplesPerSec = 11025;
    fmt.nAvgBytesPerSec = 22050;
    fmt.nBlockAlign = 2;
    fmt.wBitsPerSample = 16;
    uint8_t b[16];
    fmt.ToBytes(b);
    f.Write(b, 16);
    f.Ascend();
    ASSERT_TRUE(f.CreateChunk(kFourCCData, 0));
    std::vector<uint8_t> pcm(2 * x.size());
    ConvertToWave16(x.data(), x.size(), pcm.data());
    ASSERT_EQ(f.Write(pcm.data(), static_cast<int32_t>(pcm.size())), static_cast<int32_t>(pcm.size()));
    f.Ascend();
    f.Close();
  }
  CActionWaveFile src;
  src.m_strPath = p;
  ASSERT_TRUE(src.Start(1, false));
  EXPECT_EQ(src.m_nTotalSamples, 2001);
  auto y = Samples(Drain(src));
  ASSERT_EQ(y.size(), x.size());
  for (size_t i = 0; i < x.size(); ++i) {
    EXPECT_LE(std::fabs(y[i] - x[i]), (1.0 + std::fabs(x[i])) / 32768.0) << "i = " << i;
    // For 0.5 the writer truncates 16383.5 to 16383, which reads back one 32768th too low; the
    // bound above allows 1.5 of them.
    EXPECT_EQ(y[i], static_cast<int16_t>(x[i] * 32767.0) / 32768.0) << "i = " << i;
  }
}

TEST_F(RiffFileTest, LargeWritesGoStraightThrough) {
  const std::string p = dir.Path("big.wav");
  CRiffFile f;
  ASSERT_TRUE(f.Open(p, CRiffFile::modeWrite, kFourCCWave));
  ASSERT_TRUE(f.CreateChunk(kFourCCData, 0));
  std::vector<uint8_t> big(300000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
  // Small writes of 100, 101 and 102 bytes go first, so the large block must land behind 303 bytes
  // already accepted.
  for (int k = 0; k < 3; ++k) ASSERT_EQ(f.Write(big.data(), 100 + k), 100 + k);
  ASSERT_EQ(f.Write(big.data(), static_cast<int32_t>(big.size())), static_cast<int32_t>(big.size()));
  EXPECT_EQ(f.Ascend(), 0);
  f.Close();
  auto v = ReadFile(p);
  // The data length 300303 is odd, hence the one pad byte at the end; 20 is the form header plus
  // the chunk header.
  ASSERT_EQ(v.size(), 20u + 303u + 300000u + 1u);
  EXPECT_EQ(Get32(v, 16), 303u + 300000u);
  EXPECT_EQ(Get32(v, 4), v.size() - 8);
  EXPECT_TRUE(std::equal(big.begin(), big.end(), v.begin() + 20 + 303));
}

}  // namespace
