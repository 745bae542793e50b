// The built program run to its end with its standard error read apart from its standard output,
// as a script that keeps a run's report apart from what the events print would run it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/scratch.h"

namespace cuebatch::testing {

struct SplitRun {
  int exit_code = -1;
  std::string output;  // standard output
  std::string errors;  // standard error
};

// Runs argv with options (its input, directory, environment, user), standard error going to a
// file of its own that is read afterwards.
inline SplitRun RunWithErrorsApart(const std::vector<std::string>& argv,
                                   const ChildOptions& options) {
  const ScratchDirectory aside("cuebatch-errors");
  // A run as nobody writes its errors there too.
  std::filesystem::permissions(aside.path(), std::filesystem::perms::all);
  const std::filesystem::path errors = aside.path() / "stderr";
  std::vector<std::string> shell = {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>" + ShellQuote(errors)};
  shell.insert(shell.end(), argv.begin(), argv.end());
  // As nobody, the program too runs from a copy everyone can reach.
  if (options.as_nobody) shell[3] = ProgramForEveryone(argv.front());
  const ChildRun run = RunChild(shell, options);
  return {run.exit_code, run.output, ReadBytes(errors)};
}

}  // namespace cuebatch::testing
