// The setup menu: the hub of the configuration mode.
#pragma once

namespace cuebatch {

// Paints the menu, waits for a command key and opens its screen; ends only through Q.
[[noreturn]] void SetupMenu();

}  // namespace cuebatch
