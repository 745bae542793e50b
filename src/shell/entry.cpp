#include "shell/entry.h"

#include <string>

#include "platform/command_processor.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "platform/program.h"
#include "runner/event_runner.h"
#include "screens/browse_screens.h"
#include "screens/setup_menu.h"
#include "screens/title_screens.h"
#include "store/event_store.h"
#include "store/store_lock.h"

namespace cuebatch {

void StartProgram(Host& host, Machine& machine) {
  SetHost(&host);
  SetMachine(&machine);
  RememberStartDirectory();
}

bool OpensScreens(std::string_view tail) {
  return tail == "-C" || tail == "-T";
}

void Main() {
  const std::string tail = CommandTail();
  // The two GNU-style options answer without the event file, so that they work in any directory
  // and create nothing there.
  if (tail == "--HELP") {
    ShowHelp();
    EndProgram();
  }
  if (tail == "--VERSION") {
    ShowVersion();
    EndProgram();
  }
  // On the screens a wait for another process may be given up with Esc; a run reads no key.
  AnswerKeysDuringWaits(OpensScreens(tail));
  try {
    OpenStore(0);
    if (tail == "-C") {
      SetupMenu();
    } else if (tail == "-T") {
      BrowseToTest(1);
    } else if (tail == "-H") {
      ShowHelp();
    } else if (tail.empty()) {
      RunActiveEvents();
    }
  } catch (const WaitGivenUp&) {
    // Given up before the first screen came up: nothing was changed.
  }
  EndProgram();
}

}  // namespace cuebatch
