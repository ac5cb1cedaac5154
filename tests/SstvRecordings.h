// Where the third-party SSTV recordings are: ../shared/recordings/sstv from
// the project's root, looked for above the source tree so that a worktree
// or a clone elsewhere finds them too. Empty when they are absent.
#pragma once

#include <filesystem>
#include <string>

inline std::string SstvRecordingsDir() {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(QUIB_TEST_DATA, ec);
  for (int i = 0; i < 8 && !p.empty(); ++i) {
    const std::filesystem::path cand = p / "shared" / "recordings" / "sstv";
    if (std::filesystem::is_directory(cand, ec)) return cand.string();
    if (p == p.parent_path()) break;
    p = p.parent_path();
  }
  return "";
}
