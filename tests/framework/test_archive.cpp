/*
 * Checks CArchive by writing values into one archive and reading them back from another built on
 * the same bytes, or on bytes spelled out by hand. The hand-written bytes pin the stored format,
 * so writer and reader cannot change together unnoticed. Bad input shows up as Failed() with an
 * empty or zero result.
 */
#include <gtest/gtest.h>

#include "framework/Archive.h"

namespace {

struct PrefixCase {
  size_t nLength;
  std::vector<uint8_t> prefix;
};

class ArchiveStringPrefix : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(ArchiveStringPrefix, WritesAndReadsBack) {
  const PrefixCase& c = GetParam();
  std::string s(c.nLength, 'q');
  CArchive out;
  out << s;
  const auto& buf = out.Buffer();
  // This stops the test on a mismatch because std::equal below reads prefix.size() bytes from buf
  // and would run past a shorter one.
  ASSERT_EQ(buf.size(), c.prefix.size() + c.nLength);
  EXPECT_TRUE(std::equal(c.prefix.begin(), c.prefix.end(), buf.begin()));
  CArchive in(buf);
  std::string back;
  in >> back;
  EXPECT_FALSE(in.Failed());
  EXPECT_EQ(back, s);
  EXPECT_EQ(in.Remaining(), 0u);
}

// The lengths sit at the switches in prefix width: one byte up to 254, FF plus two bytes up to
// 65533, then FF FF FF plus four. 65534 can't take the middle form, since that would give FF FE
// FF, the marker of a UTF-16 string. 70000 is 0x11170, stored as 70 11 01 00.
INSTANTIATE_TEST_SUITE_P(Lengths, ArchiveStringPrefix,
                         ::testing::Values(PrefixCase{0, {0x00}}, PrefixCase{254, {0xFE}},
                                           PrefixCase{255, {0xFF, 0xFF, 0x00}},
                                           PrefixCase{65533, {0xFF, 0xFD, 0xFF}},
                                           PrefixCase{65534, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
                                           PrefixCase{70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}}),
                         [](const auto& info) { return "len" + std::to_string(info.param.nLength); });

TEST(Archive, ReadsTheUtf16Form) {
  // Marker FF FE FF, then 3 characters of 2 bytes; one outside a byte.
  const std::vector<uint8_t> bytes = {0xFF, 0xFE, 0xFF, 0x03, 'H', 0, 'i', 0, 0x3A, 0x26, 0x2A};
  CArchive in(bytes);
  std::string s = in.ReadString();
  EXPECT_FALSE(in.Failed());
  EXPECT_EQ(s, "Hi?");
  // Reading the byte after the text shows that the length counted characters, so six bytes were
  // consumed, not three.
  EXPECT_EQ(in.ReadUInt8(), 0x2A);
}

TEST(Archive, LengthsLongerThanTheDataFail) {
  const std::vector<std::vector<uint8_t>> cases = {
      {0x05, 'a', 'b'},                                   // 5 declared, 2 there
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F},         // 2 GiB declared
      {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F},  // wide, huge
      {0xFF, 0xFE, 0xFF, 0x02, 'a', 0, 'b'},              // wide, one byte short
      {0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF, 0x00},         // marker twice
      {0xFF, 0x01},                                       // prefix cut
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    CArchive in(cases[i]);
    EXPECT_EQ(in.ReadString(), "") << "case " << i;
    EXPECT_TRUE(in.Failed()) << "case " << i;
  }
}

TEST(Archive, NumbersAreLittleEndianAndReadsPastTheEndFail) {
  CArchive out;
  out << int32_t{-2} << 1.5 << CRect(1, 2, 3, 4);
  out.WriteUInt16(0xBEEF);
  // -2 in four bytes, then 1.5, which is 0x3FF8000000000000 as a double, lowest byte first.
  const std::vector<uint8_t> head = {0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F};
  ASSERT_GE(out.Buffer().size(), head.size());
  EXPECT_TRUE(std::equal(head.begin(), head.end(), out.Buffer().begin()));
  CArchive in(out.Buffer());
  int32_t n;
  double d;
  CRect rc;
  in >> n >> d >> rc;
  EXPECT_EQ(n, -2);
  EXPECT_EQ(d, 1.5);
  EXPECT_EQ(rc, CRect(1, 2, 3, 4));
  EXPECT_EQ(in.ReadUInt16(), 0xBEEF);
  EXPECT_FALSE(in.Failed());
  EXPECT_EQ(in.ReadInt32(), 0);
  EXPECT_TRUE(in.Failed());
  EXPECT_EQ(in.ReadUInt8(), 0);  // stays failed
}

}  // namespace
