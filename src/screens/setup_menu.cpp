#include "screens/setup_menu.h"

#include <string>

#include "platform/console/console.h"
#include "platform/files/record_file.h"
#include "platform/keyboard/keyboard.h"
#include "platform/text.h"
#include "screens/browse_screens.h"
#include "screens/entry_form.h"
#include "screens/screen_layouts.h"
#include "screens/title_screens.h"
#include "store/event_store.h"
#include "store/store_lock.h"

namespace cuebatch {
namespace {

// Runs the screen a command key names, after reopening the store so that its count includes
// what earlier screens wrote. Returns false for a key that is not a command.
bool RunCommandKey(const std::string& key) {
  if (key == "Q") {
    CloseFile(kStoreChannel);
    ShowExitScreen();
  }
  void (*screen)() = nullptr;
  if (key == "V") {
    screen = BrowseEvents;
  } else if (key == "E") {
    screen = BrowseToEdit;
  } else if (key == "A") {
    screen = AddEvent;
  } else if (key == "D") {
    screen = BrowseToDelete;
  } else if (key == "P") {
    screen = BrowseToPrint;
  } else if (key == "T") {
    screen = [] { BrowseToTest(0); };
  } else {
    return false;
  }
  try {
    OpenStore(1);
    screen();
  } catch (const WaitGivenUp&) {
    // Esc during a wait for the event file: back to the menu, nothing changed.
  }
  return true;
}

}  // namespace

void SetupMenu() {
  for (;;) {
    DrawScreen(MenuLayout);
    std::string key;
    while (key.empty()) {
      key = UpperCase(ReadKey());
      // After every read, so that the cursor rests here while the menu waits.
      Locate(13, 52);
      if (!RunCommandKey(key)) key.clear();
    }
  }
}

}  // namespace cuebatch
