/*
 * Tests CActionDIBFile, a source module that sends the rows of a bitmap file out as colour
 * records. Most tests write a picture built by MakeBmp into a folder of their own, give the module
 * its path, call Start to load the file and then Process once for a row. Process returns false
 * when no row is left or Start was refused. The fixture's quiet headless host collects the message
 * boxes and file filters and supplies the file dialog's answers, so a test can read what a user
 * would have been told. The later tests cover the panel's name field and the stored settings.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/ActionEnd.h"
#include "engine/ActionList.h"
#include "engine/RunState.h"
#include "framework/Archive.h"
#include "framework/HeadlessHost.h"
#include "modules/imaging/ActionDIBFile.h"
#include "modules/imaging/DIBFileDialog.h"

namespace {

// A bottom-up BMP file laid out by hand: pixels[y] is the row y from the top,
// as the bytes of that row (without padding).
std::vector<uint8_t> MakeBmp(int w, int h, int nBits, const std::vector<RGBQUAD>& table,
                             const std::vector<std::vector<uint8_t>>& rows, uint32_t nCompression = 0) {
  // Rows are padded to a multiple of 4 bytes: 10 pixels of 1 bit give (10 + 31) / 32 = 1 word, 4
  // bytes; 2 pixels of 24 bits give (48 + 31) / 32 = 2 words, 8 bytes.
  const size_t nRow = ((static_cast<size_t>(nBits) * w + 31) / 32) * 4;
  // The pixels follow the 14-byte file header, the 40-byte info header and 4 bytes per colour: 54
  // without a table, 1078 with 256 colours.
  const uint32_t nOff = static_cast<uint32_t>(14 + 40 + 4 * table.size());
  const uint32_t nSize = nOff + static_cast<uint32_t>(nRow * h);
  std::vector<uint8_t> v;
  // BMP numbers are little-endian, so the low byte goes first here and the low half first in U32.
  auto U16 = [&](uint32_t n) {
    v.push_back(static_cast<uint8_t>(n));
    v.push_back(static_cast<uint8_t>(n >> 8));
  };
  auto U32 = [&](uint32_t n) {
    U16(n & 0xFFFF);
    U16(n >> 16);
  };
  v.push_back('B');
  v.push_back('M');
  U32(nSize);
  U32(0);
  U32(nOff);
  U32(40);
  U32(static_cast<uint32_t>(w));
  U32(static_cast<uint32_t>(h));
  U16(1);
  U16(static_cast<uint32_t>(nBits));
  U32(nCompression);
  // An image size of 0 is allowed for uncompressed pixels; the next two zeros are the resolution.
  U32(0);
  U32(0);
  U32(0);
  // The count of colours in the table. It lets an 8-bit picture carry just 2 entries, with its
  // pixels at offset 54 + 8 = 62, instead of the full 256.
  U32(static_cast<uint32_t>(table.size()));
  U32(0);
  for (const RGBQUAD& q : table) v.insert(v.end(), {q.rgbBlue, q.rgbGreen, q.rgbRed, q.rgbReserved});
  // A positive height means the bottom row is stored first, so the rows are written in reverse.
  // rows must hold at least h entries.
  for (int y = h - 1; y >= 0; --y) {
    std::vector<uint8_t> r = rows[static_cast<size_t>(y)];
    // Fills the row up with zeros to its padded length. A test may give fewer bytes than the width
    // needs; the remaining pixels then get index 0.
    r.resize(nRow, 0);
    v.insert(v.end(), r.begin(), r.end());
  }
  return v;
}

// Gives a test a quiet host, a folder named after it and a module without a path.
class DIBFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host->m_bQuiet = true;
    m_dir = std::filesystem::temp_directory_path() /
            ("quib_dibfile_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(m_dir);
  }
  void TearDown() override {
    // With an error code, a folder that can't be removed doesn't throw out of TearDown.
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
  }
  std::string Write(const std::string& strName, const std::vector<uint8_t>& data) {
    std::string strPath = (m_dir / strName).string();
    // An existing file of that name is replaced, which the tests use to swap a picture under an
    // unchanged path. The stream closes on return, so the data is written before the caller uses
    // the path.
    std::ofstream f(strPath, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return strPath;
  }
  // A 4 x 3 8-bit picture: row y holds the indices 7, y, 2 * y + 1, 255.
  std::string ThreeRows() {
    std::vector<RGBQUAD> table(256);
    for (int i = 0; i < 256; ++i)
      table[static_cast<size_t>(i)] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 1, 0};
    // Entries 7 and 255 break the pattern of the table, so the outer pixels of a row have colours
    // of their own. The middle indices stay below 6 and don't meet them: row 2 is 7, 2, 5, 255.
    table[7] = {10, 20, 30, 0};
    table[255] = {1, 2, 3, 99};  // the reserved byte travels as stored
    std::vector<std::vector<uint8_t>> rows;
    for (int y = 0; y < 3; ++y) rows.push_back({7, static_cast<uint8_t>(y), static_cast<uint8_t>(2 * y + 1), 255});
    return Write("three.bmp", MakeBmp(4, 3, 8, table, rows));
  }
  // Empties the output queue, so that a count taken after the next Process covers that step alone.
  std::vector<CDspRecordRef> TakeOutput() {
    std::vector<CDspRecordRef> v;
    while (!m_src.m_qOut.IsEmpty()) {
      CDspRecordRef r;
      m_src.m_qOut.RemoveHead(r);
      v.push_back(r);
    }
    return v;
  }

  // Declared before m_src, so the host is there before the module is constructed and until after
  // it is destroyed.
  CScopedHeadlessHost host;
  std::filesystem::path m_dir;
  CActionDIBFile m_src;
};

TEST_F(DIBFileTest, NamesAndTitle) {
  EXPECT_STREQ(m_src.GetName(), "Bitmap Image File");
  EXPECT_STREQ(m_src.GetDescription(), "This provides a DIB or BMP image file as an input source.");
  EXPECT_STREQ(m_src.GetTitle(), "Image File - (none)");
}

TEST_F(DIBFileTest, RowsGoOutTopFirstOnePerStepWithTheirColours) {
  m_src.m_strPath = ThreeRows();
  m_src.CreatePanel();
  ASSERT_TRUE(m_src.Start(1, false));
  CDialogModel* p = m_src.GetPanel();
  for (int y = 0; y < 3; ++y) {
    ASSERT_TRUE(m_src.Process(1, 0));
    EXPECT_EQ(p->GetText(IDC_DIBFILE_PROGRESS), "Line " + std::to_string(y + 1));
    auto out = TakeOutput();
    ASSERT_EQ(out.size(), 1u);
    const CDspRecord& r = *out[0].Get();
    EXPECT_EQ(r.m_nType, dspRGBQUAD);
    ASSERT_EQ(r.m_nCount, 4);
    EXPECT_EQ(r.m_dSampleRate, 11025.0);
    EXPECT_EQ(r.m_nSequence, 0);
    const RGBQUAD* q = r.Quads();
    EXPECT_EQ(q[0], (RGBQUAD{10, 20, 30, 0}));
    EXPECT_EQ(q[1], (RGBQUAD{static_cast<uint8_t>(y), static_cast<uint8_t>(255 - y), 1, 0})) << "row " << y;
    EXPECT_EQ(q[2].rgbBlue, 2 * y + 1);
    EXPECT_EQ(q[3], (RGBQUAD{1, 2, 3, 99}));
  }
  // After the third row Process reports the end by returning false, with no record and no message.
  EXPECT_FALSE(m_src.Process(1, 0));
  EXPECT_TRUE(TakeOutput().empty());
  EXPECT_TRUE(host->m_messages.empty());
}

TEST_F(DIBFileTest, ARunEndsAfterTheLastRowAndDropsThePicture) {
  CActionList list;
  auto* pSrc = new CActionDIBFile;
  pSrc->m_strPath = ThreeRows();
  list.AddTail(pSrc);
  list.AddTail(new CActionEnd);
  list.Renumber();
  CRunState run(&list);
  ASSERT_TRUE(run.Run());
  int nSteps = 0;
  // The limit of 20 steps turns a run that doesn't end into a failed test instead of a hang.
  while (run.IsRunning() && nSteps < 20) {
    run.IdleStep();
    ++nSteps;
  }
  EXPECT_FALSE(run.IsRunning());
  EXPECT_EQ(run.m_nRecordsAtEnd, 3);
  EXPECT_FALSE(pSrc->m_pDIB);
  EXPECT_EQ(pSrc->m_nNextLine, 0);
}

TEST_F(DIBFileTest, TheFileIsReadAgainAtEveryRun) {
  m_src.m_strPath = ThreeRows();
  ASSERT_TRUE(m_src.Start(1, false));
  // Takes one row of three, so the first run is left in the middle of its picture. The second
  // Start has to begin at the top of the new file, not at row 1.
  ASSERT_TRUE(m_src.Process(1, 0));
  // Replaced between runs by a 2 x 1 picture.
  Write("three.bmp", MakeBmp(2, 1, 8, {{5, 6, 7, 0}, {8, 9, 10, 0}}, {{1, 0}}));
  m_src.SetStep(0);
  // Discards the row still queued from the first run; otherwise the size check below would see two
  // records.
  TakeOutput();
  ASSERT_TRUE(m_src.Start(1, false));
  ASSERT_TRUE(m_src.Process(1, 0));
  auto out = TakeOutput();
  ASSERT_EQ(out.size(), 1u);
  ASSERT_EQ(out[0]->m_nCount, 2);
  // The new row holds the indices 1, 0, so its first pixel has the second colour of the table.
  EXPECT_EQ(out[0]->Quads()[0], (RGBQUAD{8, 9, 10, 0}));
  EXPECT_FALSE(m_src.Process(1, 0));
}

// One way for Start to fail, with the message expected. data is written to disk just when pszFile
// is a non-empty name.
struct CRefusalCase {
  const char* pszName;
  bool bHasInput;
  const char* pszFile;  // null: no path; "": a file that does not exist
  std::vector<uint8_t> data;
  const char* pszMessage;
};

TEST_F(DIBFileTest, StartRefusals) {
  std::vector<uint8_t> notBmp = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  std::vector<uint8_t> truncated = MakeBmp(4, 3, 8, std::vector<RGBQUAD>(256), {{0}, {0}, {0}});
  // The whole file has 1078 + 3 * 4 = 1090 bytes; cut to 1085, it has 7 of the 12 pixel bytes its
  // header promises.
  truncated.resize(truncated.size() - 5);
  // 2 bits per pixel: readable as a file, not as colours.
  std::vector<uint8_t> twoBits = MakeBmp(4, 1, 2, {}, {{0}});
  // Compression 3 means bit fields, but the pixels start at offset 54, right behind the header,
  // which leaves no room for masks.
  std::vector<uint8_t> bitFields = MakeBmp(2, 1, 16, {}, {{0, 0, 0, 0}}, 3);
  const CRefusalCase cases[] = {
      {"input", true, "good.bmp", MakeBmp(1, 1, 8, {{0, 0, 0, 0}}, {{0}}), "This module does not accept an input."},
      {"no path", false, nullptr, {}, "No file selected."},
      {"missing", false, "", {}, "The image could not be loaded from the file (No such file or directory)."},
      {"not a bmp", false, "x.bmp", notBmp, "The image could not be loaded from the file."},
      {"truncated", false, "t.bmp", truncated, "The image could not be loaded from the file."},
      {"2 bits", false, "two.bmp", twoBits,
       "The image has 2 bits per pixel; only 1, 4, 8, 16, 24 and 32 bits can be read."},
      // Bit fields whose masks the file does not hold.
      {"bit fields", false, "bf.bmp", bitFields, "The image could not be loaded from the file."},
  };
  for (const CRefusalCase& c : cases) {
    // Clears the previous case's message, so index 0 below belongs to this one.
    host->ClearMessages();
    CActionDIBFile src;
    // The empty name gives the path of a file that is never written. In the input case the file is
    // a good one, so the refusal can come from the input alone.
    if (c.pszFile) src.m_strPath = *c.pszFile ? Write(c.pszFile, c.data) : (m_dir / "missing.bmp").string();
    EXPECT_FALSE(src.Start(3, c.bHasInput)) << c.pszName;
    ASSERT_EQ(host->m_messages.size(), 1u) << c.pszName;
    EXPECT_EQ(host->m_messages[0], c.pszMessage) << c.pszName;
    // The box names the module, and the file once it has one to read.
    EXPECT_EQ(host->m_messageSources[0],
              c.pszFile && !c.bHasInput ? "Bitmap Image File (step 3), " + src.m_strPath : "Bitmap Image File (step 3)")
        << c.pszName;
    EXPECT_EQ(host->m_messageTypes[0], static_cast<unsigned>(MB_OK | MB_ICONWARNING));
    EXPECT_FALSE(src.m_pDIB) << c.pszName;
    // A refused Start leaves nothing to send: Process returns false and queues no record.
    EXPECT_FALSE(src.Process(3, 0)) << c.pszName;
    EXPECT_TRUE(src.m_qOut.IsEmpty());
  }
}

// Reads one row at each depth besides 8 bits. Packed pixels are taken from the high bits down:
// 0xA5 is 10100101, so its first pixel has colour 1, and 0x3C gives the indices 3 and 12. At 32
// bits the fourth byte (77, 88) is dropped and the reserved byte comes out as 0, unlike that of a
// colour table.
TEST_F(DIBFileTest, OtherDepthsGiveTheirColours) {
  const std::vector<RGBQUAD> two = {{1, 2, 3, 0}, {4, 5, 6, 0}};
  std::vector<RGBQUAD> sixteen(16);
  for (int i = 0; i < 16; ++i) sixteen[static_cast<size_t>(i)] = {static_cast<uint8_t>(i), 0, 0, 0};
  struct CCase {
    int nBits, nWidth;
    std::vector<RGBQUAD> table;
    std::vector<uint8_t> row;
    std::vector<RGBQUAD> expected;
  } cases[] = {
      {1,
       10,
       two,
       {0xA5, 0x80},
       {{4, 5, 6, 0},
        {1, 2, 3, 0},
        {4, 5, 6, 0},
        {1, 2, 3, 0},
        {1, 2, 3, 0},
        {4, 5, 6, 0},
        {1, 2, 3, 0},
        {4, 5, 6, 0},
        {4, 5, 6, 0},
        {1, 2, 3, 0}}},
      {4, 3, sixteen, {0x3C, 0x90}, {{3, 0, 0, 0}, {12, 0, 0, 0}, {9, 0, 0, 0}}},
      {24, 2, {}, {10, 20, 30, 40, 50, 60}, {{10, 20, 30, 0}, {40, 50, 60, 0}}},
      {32, 2, {}, {10, 20, 30, 77, 40, 50, 60, 88}, {{10, 20, 30, 0}, {40, 50, 60, 0}}},
      // 5-5-5: blue in the low bits; 31 widens to 255, 16 to 132.
      {16, 2, {}, {0x1F, 0x00, 0x00, 0x40}, {{255, 0, 0, 0}, {0, 0, 132, 0}}},
  };
  for (const CCase& c : cases) {
    CActionDIBFile src;
    src.m_strPath = Write("d.bmp", MakeBmp(c.nWidth, 1, c.nBits, c.table, {c.row}));
    ASSERT_TRUE(src.Start(1, false)) << c.nBits;
    ASSERT_TRUE(src.Process(1, 0));
    CDspRecordRef r;
    src.m_qOut.RemoveHead(r);
    ASSERT_EQ(r->m_nCount, c.nWidth) << c.nBits;
    for (int i = 0; i < c.nWidth; ++i)
      EXPECT_EQ(r->Quads()[i], c.expected[static_cast<size_t>(i)]) << c.nBits << " " << i;
  }
}

TEST_F(DIBFileTest, TypedNameRetitlesButTheChosenFileIsRead) {
  const std::string strPath = ThreeRows();
  // One answer is queued for two clicks on the open button; the second click, at the end, is the
  // cancelled one.
  host->m_openAnswers.push_back(strPath);
  m_src.CreatePanel();
  CDialogModel* p = m_src.GetPanel();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->GetText(IDC_DIBFILE_NAME), "(none)");
  // OK and Cancel are enabled by typing in the name field, not by choosing a file: a chosen file
  // is taken at once.
  EXPECT_FALSE(p->IsEnabled(IDOK));
  EXPECT_FALSE(p->IsEnabled(IDCANCEL));
  p->UserClick(IDC_DIBFILE_OPEN);
  ASSERT_EQ(host->m_fileFilters.size(), 1u);
  EXPECT_EQ(host->m_fileFilters[0],
            "Image files (*.BMP,*.DIB)|*.BMP;*.DIB|Pictures (*.bmp *.dib *.png *.jpg *.jpeg)|*.bmp;*.dib;*.png;*.jpg;"
            "*.jpeg|All files (*.*)|*.*||");
  EXPECT_EQ(m_src.m_strPath, strPath);
  EXPECT_EQ(m_src.m_strFileTitle, "three.bmp");
  EXPECT_STREQ(m_src.GetTitle(), "Image File - three.bmp");
  EXPECT_EQ(p->Find(IDC_DIBFILE_NAME)->strToolTip, strPath);
  EXPECT_FALSE(p->IsEnabled(IDOK));

  // A typed name is the file read: a missing one is said at once and not taken.
  p->UserEditText(IDC_DIBFILE_NAME, "abc");
  EXPECT_TRUE(p->IsEnabled(IDOK));
  EXPECT_TRUE(p->IsEnabled(IDCANCEL));
  p->UserClick(IDOK);
  ASSERT_EQ(host->m_messages.size(), 1u);
  // Looks for the end of the text, as the folder in front of the name differs from run to run.
  EXPECT_NE(host->m_messages[0].find("/abc\" cannot be used: No such file or directory."), std::string::npos)
      << host->m_messages[0];
  EXPECT_STREQ(m_src.GetTitle(), "Image File - three.bmp");
  EXPECT_EQ(m_src.m_strPath, strPath);
  p->UserClick(IDCANCEL);
  EXPECT_FALSE(p->IsEnabled(IDOK));
  // The refused name has left the path alone, so Start loads the picture with 3 rows.
  ASSERT_TRUE(m_src.Start(1, false));
  EXPECT_EQ(m_src.m_pDIB->GetHeight(), 3);

  // Cancel puts the name back; Set, mid-run, drops the loaded picture.
  p->UserEditText(IDC_DIBFILE_NAME, "zzz");
  p->UserClick(IDCANCEL);
  EXPECT_EQ(p->GetText(IDC_DIBFILE_NAME), "three.bmp");
  EXPECT_FALSE(p->IsEnabled(IDCANCEL));
  EXPECT_TRUE(m_src.m_pDIB);
  // Setting the name already in use still drops the picture. The bare name leads back to the
  // chosen file's full path, as the check of m_strPath below shows.
  p->UserEditText(IDC_DIBFILE_NAME, "three.bmp");
  p->UserClick(IDOK);
  EXPECT_FALSE(m_src.m_pDIB);

  // A cancelled question changes nothing.
  p->UserClick(IDC_DIBFILE_OPEN);
  EXPECT_EQ(m_src.m_strPath, strPath);
  EXPECT_EQ(m_src.m_strFileTitle, "three.bmp");
}

// Compares the stored bytes one by one: four 32-bit numbers, low byte first (300 is 2C 01 00 00),
// then two strings, each behind a length byte. That makes 16 + 11 + 6 = 33 bytes. A changed order
// or width fails here even if Serialize can still read its own output.
TEST_F(DIBFileTest, SettingsBlockHoldsPathThenName) {
  m_src.m_strPath = "/tmp/p.bmp";
  m_src.m_strFileTitle = "p.bmp";
  CArchive ar;
  m_src.Serialize(ar);
  std::vector<uint8_t> expected;
  for (int32_t n : {50, 50, 300, 200})
    for (int i = 0; i < 4; ++i) expected.push_back(static_cast<uint8_t>(n >> (8 * i)));
  expected.push_back(10);
  for (char c : std::string("/tmp/p.bmp")) expected.push_back(static_cast<uint8_t>(c));
  expected.push_back(5);
  for (char c : std::string("p.bmp")) expected.push_back(static_cast<uint8_t>(c));
  EXPECT_EQ(ar.Buffer(), expected);

  // Loads the bytes into a fresh module. The title comes from the stored name; the test writes no
  // file at that path.
  CArchive in(ar.Buffer());
  CActionDIBFile back;
  back.Serialize(in);
  EXPECT_FALSE(in.Failed());
  EXPECT_EQ(back.m_strPath, "/tmp/p.bmp");
  EXPECT_STREQ(back.GetTitle(), "Image File - p.bmp");
}

}  // namespace
