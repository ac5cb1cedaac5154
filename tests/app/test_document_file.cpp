/*
 * Saves and loads CQuibDoc documents in a scratch folder and compares the files with the bytes
 * StoreToBytes gives for the same document. The failure tests provoke real operating system errors
 * and then check the one message the headless host recorded, the modified flag, the path name and
 * what is left in the folder. Together they hold saving and loading to one rule: an operation that
 * fails changes neither the document nor the files already there.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "app/QuibDoc.h"
#include "framework/HeadlessHost.h"
#include "tests/app/DocTestSupport.h"

namespace {

class DocumentFile : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTestClasses(); }

  // A document with one probe (carrying strText) and the End.
  static void Fill(CQuibDoc& doc, const std::string& strText) {
    // A new document has the End at index 0, so inserting before it puts the probe first. The list
    // is changed directly, past the document, hence the flag set by hand.
    doc.OnNewDocument();
    auto* p = new CActionProbe;
    p->m_strText = strText;
    doc.m_list.Insert(p, doc.m_list.GetAt(0));
    doc.SetModifiedFlag();
  }
  std::vector<uint8_t> Bytes(CQuibDoc& doc) {
    std::vector<uint8_t> data;
    EXPECT_TRUE(doc.StoreToBytes(data));
    return data;
  }
  // Clears the messages at the end, so that each call counts from zero and a test can check
  // several failures in turn. A failed assertion leaves only this helper, not the test.
  void ExpectOneMessage(const std::string& strText) {
    ASSERT_EQ(m_host->m_messages.size(), 1u);
    EXPECT_EQ(m_host->m_messages[0], strText);
    EXPECT_EQ(m_host->m_messageTypes[0], unsigned(MB_OK | MB_ICONWARNING));
    m_host->ClearMessages();
  }

  CScopedHeadlessHost m_host;
  CScratchDir m_dir;
};

TEST_F(DocumentFile, SaveThenLoadGivesTheSameDocument) {
  CQuibDoc doc;
  Fill(doc, "first");
  const std::string strPath = m_dir / "chain.quib";
  ASSERT_TRUE(doc.SaveToFile(strPath));
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(doc.GetPathName(), strPath);
  EXPECT_EQ(doc.GetTitle(), "chain.quib");
  EXPECT_EQ(ReadBytes(strPath), Bytes(doc));
  // Nothing but the document is left in the folder.
  EXPECT_EQ(m_dir.Names(), std::vector<std::string>{"chain.quib"});

  CQuibDoc loaded;
  loaded.OnNewDocument();
  // Set so that the load has a flag to clear.
  loaded.SetModifiedFlag();
  ASSERT_TRUE(loaded.LoadFromFile(strPath));
  EXPECT_FALSE(loaded.IsModified());
  EXPECT_EQ(loaded.GetTitle(), "chain.quib");
  EXPECT_EQ(Bytes(loaded), Bytes(doc));
  EXPECT_TRUE(m_host->m_messages.empty());
}

TEST_F(DocumentFile, NewDocumentsAreTitledWithARunningNumber) {
  CQuibDoc a, b;
  a.OnNewDocument();
  b.OnNewDocument();
  ASSERT_EQ(a.GetTitle().rfind("Quib", 0), 0u);
  // The digits after the four letters of "Quib". The number depends on the documents made earlier
  // in this process, so only the step from one to the next is fixed.
  int nA = std::stoi(a.GetTitle().substr(4));
  EXPECT_GE(nA, 1);
  EXPECT_EQ(b.GetTitle(), "Quib" + std::to_string(nA + 1));
  EXPECT_TRUE(b.GetPathName().empty());
}

TEST_F(DocumentFile, SavingReplacesTheOldFileAndKeepsItsMode) {
  const std::string strPath = m_dir / "chain.quib";
  WriteBytes(strPath, std::vector<uint8_t>(500, 0xAA));
  // A mode that neither mkstemp (0600) nor a new file under the usual umask (0644) would have, so
  // finding it afterwards shows that it was carried over.
  ASSERT_EQ(chmod(strPath.c_str(), 0640), 0);
  CQuibDoc doc;
  Fill(doc, "second");
  ASSERT_TRUE(doc.SaveToFile(strPath));
  EXPECT_EQ(ReadBytes(strPath), Bytes(doc));
  struct stat st {};
  ASSERT_EQ(stat(strPath.c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also holds.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(m_dir.Names().size(), 1u);
}

TEST_F(DocumentFile, SavingThroughALinkUpdatesTheLinkedFile) {
  const std::string strTarget = m_dir / "real.quib";
  const std::string strLink = m_dir / "link.quib";
  WriteBytes(strTarget, {1, 2, 3});
  ASSERT_EQ(symlink(strTarget.c_str(), strLink.c_str()), 0);
  CQuibDoc doc;
  Fill(doc, "linked");
  ASSERT_TRUE(doc.SaveToFile(strLink));
  struct stat st {};
  // lstat looks at the link itself. Renaming a new file onto the link's name would have left a
  // regular file here and the old bytes in the target.
  ASSERT_EQ(lstat(strLink.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadBytes(strTarget), Bytes(doc));
}

TEST_F(DocumentFile, AFailedWriteLeavesTheOldFileAndTheDocumentModified) {
  const std::string strPath = m_dir / "chain.quib";
  const std::vector<uint8_t> old(40, 0x55);
  WriteBytes(strPath, old);
  CQuibDoc doc;
  Fill(doc, std::string(1000, 'w'));

  // Files of this process may not grow past 100 bytes: the write fails.
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit small = saved;
  // Only the soft limit is lowered; an ordinary process could not raise the hard one again.
  small.rlim_cur = 100;
  // Growing a file past the limit raises SIGXFSZ, which by default ends the process. Ignored, it
  // lets the write fail with EFBIG, the error the message names.
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  bool bSaved = doc.SaveToFile(strPath);
  // Undone before any check, since the limit holds for the whole process, test output to a file
  // and later tests included.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(bSaved);
  ExpectOneMessage("Failed to save document (File too large).");
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(ReadBytes(strPath), old);
  EXPECT_EQ(m_dir.Names(), std::vector<std::string>{"chain.quib"});
  // A failed save does not give the document the name it was tried with.
  EXPECT_TRUE(doc.GetPathName().empty());
}

TEST_F(DocumentFile, SaveErrorsNameTheProblem) {
  CQuibDoc doc;
  Fill(doc, "x");
  const std::string strMissing = m_dir / "no-such-folder/chain.quib";
  EXPECT_FALSE(doc.SaveToFile(strMissing));
  ExpectOneMessage("The folder of " + strMissing + " was not found.");

  const std::string strFolder = m_dir / "folder.quib";
  ASSERT_EQ(mkdir(strFolder.c_str(), 0755), 0);
  EXPECT_FALSE(doc.SaveToFile(strFolder));
  ExpectOneMessage(strFolder + " is a folder, not a document.");
  EXPECT_TRUE(doc.IsModified());

  if (geteuid() != 0) {  // root may write anything
    const std::string strReadOnly = m_dir / "locked.quib";
    WriteBytes(strReadOnly, {9});
    ASSERT_EQ(chmod(strReadOnly.c_str(), 0444), 0);
    EXPECT_FALSE(doc.SaveToFile(strReadOnly));
    ExpectOneMessage("Access to " + strReadOnly + " was denied.");
    EXPECT_EQ(ReadBytes(strReadOnly), std::vector<uint8_t>{9});
  }
}

TEST_F(DocumentFile, ADocumentTheCounterCannotNumberIsNotSaved) {
  CQuibDoc doc;
  doc.OnNewDocument();
  // With the End that makes 32766 entries. The refusal comes from storing and not from the system,
  // so its message has no reason in brackets, and no file is left, not even a temporary one.
  for (int i = 0; i < 32765; ++i) doc.m_list.AddTail(new CAction);
  doc.SetModifiedFlag();
  const std::string strPath = m_dir / "big.quib";
  EXPECT_FALSE(doc.SaveToFile(strPath));
  ExpectOneMessage("Failed to save document.");
  EXPECT_TRUE(doc.IsModified());
  EXPECT_TRUE(m_dir.Names().empty());
}

TEST_F(DocumentFile, LoadErrorsGiveTheirMessagesAndOpenNothing) {
  const std::string strGarbage = m_dir / "garbage.quib";
  WriteBytes(strGarbage, {0x01, 0x00, 0x12, 0x34});
  const std::string strMissing = m_dir / "missing.quib";
  const std::string strFolder = m_dir / "folder.quib";
  ASSERT_EQ(mkdir(strFolder.c_str(), 0755), 0);

  struct {
    std::string strPath, strMessage;
  } cases[] = {
      {strGarbage, "Unexpected file format."},
      {strMissing, strMissing + " was not found."},
      {strFolder, strFolder + " is a folder, not a document."},
  };
  // Each document is filled and modified first, so that a load that emptied it before failing
  // would show in its bytes.
  for (const auto& c : cases) {
    CQuibDoc doc;
    Fill(doc, "kept");
    std::vector<uint8_t> before = Bytes(doc);
    EXPECT_FALSE(doc.LoadFromFile(c.strPath)) << c.strPath;
    ExpectOneMessage(c.strMessage);
    EXPECT_EQ(Bytes(doc), before);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(doc.GetPathName().empty());
  }
  // The documents of the loop are gone by now, so a probe still alive would be one that a load or
  // a document failed to free.
  EXPECT_EQ(CActionProbe::s_nLive, 0);
}

// Loading costs little more than what the document holds: nothing is read
// whole before parsing, nor copied. Measured in a child so that its peak is
// its own.
TEST_F(DocumentFile, LoadingALargeDocumentPeaksNearItsSize) {
  constexpr size_t kText = 64u << 20;
  const std::string strPath = m_dir / "large.quib";
  {
    // In a block of its own, so that this document's 64 MB are freed before the fork and are not
    // part of what the child starts with.
    CQuibDoc doc;
    Fill(doc, std::string(kText, 't'));
    ASSERT_TRUE(doc.SaveToFile(strPath));
  }
  m_host->ClearMessages();
  const pid_t pid = fork();
  if (pid == 0) {
    // The peak before the load is subtracted, which leaves the growth the load caused.
    struct rusage before {}, after {};
    getrusage(RUSAGE_SELF, &before);
    CQuibDoc doc;
    const bool bLoaded = doc.LoadFromFile(strPath);
    getrusage(RUSAGE_SELF, &after);
    const auto* p = dynamic_cast<CActionProbe*>(doc.m_list.GetAt(0));
    // _exit throughout, so that the child never returns into the test framework as a second copy
    // of the run.
    if (!bLoaded || !p || p->m_strText.size() != kText) _exit(255);
    // ru_maxrss is in kilobytes on Linux, so the shift gives megabytes: a growth of 70000 becomes
    // 68. An exit status has only 8 bits and 255 means not loaded, hence the cap at 254.
    _exit(static_cast<int>(std::min<long>((after.ru_maxrss - before.ru_maxrss) >> 10, 254)));
  }
  int nWait = 0;
  ASSERT_EQ(waitpid(pid, &nWait, 0), pid);
  ASSERT_TRUE(WIFEXITED(nWait));
  const int nGrownMB = WEXITSTATUS(nWait);
  ASSERT_NE(nGrownMB, 255) << "not loaded";
  // 64 for the text itself and 16 to spare; a second copy of the text would need about 128.
  EXPECT_LT(nGrownMB, 64 + 16) << "MB more at the peak for a 64 MB document";
}

TEST_F(DocumentFile, SavingThroughADanglingLinkCreatesItsTarget) {
  ASSERT_EQ(mkdir((m_dir / "sub").c_str(), 0755), 0);
  const std::string strLink = m_dir / "sub/link.quib";
  // A relative target counts from the link's folder, so from sub it leads to target.quib in the
  // scratch folder, wherever the process runs.
  ASSERT_EQ(symlink("../target.quib", strLink.c_str()), 0);
  CQuibDoc doc;
  Fill(doc, "through");
  ASSERT_TRUE(doc.SaveToFile(strLink));
  struct stat st {};
  ASSERT_EQ(lstat(strLink.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadBytes(m_dir / "target.quib"), Bytes(doc));

  // Links that lead round in a loop are left as they are.
  ASSERT_EQ(symlink("loop-b", (m_dir / "loop-a").c_str()), 0);
  ASSERT_EQ(symlink("loop-a", (m_dir / "loop-b").c_str()), 0);
  m_host->ClearMessages();
  EXPECT_FALSE(doc.SaveToFile(m_dir / "loop-a"));
  ExpectOneMessage("Failed to save document (Too many levels of symbolic links).");
  ASSERT_EQ(lstat((m_dir / "loop-a").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// A name with a NUL in it would open the name before the NUL.
TEST_F(DocumentFile, ANameWithANulIsRefused) {
  const std::string strShort = m_dir / "a";
  WriteBytes(strShort, {1, 2, 3});
  // Built from a counted string, since a literal would end at the NUL. System calls would see only
  // the path of "a", whose bytes are checked below.
  const std::string strNul = strShort + std::string(1, '\0') + "b.quib";
  CQuibDoc doc;
  Fill(doc, "x");
  EXPECT_FALSE(doc.SaveToFile(strNul));
  ExpectOneMessage("Failed to save document (Invalid argument).");
  EXPECT_FALSE(doc.LoadFromFile(strNul));
  ExpectOneMessage("Failed to open document (Invalid argument).");
  EXPECT_EQ(ReadBytes(strShort), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(m_dir.Names(), std::vector<std::string>{"a"});
}

TEST_F(DocumentFile, APipeIsNeitherReadNorReplaced) {
  const std::string strPipe = m_dir / "pipe.quib";
  // Opening a pipe for reading normally waits for a writer, and there is none: a load that simply
  // opened it would hang the test.
  ASSERT_EQ(mkfifo(strPipe.c_str(), 0600), 0);
  CQuibDoc doc;
  Fill(doc, "x");
  EXPECT_FALSE(doc.SaveToFile(strPipe));
  ExpectOneMessage("Failed to save document (it is not a regular file).");
  EXPECT_FALSE(doc.LoadFromFile(strPipe));
  // Looked at before ExpectOneMessage, which clears what the host recorded.
  ASSERT_EQ(m_host->m_messageSources.size(), 1u);
  EXPECT_EQ(m_host->m_messageSources[0], strPipe) << "the message names the document";
  ExpectOneMessage("Failed to open document (it is not a regular file).");
  struct stat st {};
  ASSERT_EQ(lstat(strPipe.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// Temporary files of saves killed before their rename are removed by the
// next save of that document; a save still writing (its file locked), other
// documents' files and names not of our making stay.
TEST_F(DocumentFile, TheNextSaveRemovesTemporariesOfKilledSaves) {
  const std::string strPath = m_dir / "chain.quib";
  const std::vector<std::string> stale = {".chain.quib.Ab3xY9", ".chain.quib.000000"};
  // Each name misses by one thing: the first is locked, the second belongs to another document,
  // the third has five characters at the end instead of six, the fourth has a character that is no
  // letter or digit, and the last lacks the leading dot.
  const std::vector<std::string> kept = {".chain.quib.busy01", ".other.quib.Ab3xY9", ".chain.quib.Ab3xY",
                                         ".chain.quib.Ab-xY9", "chain.quib.Ab3xY9"};
  // Stale and kept files get the same old time, so age cannot be what tells them apart.
  const timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
  for (const auto& strName : stale) {
    WriteBytes(m_dir / strName, std::vector<uint8_t>(100, 1));
    ASSERT_EQ(utimensat(AT_FDCWD, (m_dir / strName).c_str(), past, 0), 0);
  }
  for (const auto& strName : kept) {
    WriteBytes(m_dir / strName, {2});
    ASSERT_EQ(utimensat(AT_FDCWD, (m_dir / strName).c_str(), past, 0), 0);
  }
  // flock needs no write access, and its lock belongs to this opening of the file. It therefore
  // also holds against another opening in the same process, which is how the save meets it.
  const int fdBusy = open((m_dir / ".chain.quib.busy01").c_str(), O_RDONLY);
  ASSERT_GE(fdBusy, 0);
  ASSERT_EQ(flock(fdBusy, LOCK_EX), 0);

  CQuibDoc doc;
  Fill(doc, "saved");
  ASSERT_TRUE(doc.SaveToFile(strPath));
  // Closing gives up the lock, so it must come after the save.
  close(fdBusy);
  std::vector<std::string> expected = kept;
  expected.push_back("chain.quib");
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> names = m_dir.Names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, expected);
}

}  // namespace
