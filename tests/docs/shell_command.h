// Shell commands for the tests of the documentation, the package and the demo directory, and a
// scratch directory for them.
#pragma once

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "support/process.h"
#include "support/scratch.h"

namespace cuebatch::testing {

// Runs command through /bin/sh and collects what it writes to standard output; it is killed
// after limit.
inline ChildRun RunShellCommand(const std::string& command,
                                std::chrono::milliseconds limit = ChildOptions{}.limit) {
  ChildOptions options;
  options.errors_apart = true;
  options.limit = limit;
  return RunChild({"/bin/sh", "-c", command}, options);
}

// Whether a program of this name is on PATH.
inline bool HaveProgram(const std::string& name) {
  return RunShellCommand("command -v " + name + " >/dev/null 2>&1").exit_code == 0;
}

}  // namespace cuebatch::testing
