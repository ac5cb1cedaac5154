// Files a document names are also found beside the document, so that
// examples and folders that were moved open anywhere.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "app/AvailableProcesses.h"
#include "app/QuibDoc.h"
#include "framework/HeadlessHost.h"
#include "modules/audio/ActionWaveFile.h"
#include "tests/app/DocTestSupport.h"
#include "tests/modules/audio/AudioTestSupport.h"

namespace {

// Runs from another folder than the document's.
struct CInFolder {
  explicit CInFolder(const std::filesystem::path& p) : m_old(std::filesystem::current_path()) {
    std::filesystem::current_path(p);
  }
  ~CInFolder() { std::filesystem::current_path(m_old); }
  std::filesystem::path m_old;
};

TEST(DocumentFolder, AStoredFileIsFoundBesideTheDocument) {
  RegisterAllActionClasses();
  CScopedHeadlessHost host;
  host->m_bQuiet = true;
  CScratchDir docs, elsewhere;
  std::filesystem::create_directory(docs.m_path / "sub");
  const auto wave = audiotest::MakeWave(11025, 16, 1, audiotest::Pcm16(std::vector<int16_t>(600, 1000)));
  audiotest::WriteFile(docs / "rec.wav", wave);
  audiotest::WriteFile(docs / "sub/in-sub.wav", wave);
  audiotest::WriteFile(elsewhere / "rec.wav", wave);

  struct {
    std::string strStored;
    std::string strFound;  // relative to the document's folder; "" when not found there
    bool bStarts;
  } cases[] = {
      {"rec.wav", "rec.wav", true},                           // relative: beside the document
      {"sub/in-sub.wav", "sub/in-sub.wav", true},             // a relative folder below it
      {"/no/such/folder/rec.wav", "rec.wav", true},           // moved: the file's name beside it
      {"/no/such/folder/missing.wav", "", false},             // nowhere: refused as before
      {(elsewhere / "rec.wav"), "", true},                    // found as given: that one
  };
  for (const auto& c : cases) {
    CQuibDoc doc;
    doc.OnNewDocument();
    auto* pSource = new CActionWaveFile;
    pSource->m_strPath = c.strStored;
    doc.m_list.Insert(pSource, doc.m_list.GetAt(0));
    ASSERT_TRUE(doc.SaveToFile(docs / "doc.quib"));

    CInFolder cwd(elsewhere.m_path / "..");
    CQuibDoc loaded;
    ASSERT_TRUE(loaded.LoadFromFile(docs / "doc.quib"));
    auto* p = dynamic_cast<CActionWaveFile*>(loaded.m_list.GetAt(0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_strPath, c.strStored) << "the document keeps what it stored";
    const std::string strWant = c.strFound.empty() ? c.strStored : (docs.m_path / c.strFound).string();
    EXPECT_EQ(p->ResolvedPath(p->m_strPath), strWant) << c.strStored;
    EXPECT_EQ(p->Start(1, false), c.bStarts) << c.strStored;
    p->Stop();
    // Saved again, the stored path is unchanged.
    ASSERT_TRUE(loaded.SaveToFile(docs / "again.quib"));
    EXPECT_EQ(ReadBytes(docs / "again.quib"), ReadBytes(docs / "doc.quib")) << c.strStored;
  }
}

}  // namespace
