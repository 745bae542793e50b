// Starting a child program: vfork and execve, the child's signals set up between the two.
//
// posix_spawn does the same, but its child looks at every one of the 64 signals before the
// program starts; a run starts a program per event, and the few signals this program handles
// are all that need resetting.
#pragma once

#include <sys/types.h>

#include <vector>

namespace cuebatch {

// What a child gets besides its arguments; by default the program's own standard input and
// output and environment.
struct ChildSetup {
  int input = -1;   // becomes the child's standard input when 0 or more
  int output = -1;  // becomes its standard output
  char* const* environment = nullptr;
  // Run instead when argv[0] is no format the system starts (ENOEXEC): the shell and the file,
  // as execvp does.
  char* const* fallback = nullptr;
  // The process group the child joins: -1 the program's own, 0 a new one that it leads.
  pid_t process_group = -1;
};

// Starts argv[0] (a path) with argv and the environment. In the child the given signals are
// set to their default action and no signal is blocked. Returns 0 and the child's pid, or the
// errno of the failed start (ENOENT, ENOEXEC, EACCES ...); a child that could not start has
// already been reaped. The descriptors of setup must be 3 or more.
int StartChild(char* const argv[], const std::vector<int>& default_signals, pid_t* pid,
               const ChildSetup& setup = {});

}  // namespace cuebatch
