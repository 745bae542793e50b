#include "shell/entry.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"
#include "platform/command/command_processor.h"
#include "platform/command_tail.h"
#include "platform/machine.h"
#include "platform/program_end.h"
#include "runner/event_runner.h"
#include "runner/run_trust.h"
#include "screens/browse_screens.h"
#include "screens/setup_menu.h"
#include "screens/title_screens.h"
#include "shell/long_options.h"
#include "store/event_store.h"
#include "store/store_lock.h"

namespace cuebatch {

void StartProgram(Host& host, Machine& machine, std::vector<std::string> arguments) {
  SetHost(&host);
  SetMachine(&machine);
  SetCommandArguments(std::move(arguments));
  RememberStartDirectory();
}

bool OpensScreens(std::string_view tail) {
  return tail == "-C" || tail == "-T";
}

void Main() {
  const std::vector<std::string>& arguments = CommandArguments();
  // Ours, beside the DOS options: each opens the event file only if it needs it.
  const auto first = std::find_if(arguments.begin(), arguments.end(),
                                  [](const std::string& a) { return !a.empty(); });
  if (first != arguments.end() && IsLongOption(*first)) {
    RunLongOption(std::vector<std::string>(first, arguments.end()));
  }
  const std::string tail = CommandTail();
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
      RefuseUntrustedRun();
      RunActiveEvents();
    }
  } catch (const WaitGivenUp&) {
    // Given up before the first screen came up: nothing was changed.
  }
  EndProgram();
}

}  // namespace cuebatch
