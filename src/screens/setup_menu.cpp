#include "screens/setup_menu.h"

#include "shell/entry.h"

namespace cuebatch {

// The menu's screens come with the setup screens; until then Quit is the only key.
void SetupMenu() {
  ShowExitScreen();
}

}  // namespace cuebatch
