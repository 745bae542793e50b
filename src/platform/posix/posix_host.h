// The real machine: the clock, child programs, the printer and the end of the program on a
// POSIX host, with the screen and keys of a terminal (terminal.h).
#pragma once

#include <memory>

#include "platform/host.h"

namespace cuebatch {

std::unique_ptr<Host> MakePosixHost();

}  // namespace cuebatch
