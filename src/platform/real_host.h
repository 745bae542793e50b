// The host of the machine the program was built for: a POSIX terminal or a Windows console.
// Each platform folder defines MakeRealHost; main.cpp installs what it gives.
#pragma once

#include <memory>

#include "platform/host.h"

namespace cuebatch {

std::unique_ptr<Host> MakeRealHost();

}  // namespace cuebatch
