// What a name typed into a file panel means, and when it cannot be used.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "framework/TypedPath.h"

TEST(TypedPath, TheNameShownKeepsThePendingPathOtherNamesAreFiles) {
  const char* pszHome = getenv("HOME");
  const std::string strHome = pszHome ? pszHome : "";
  setenv("HOME", "/home/op", 1);
  struct Row {
    const char *typed, *pending, *folder, *want;
  } rows[] = {
      {"", "/rec/a.wav", "/doc", "/rec/a.wav"},                   // nothing typed
      {"a.wav", "/rec/a.wav", "/doc", "/rec/a.wav"},              // the pending file's own name
      {"  b.wav ", "/rec/a.wav", "/doc", "/rec/b.wav"},           // beside the file before
      {"sub/b.wav", "/rec/a.wav", "/doc", "/rec/sub/b.wav"},
      {"b.wav", "", "/doc", "/doc/b.wav"},                        // no file yet: the document's folder
      {"b.wav", "", "", "b.wav"},                                 // neither: as typed
      {"/tmp/c.wav", "/rec/a.wav", "/doc", "/tmp/c.wav"},         // a whole path
      {"~/c.wav", "/rec/a.wav", "/doc", "/home/op/c.wav"},        // the home folder
      {"/rec/a.wav", "/rec/a.wav", "/doc", "/rec/a.wav"},
      {"b.wav", "/a.wav", "/doc", "/b.wav"},                      // a file in the root folder
  };
  for (const Row& r : rows) EXPECT_EQ(TypedFilePath(r.typed, r.pending, r.folder), r.want) << r.typed << " | " << r.pending;
  if (pszHome)
    setenv("HOME", strHome.c_str(), 1);
  else
    unsetenv("HOME");
}

TEST(TypedPath, AFileToReadMustBeThereAFileToWriteNeedsItsFolder) {
  const std::filesystem::path d = std::filesystem::temp_directory_path() / "quib_typed_path";
  std::filesystem::create_directories(d);
  const std::string f = (d / "here.wav").string();
  std::ofstream(f) << "x";
  EXPECT_EQ(TypedFileProblem(f, false), "");
  EXPECT_EQ(TypedFileProblem((d / "gone.wav").string(), false),
            "The file \"" + (d / "gone.wav").string() + "\" cannot be used: No such file or directory.");
  EXPECT_EQ(TypedFileProblem(d.string(), false), "\"" + d.string() + "\" is not a file.");
  EXPECT_EQ(TypedFileProblem((d / "new.wav").string(), true), "");
  EXPECT_EQ(TypedFileProblem((d / "no" / "new.wav").string(), true),
            "The folder \"" + (d / "no").string() + "\" for \"new.wav\" does not exist.");
  EXPECT_EQ(TypedFileProblem(d.string(), true), "\"" + d.string() + "\" is a folder, not a file.");
  std::filesystem::remove_all(d);
}

TEST(TypedPath, AnApplyKeepsThePendingFileUnlessAnotherUsableOneIsTyped) {
  const std::filesystem::path d = std::filesystem::temp_directory_path() / "quib_typed_accept";
  std::filesystem::create_directories(d);
  const std::string strPending = (d / "a.wav").string(), strOther = (d / "b.wav").string();
  std::ofstream(strPending) << "x";
  std::ofstream(strOther) << "x";
  struct Row {
    const char *typed, *shown;
    bool write;
    std::string want;
    bool problem;
  } rows[] = {
      {"a", "a", false, strPending, false},                    // the title as shown, though no file "a"
      {"a.wav", "a", false, strPending, false},                // the pending file's own name
      {"b.wav", "a", false, strOther, false},                  // another file beside it
      {"gone.wav", "a", false, strPending, true},              // a file to read that is not there
      {"gone.wav", "a", true, (d / "gone.wav").string(), false},  // a new file to write
      {"no/new.wav", "a", true, strPending, true},             // no such folder
  };
  for (const Row& r : rows) {
    const TypedPathChoice c = AcceptTypedPath(r.typed, r.shown, strPending, "/doc", r.write);
    EXPECT_EQ(c.strPath, r.want) << r.typed;
    EXPECT_EQ(!c.strProblem.empty(), r.problem) << r.typed << ": " << c.strProblem;
  }
  std::filesystem::remove_all(d);
}
