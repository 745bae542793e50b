// Runs a shell command for the tests of the documentation, the package and the demo directory;
// a scratch directory and whole-file reads for them.
#pragma once

#include <stdlib.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace cuebatch::testing {

struct CommandResult {
  int exit_code;  // -1 when the command did not end normally
  std::string output;
};

// Runs command through /bin/sh and collects what it writes to standard output.
inline CommandResult RunShellCommand(const std::string& command) {
  CommandResult result{-1, {}};
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  std::array<char, 4096> buffer{};
  std::size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    result.output.append(buffer.data(), n);
  const int status = ::pclose(pipe);
  if (status != -1 && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  return result;
}

// Whether a program of this name is on PATH.
inline bool HaveProgram(const std::string& name) {
  return RunShellCommand("command -v " + name + " >/dev/null 2>&1").exit_code == 0;
}

// A word quoted for the shell.
inline std::string Quoted(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The whole of a file ("" when it cannot be read).
inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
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
