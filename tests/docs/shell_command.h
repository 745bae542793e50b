// Shell commands for the tests of the documentation, the package and the demo directory, and a
// scratch directory for them.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "support/process.h"
#include "support/scratch.h"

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

}  // namespace cuebatch::testing
