// Starting a child program: vfork and execve, the child's signals set up between the two.
//
// posix_spawn does the same, but its child looks at every one of the 64 signals before the
// program starts; a run starts a program per event, and the few signals this program handles
// are all that need resetting.
#pragma once

#include <sys/types.h>

#include <vector>

namespace cuebatch {

// Starts argv[0] (a path) with argv and the environment. In the child the given signals are
// set to their default action and no signal is blocked. Returns 0 and the child's pid, or the
// errno of the failed start (ENOENT, ENOEXEC, EACCES ...); a child that could not start has
// already been reaped.
int StartChild(char* const argv[], const std::vector<int>& default_signals, pid_t* pid);

}  // namespace cuebatch
