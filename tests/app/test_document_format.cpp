/*
 * Checks the byte format of a saved document by comparing stored documents with golden files or
 * hand-built bytes and by loading such bytes back. The layout is a 16-bit count, that many tagged
 * actions, then the main and control window rectangles. Load and Store carry the bytes through a
 * CQuibDoc, and CBytes builds them piece by piece. Class descriptors and objects share one running
 * index, and many cases turn on that numbering. The fixture resets the probe counters before a
 * test and checks afterwards that no probe is left alive, so loads that fail midway are also
 * tested for leaks.
 */
#include <gtest/gtest.h>

#include "app/DocumentArchive.h"
#include "app/QuibDoc.h"
#include "engine/ActionEnd.h"
#include "framework/HeadlessHost.h"
#include "modules/dsp/ActionGain.h"
#include "tests/app/DocTestSupport.h"

namespace {

const std::string kData = QUIB_TEST_DATA;

class DocumentFormat : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestClasses();
    // s_nMade is static and would carry over from the previous test; the count test below needs it
    // to start at 0.
    CActionProbe::s_nMade = 0;
  }
  // Runs after the test body, when its local documents are gone, so a probe still counted here was
  // leaked by a document or by an abandoned load.
  void TearDown() override { EXPECT_EQ(CActionProbe::s_nLive, 0); }

  // Loads bytes into doc; TRUE on success.
  static bool Load(CQuibDoc& doc, const std::vector<uint8_t>& bytes) {
    CArchive ar(bytes);
    bool b = doc.Serialize(ar);
    // The result and the archive's failure flag must agree both ways: a refused file has to mark
    // the archive failed, and an accepted one must not.
    EXPECT_EQ(b, !ar.Failed());
    return b;
  }
  static std::vector<uint8_t> Store(CQuibDoc& doc) {
    std::vector<uint8_t> data;
    EXPECT_TRUE(doc.StoreToBytes(data));
    return data;
  }

  CScopedHeadlessHost m_host;
};

// 66 bytes: count 2, descriptor 16 (new-class tag, schema and name length at 2 bytes each, then
// the 10 letters of CActionEnd), the End's block 16, two window rectangles 16 each.
TEST_F(DocumentFormat, NewDocumentSavedAtOnceIsThe66ByteFile) {
  CScratchDir dir;
  CFakeWindows windows;
  windows.m_rcMain = {10, 20, 810, 620};
  windows.m_rcControl = {0, 0, 400, 300};
  CQuibDoc doc;
  doc.SetWindows(&windows);
  ASSERT_TRUE(doc.OnNewDocument());
  EXPECT_FALSE(doc.IsModified());
  ASSERT_EQ(doc.m_list.GetCount(), 1);
  EXPECT_NE(dynamic_cast<CActionEnd*>(doc.m_list.GetAt(0)), nullptr);

  ASSERT_TRUE(doc.SaveToFile(dir / "new.quib"));
  EXPECT_EQ(ReadBytes(dir / "new.quib"), ReadBytes(kData + "/new_document.quib"));
  EXPECT_EQ(ReadBytes(dir / "new.quib").size(), 66u);
  // Nothing set these two members here; saving itself copied them from the windows.
  EXPECT_EQ(doc.m_rcMainFrame, CRect(10, 20, 810, 620));
  EXPECT_EQ(doc.m_rcControlFrame, CRect(0, 0, 400, 300));
}

TEST_F(DocumentFormat, WithoutWindowsTheRectanglesKeepTheirValues) {
  CFakeWindows windows;
  // The two windows are handled apart: with no main window its rectangle stays at 5, 6, 7, 8 while
  // the control rectangle is still taken from the window.
  windows.m_bHasMain = false;
  windows.m_rcControl = {1, 2, 3, 4};
  CQuibDoc doc;
  doc.OnNewDocument();
  doc.m_rcMainFrame = {5, 6, 7, 8};
  doc.SetWindows(&windows);
  doc.RecordWindowRects();
  EXPECT_EQ(doc.m_rcMainFrame, CRect(5, 6, 7, 8));
  EXPECT_EQ(doc.m_rcControlFrame, CRect(1, 2, 3, 4));

  CQuibDoc headless;
  headless.OnNewDocument();
  headless.m_rcMainFrame = {9, 9, 99, 99};
  headless.RecordWindowRects();
  std::vector<uint8_t> data = Store(headless);
  ASSERT_EQ(data.size(), 66u);
  // The main rectangle starts at byte 34, after the count (2), the End's descriptor (16) and its
  // block (16), and ends before byte 50.
  EXPECT_EQ(std::vector<uint8_t>(data.begin() + 34, data.begin() + 50), CBytes().Rect(9, 9, 99, 99).v);
}

// A class is described in full only at its first use; later objects give 0x8000 plus the index of
// that descriptor.
TEST_F(DocumentFormat, SecondGainTakesTheClassTag) {
  // Gain (class 1, object 2), Gain (tag 0x8001, object 3), End (class 4, object 5).
  CQuibDoc doc;
  auto* p1 = new CActionGain;
  auto* p2 = new CActionGain;
  p1->m_rcPanel = {10, 10, 260, 160};
  p1->m_dGain = 2.5;
  p2->m_dGain = 0.5;
  doc.m_list.AddTail(p1);
  doc.m_list.AddTail(p2);
  doc.m_list.AddTail(new CActionEnd);
  doc.m_rcMainFrame = {0, 0, 1024, 768};
  doc.m_rcControlFrame = {20, 20, 420, 320};
  const std::vector<uint8_t> golden = ReadBytes(kData + "/gain_gain_end.quib");
  EXPECT_EQ(Store(doc), golden);

  CQuibDoc loaded;
  ASSERT_TRUE(Load(loaded, golden));
  ASSERT_EQ(loaded.m_list.GetCount(), 3);
  auto* pGain = dynamic_cast<CActionGain*>(loaded.m_list.GetAt(1));
  ASSERT_NE(pGain, nullptr);
  // The second gain's value shows that the object read through the short tag got its own data, not
  // a copy of the first one's 2.5.
  EXPECT_EQ(pGain->m_dGain, 0.5);
  EXPECT_EQ(dynamic_cast<CActionGain*>(loaded.m_list.GetAt(0))->m_rcPanel, CRect(10, 10, 260, 160));
  EXPECT_NE(dynamic_cast<CActionEnd*>(loaded.m_list.GetAt(2)), nullptr);
  EXPECT_EQ(loaded.m_rcControlFrame, CRect(20, 20, 420, 320));
}

// CAction is the base of the other actions but also a storable class, so it needs its own name in
// the file and must come back as exactly that class.
TEST_F(DocumentFormat, TheBaseClassIsStoredAndLoadedUnderItsName) {
  CQuibDoc doc;
  auto* p1 = new CAction;
  auto* p2 = new CAction;
  p1->m_rcPanel = {1, 2, 3, 4};
  p2->m_rcPanel = {5, 6, 7, 8};
  doc.m_list.AddTail(p1);
  doc.m_list.AddTail(p2);
  doc.m_list.AddTail(new CActionEnd);
  EXPECT_EQ(Store(doc), ReadBytes(kData + "/action_action_end.quib"));

  CQuibDoc loaded;
  ASSERT_TRUE(Load(loaded, ReadBytes(kData + "/action_action_end.quib")));
  ASSERT_EQ(loaded.m_list.GetCount(), 3);
  EXPECT_EQ(ActionClassName(loaded.m_list.GetAt(0)), "CAction");
  EXPECT_EQ(ActionClassName(loaded.m_list.GetAt(1)), "CAction");
  EXPECT_EQ(loaded.m_list.GetAt(1)->m_rcPanel, CRect(5, 6, 7, 8));
}

TEST_F(DocumentFormat, IndicesCountClassesAndObjectsAlike) {
  // Probe (class 1, object 2), Probe (3), End (class 4, object 5), End (6), Probe (7).
  CBytes b;
  b.U16(5);
  b.NewClass("CActionProbe").Rect(1, 1, 1, 1).I32(10).Str("a");
  b.U16(0x8001).Rect(2, 2, 2, 2).I32(20).Str("b");
  b.NewClass("CActionEnd").EndBlock();
  // 0x8004 names the End descriptor: Probe's class and two objects took 1 to 3, so End's class is
  // 4. Counting classes alone would give 2.
  b.U16(0x8004).EndBlock();
  b.U16(0x8001).Rect(3, 3, 3, 3).I32(30).Str("c");
  b.Rect(100, 100, 900, 700).Rect(0, 0, 300, 200);

  CQuibDoc doc;
  ASSERT_TRUE(Load(doc, b.v));
  ASSERT_EQ(doc.m_list.GetCount(), 5);
  const char* kinds[] = {"CActionProbe", "CActionProbe", "CActionEnd", "CActionEnd", "CActionProbe"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(ActionClassName(doc.m_list.GetAt(i)), kinds[i]) << " i = " << i;
    // Steps are numbered from 1 in list order, whatever the class.
    EXPECT_EQ(doc.m_list.GetAt(i)->m_nStep, i + 1) << " i = " << i;
  }
  auto* pLast = dynamic_cast<CActionProbe*>(doc.m_list.GetAt(4));
  EXPECT_EQ(pLast->m_nValue, 30);
  EXPECT_EQ(pLast->m_strText, "c");
  EXPECT_EQ(doc.m_rcMainFrame, CRect(100, 100, 900, 700));
  EXPECT_EQ(doc.m_rcControlFrame, CRect(0, 0, 300, 200));
  // Written back the same way.
  EXPECT_EQ(Store(doc), b.v);
}

TEST_F(DocumentFormat, CountZeroLoadsAnEmptyList) {
  CQuibDoc doc;
  // Starts with the End of a new document, so an empty list afterwards shows that loading replaces
  // the old actions instead of adding to them.
  doc.OnNewDocument();
  ASSERT_TRUE(Load(doc, CBytes().U16(0).Rect(1, 2, 30, 40).Rect(0, 0, 0, 0).v));
  EXPECT_TRUE(doc.m_list.IsEmpty());
  EXPECT_EQ(doc.m_rcMainFrame, CRect(1, 2, 30, 40));
}

TEST_F(DocumentFormat, LoadingMovesWindowsNumbersStepsAndOpensPanels) {
  CBytes b;
  b.U16(3);
  b.NewClass("CActionProbe").Rect(10, 10, 210, 110).I32(1).Str("");
  b.U16(0x8001).Rect(20, 30, 220, 130).I32(2).Str("");
  b.NewClass("CActionEnd").EndBlock();
  // The main rectangle is empty and the control one is not, so one load covers both the skipped
  // and the performed window move.
  b.Rect(0, 0, 0, 0).Rect(5, 5, 405, 305);

  CFakeWindows windows;
  CQuibDoc doc;
  doc.SetWindows(&windows);
  ASSERT_TRUE(Load(doc, b.v));
  // An empty main rectangle leaves the main window where it is.
  EXPECT_EQ(windows.m_nMainMoves, 0);
  EXPECT_EQ(windows.m_nControlMoves, 1);
  EXPECT_EQ(windows.m_rcControl, CRect(5, 5, 405, 305));
  // Both probes have panels at their rectangles, captioned with their steps; the End has none.
  ASSERT_EQ(m_host->m_windows.size(), 2u);
  EXPECT_EQ(m_host->m_windows[0]->m_rc, CRect(10, 10, 210, 110));
  EXPECT_EQ(m_host->m_windows[1]->m_rc, CRect(20, 30, 220, 130));
  EXPECT_EQ(m_host->m_windows[1]->m_strCaption, "Step 2 : Action");
  EXPECT_FALSE(doc.m_list.GetAt(2)->HasWindow());
  EXPECT_EQ(doc.m_list.GetAt(2)->m_nStep, 3);
}

TEST_F(DocumentFormat, StringsInTheUtf16FormLoadAndAreWrittenAsBytes) {
  CBytes b;
  b.U16(1).NewClass("CActionProbe").Rect(0, 0, 1, 1).I32(5);
  // 0xFF followed by 0xFFFE marks 16-bit characters; the 3 after it counts characters, not bytes.
  // 0x263A has no one-byte form here and becomes '?', so storing again does not bring it back.
  b.U8(0xFF).U16(0xFFFE).U8(3).U16('O').U16('K').U16(0x263A);  // "OK" and a character outside one byte
  b.NoRects();
  CQuibDoc doc;
  ASSERT_TRUE(Load(doc, b.v));
  auto* p = dynamic_cast<CActionProbe*>(doc.m_list.GetAt(0));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->m_strText, "OK?");
  CBytes expected;
  expected.U16(1).NewClass("CActionProbe").Rect(0, 0, 1, 1).I32(5).Str("OK?").NoRects();
  EXPECT_EQ(Store(doc), expected.v);
}

TEST_F(DocumentFormat, LongStringsRoundTripWithTheirPrefixes) {
  // The lengths sit at the edges of the prefixes. 254 still fits one byte, while 255 is the escape
  // 0xFF. 65533 still fits 16 bits, while 65534 is 0xFFFE, the mark of the 16-bit character form,
  // and 70000 exceeds 16 bits.
  for (size_t n : {254u, 255u, 65533u, 65534u, 70000u}) {
    CQuibDoc doc;
    auto* p = new CActionProbe;
    p->m_strText = std::string(n, 'q');
    doc.m_list.AddTail(p);
    std::vector<uint8_t> data = Store(doc);
    CQuibDoc loaded;
    ASSERT_TRUE(Load(loaded, data)) << " n = " << n;
    EXPECT_EQ(dynamic_cast<CActionProbe*>(loaded.m_list.GetAt(0))->m_strText.size(), n);
  }
}

// 63 is the longest name accepted; the NameOf64Bytes case below holds the other side of the limit.
TEST_F(DocumentFormat, ClassNamesUpTo63BytesAreAccepted) {
  CBytes b;
  b.U16(1).NewClass(kName63).Rect(0, 0, 1, 1).I32(1).Str("").NoRects();
  CQuibDoc doc;
  ASSERT_TRUE(Load(doc, b.v));
  EXPECT_EQ(ActionClassName(doc.m_list.GetAt(0)), kName63);
  EXPECT_EQ(Store(doc), b.v);
}

struct CBadFile {
  // Becomes part of the test's name, so it must be unique and hold only characters GoogleTest
  // allows there.
  const char* pszName;
  std::vector<uint8_t> bytes;
};

std::vector<CBadFile> BadFiles() {
  // Takes its bytes by value and returns them with a valid probe body added, so calls can be
  // nested to build several probes.
  auto probe = [](CBytes b) { return b.Rect(0, 0, 1, 1).I32(1).Str("x"); };
  // Most entries are well formed but for one fault, so the refusal can be pinned on it.
  // GainWithSchemaOne, for example, carries a complete gain of 1.0 (its eight U8 bytes, low byte
  // first), leaving only the schema wrong. ClassTagNamingAnObject uses 0x8002, where index 2 is
  // the first End's object and not a class.
  std::vector<CBadFile> files = {
      {"Empty", {}},
      {"CountOnly", CBytes().U16(1).v},
      {"SchemaOne", CBytes().U16(1).NewClass("CActionEnd", 1).EndBlock().NoRects().v},
      {"GainWithSchemaOne", CBytes()
                                .U16(1)
                                .NewClass("CActionGain", 1)
                                .EndBlock()
                                .U8(0)
                                .U8(0)
                                .U8(0)
                                .U8(0)
                                .U8(0)
                                .U8(0)
                                .U8(0xF0)
                                .U8(0x3F)
                                .NoRects()
                                .v},
      {"UnknownClass", CBytes().U16(1).NewClass("CActionNothing").EndBlock().NoRects().v},
      {"NameOfOtherCase", CBytes().U16(1).NewClass("cactionend").EndBlock().NoRects().v},
      {"NameOf64Bytes", probe(CBytes().U16(1).NewClass(kName64)).NoRects().v},
      {"NameLongerThanFile", CBytes().U16(1).U16(0xFFFF).U16(0).U16(40).Raw("CActionEnd").v},
      {"NullObject", CBytes().U16(1).U16(0x0000).EndBlock().NoRects().v},
      {"ObjectReference", CBytes().U16(2).NewClass("CActionEnd").EndBlock().U16(0x0002).EndBlock().NoRects().v},
      {"BigObjectTag", CBytes().U16(1).U16(0x7FFF).I32(1).EndBlock().NoRects().v},
      {"ClassIndexZero", CBytes().U16(1).U16(0x8000).EndBlock().NoRects().v},
      {"ClassIndexNotYetGiven", CBytes().U16(1).U16(0x8001).EndBlock().NoRects().v},
      {"ClassTagNamingAnObject", CBytes().U16(2).NewClass("CActionEnd").EndBlock().U16(0x8002).EndBlock().NoRects().v},
      {"CountAboveEntries", CBytes().U16(2).NewClass("CActionEnd").EndBlock().NoRects().v},
      {"BlockCutShort", CBytes().U16(1).NewClass("CActionEnd").Rect(50, 50, 300, 200).v},
      {"StringLongerThanFile",
       CBytes().U16(1).NewClass("CActionProbe").Rect(0, 0, 1, 1).I32(1).U8(200).Raw("ab").NoRects().v},
      {"RectanglesMissing", CBytes().U16(1).NewClass("CActionEnd").EndBlock().Rect(0, 0, 0, 0).v},
      {"ProbesThenBadTag", probe(probe(CBytes().U16(3).NewClass("CActionProbe")).U16(0x8001)).U16(0x0001).NoRects().v},
  };
  return files;
}

// Deriving from DocumentFormat gives the bad files the leak check in TearDown too, which matters
// for ProbesThenBadTag, where two probes are read before the fault.
class DocumentBadFile : public DocumentFormat, public ::testing::WithParamInterface<CBadFile> {};

TEST_P(DocumentBadFile, IsRefusedAndChangesNothing) {
  CQuibDoc doc;
  doc.OnNewDocument();
  doc.m_rcMainFrame = {1, 1, 2, 2};
  CAction* pEnd = doc.m_list.GetAt(0);
  EXPECT_FALSE(Load(doc, GetParam().bytes));
  ASSERT_EQ(doc.m_list.GetCount(), 1);
  // Compares the pointer, not just the class: the old action must survive, so a load may not clear
  // the list before the whole file has been read.
  EXPECT_EQ(doc.m_list.GetAt(0), pEnd);
  EXPECT_EQ(doc.m_rcMainFrame, CRect(1, 1, 2, 2));
  // No panel may open for an action of a file that is refused later on.
  EXPECT_TRUE(m_host->m_windows.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, DocumentBadFile, ::testing::ValuesIn(BadFiles()),
                         [](const auto& info) { return std::string(info.param.pszName); });

TEST_F(DocumentFormat, EveryShortenedFileIsRefused) {
  CBytes b;
  b.U16(3).NewClass("CActionProbe").Rect(1, 2, 3, 4).I32(-1).Str("text");
  // The 300-byte string uses the longer prefix (0xFF, then a 16-bit length), so some cuts fall
  // inside that prefix as well as inside tags, names and rectangles.
  b.U16(0x8001).Rect(1, 2, 3, 4).I32(2).U8(0xFF).U16(300).Raw(std::string(300, 'z'));
  b.NewClass("CActionEnd").EndBlock().Rect(1, 2, 3, 4).Rect(5, 6, 7, 8);
  CQuibDoc whole;
  // The whole file must load first; otherwise the refusals below would prove nothing about the
  // missing bytes.
  ASSERT_TRUE(Load(whole, b.v));
  for (size_t n = 0; n < b.size(); ++n) {
    CQuibDoc doc;
    std::vector<uint8_t> cut(b.v.begin(), b.v.begin() + static_cast<long>(n));
    EXPECT_FALSE(Load(doc, cut)) << " length " << n;
    EXPECT_TRUE(doc.m_list.IsEmpty());
  }
}

TEST_F(DocumentFormat, ACountTheBytesCannotHoldIsRefusedBeforeAnythingIsMade) {
  CBytes b;
  b.U16(0xFFFF).NewClass("CActionProbe").Rect(0, 0, 1, 1).I32(1).Str("").NoRects();
  CQuibDoc doc;
  EXPECT_FALSE(Load(doc, b.v));
  // 65535 entries need at least a 2-byte tag each, far more than these bytes hold. The probe in
  // front is valid, so a reader that began making objects would show a count of 1 here.
  EXPECT_EQ(CActionProbe::s_nMade, 0);
}

// The End class takes index 1, its object 2; each further End takes one object index.
std::vector<uint8_t> EndsThenNewClass(int nMoreEnds) {
  CBytes b;
  // The count covers the first End, the further Ends and the two CActions at the tail.
  b.U16(static_cast<uint16_t>(nMoreEnds + 3)).NewClass("CActionEnd").EndBlock();
  for (int i = 0; i < nMoreEnds; ++i) b.U16(0x8001).EndBlock();
  b.NewClass("CAction").Rect(0, 0, 1, 1);
  // The Ends use indices up to 2 + nMoreEnds, so CAction's descriptor is 3 + nMoreEnds and this
  // tag refers back to it. With 32764 the tag would be 0xFFFF, the same value that announces a new
  // class.
  b.U16(static_cast<uint16_t>(0x8000 + 3 + nMoreEnds)).Rect(0, 0, 1, 1);
  return b.NoRects().v;
}

TEST_F(DocumentFormat, ReaderRefusesANewClassOnceTheCounterPassed32766) {
  // 32763 more Ends: the counter stands at 32766 at the descriptor, which
  // takes index 32766 (tag 0xFFFE names it).
  CQuibDoc doc;
  ASSERT_TRUE(Load(doc, EndsThenNewClass(32763)));
  // The two CActions take indices 32767 and 32768 and still load: the reader's limit applies to
  // new classes, not to objects.
  EXPECT_EQ(doc.m_list.GetCount(), 32766);
  EXPECT_EQ(ActionClassName(doc.m_list.GetAt(32765)), "CAction");
  CQuibDoc refused;
  EXPECT_FALSE(Load(refused, EndsThenNewClass(32764)));
}

TEST_F(DocumentFormat, AnUnregisteredClassIsNotWrittenUnderTheBaseName) {
  // Derives from CAction without being registered. Storing it as CAction would lose its real class
  // on the next load, so the whole store has to fail.
  struct CUnregistered : CAction {};
  CQuibDoc doc;
  doc.OnNewDocument();
  doc.m_list.Insert(new CUnregistered, doc.m_list.GetAt(0));
  std::vector<uint8_t> data;
  EXPECT_FALSE(doc.StoreToBytes(data));
}

TEST_F(DocumentFormat, WriterFailsWhenTheCounterWouldPass32766) {
  CQuibDoc doc;
  // The class takes index 1 and the 32764 Ends take 2 to 32765, leaving the counter at 32766. One
  // more End would move it to 32767, which the writer refuses even though no new class follows; it
  // is stricter than the reader.
  for (int i = 0; i < 32764; ++i) doc.m_list.AddTail(new CActionEnd);
  std::vector<uint8_t> data;
  EXPECT_TRUE(doc.StoreToBytes(data));
  doc.m_list.AddTail(new CActionEnd);
  EXPECT_FALSE(doc.StoreToBytes(data));
}

}  // namespace
