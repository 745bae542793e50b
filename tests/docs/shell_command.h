// Runs a shell command for the tests of the documentation and the demo directory.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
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

}  // namespace cuebatch::testing
