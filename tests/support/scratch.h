// Scratch directories and environment settings for the tests, on either host.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

namespace cuebatch::testing {

// A new, empty directory of the system's temporary directory, made exclusively under a fresh
// name; an empty path when none could be made.
inline std::filesystem::path MakeScratchDirectory(std::string_view prefix) {
  static std::mt19937_64 names{std::random_device{}()};
  std::error_code error;
  const std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) return {};
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path dir =
        base / (std::string(prefix) + "-" + std::to_string(names() % 1000000000000ULL));
    // create_directory is false when the name was already there: then another is tried.
    if (std::filesystem::create_directory(dir, error)) return dir;
  }
  return {};
}

// A scratch directory (see MakeScratchDirectory), removed with everything in it when it goes.
class ScratchDirectory {
 public:
  explicit ScratchDirectory(std::string_view prefix = "cuebatch-test")
      : path_(MakeScratchDirectory(prefix)) {}
  ~ScratchDirectory() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline void SetEnvironment(const char* name, const std::string& value) {
#ifdef _WIN32
  ::_putenv_s(name, value.c_str());
#else
  ::setenv(name, value.c_str(), 1);
#endif
}

inline void UnsetEnvironment(const char* name) {
#ifdef _WIN32
  ::_putenv_s(name, "");
#else
  ::unsetenv(name);
#endif
}

}  // namespace cuebatch::testing
