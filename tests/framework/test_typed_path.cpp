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
