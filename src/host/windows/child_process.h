// Child programs on Windows: the command line built from an argument list, and the program
// started with CreateProcessW and waited for.
//
// A command processor line ({comspec, "/C", line}) becomes "comspec" /S /C "line": with /S,
// cmd.exe takes off only the outer pair of quotes, so the line's own quotes pass verbatim. Any
// other argument list is quoted as the C runtime splits it again.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "host/host.h"

namespace cuebatch {

std::wstring ChildCommandLine(const std::vector<std::string>& argv);

// The standard handles a child gets; null ones are inherited from the program.
struct ChildHandles {
  HANDLE input = nullptr;
  HANDLE output = nullptr;
  HANDLE error = nullptr;
};

// Starts argv (UTF-8 texts). On success the process handle is stored in *process.
SpawnResult StartChildProcess(const std::vector<std::string>& argv, const ChildHandles& handles,
                              HANDLE* process);
// Starts argv and waits for it.
ChildOutcome RunChildProcess(const std::vector<std::string>& argv);

}  // namespace cuebatch
