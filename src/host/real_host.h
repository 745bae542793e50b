// The host of the machine the program was built for: a POSIX terminal or a Windows console.
// Each host folder (host/posix, host/windows) defines MakeRealHost; main.cpp installs what it
// gives, with the machine whose screen it was handed.
#pragma once

#include <memory>

#include "host/host.h"

namespace cuebatch {

class ConsoleModel;

// console: the screen the host shows, which it keeps for its life (the machine's, before the
// machine is installed). opens_screens: the setup screens are to run (a host that cannot show
// them may refuse).
std::unique_ptr<Host> MakeRealHost(ConsoleModel& console, bool opens_screens);

}  // namespace cuebatch
