// The host of the machine the program was built for: a POSIX terminal or a Windows console.
// Each host folder (host/posix, host/windows) defines MakeRealHost; main.cpp installs what it
// gives.
#pragma once

#include <memory>

#include "host/host.h"

namespace cuebatch {

// opens_screens: the setup screens are to run (a host that cannot show them may refuse).
std::unique_ptr<Host> MakeRealHost(bool opens_screens);

}  // namespace cuebatch
