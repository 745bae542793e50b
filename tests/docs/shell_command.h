// Shell commands for the tests of the documentation, the package and the demo directory, and a
// scratch directory for them.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "support/process.h"

namespace cuebatch::testing {

// Runs command through /bin/sh and collects what it writes to standard output.
inline ChildRun RunShellCommand(const std::string& command) {
  ChildOptions options;
  options.errors_apart = true;
  return RunChild({"/bin/sh", "-c", command}, options);
}

// Whether a program of this name is on PATH.
inline bool HaveProgram(const std::string& name) {
  return RunShellCommand("command -v " + name + " >/dev/null 2>&1").exit_code == 0;
}

// A fresh directory under /tmp, removed with everything in it at the end of the test.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    char pattern[] = "/tmp/cuebatch-docs-XXXXXX";
    if (const char* made = ::mkdtemp(pattern)) path_ = made;
  }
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

}  // namespace cuebatch::testing
