// A small directory tree as a test writes it and reads it back: each entry a name and its bytes,
// a name that ends in "/" a directory.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/process.h"

namespace cuebatch::testing {

using FileTree = std::vector<std::pair<std::string, std::string>>;

inline void MakeTree(const std::filesystem::path& dir, const FileTree& entries) {
  for (const auto& [name, bytes] : entries) {
    if (name.back() == '/') {
      std::filesystem::create_directories(dir / name);
    } else {
      std::filesystem::create_directories((dir / name).parent_path());
      WriteBytes(dir / name, bytes);
    }
  }
}

// Every entry under dir (a directory with a trailing "/" and no bytes), sorted by name.
inline FileTree ReadTree(const std::filesystem::path& dir) {
  FileTree entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    const std::string name = std::filesystem::relative(entry.path(), dir).generic_string();
    if (entry.is_directory()) {
      entries.emplace_back(name + "/", "");
    } else {
      entries.emplace_back(name, ReadBytes(entry.path()));
    }
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

inline FileTree Sorted(FileTree entries) {
  std::sort(entries.begin(), entries.end());
  return entries;
}

}  // namespace cuebatch::testing
