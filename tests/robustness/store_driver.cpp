// The store driver. When this test binary is started with CUEBATCH_STORE_DRIVER set, it runs no
// test: it does one store operation on the real host, in the working directory, and ends the way
// cuebatch ends (EndProgram, or the fatal-error path with its message and exit code). The
// robustness tests start it under strace to fail or kill it at chosen system calls, which they
// cannot do to their own process; and on Windows, and under wine beside Linux processes, as one
// more process on a shared DATA. Built on its own (CUEBATCH_STORE_DRIVER_ALONE), it is a program
// that is only the driver.
#ifndef _WIN32
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "host/host.h"
#include "host/real_host.h"
#include "platform/command/command_processor.h"
#include "platform/console/console.h"
#include "platform/files/record_file.h"
#include "platform/machine.h"
#include "platform/program_end.h"
#include "platform/text.h"
#include "shell/entry.h"
#include "store/compaction.h"
#include "store/event_store.h"

namespace cuebatch::testing {
namespace {

// What the entry form does on Q with a complete event.
void AppendNamed(std::string_view name) {
  ClearEvent();
  CurrentEvent().Store(EventName, name);
  CurrentEvent().Store(EventPath, "C:.");
  CurrentEvent().Store(EventFile, "true");
  CurrentEvent().SetActive(1);
  if (const StoreWrite write = AppendEvent(); !write) {
    PrintLine(write.note);
    EndProgramWithCode(2);
  }
  CloseFile(kStoreChannel);
}

// What the Delete screen does for the event of that name: shows it, then deletes what it shows.
bool DeleteNamed(std::string_view name) {
  OpenStore(1);
  for (float n = 1; n <= EventCount(); ++n) {
    ReadEvent(ToInt16(n));
    if (Trim(CurrentEvent().Text(EventName)) != name) continue;
    return CompactStore(ToInt16(n)).deleted;
  }
  return false;
}

// How ForEachNumbered treats each event: added; deleted, tried again until it is; or tried a
// few times, and said which became of it ("deleted P1" or "kept P1"), where a deletion may be
// refused for good while others hold the store (a Windows file cannot be deleted while another
// process has it open).
enum class Each { kAppend, kDelete, kDeleteOrKeep };

// "append-many P K", "delete-many P K" and "delete-each P K": the events P1 ... PK one after
// another, each as a setup session would (the store reopened before each).
void ForEachNumbered(std::string_view arguments, Each each) {
  const auto blank = arguments.find(' ');
  const std::string prefix(arguments.substr(0, blank));
  const int count = std::atoi(std::string(arguments.substr(blank + 1)).c_str());
  for (int i = 1; i <= count; ++i) {
    const std::string name = prefix + std::to_string(i);
    if (each == Each::kAppend) {
      OpenStore(1);
      AppendNamed(name);
      continue;
    }
    // Another process may change the store between the look-up and the deletion, which is then
    // refused: it is tried again.
    const int limit = each == Each::kDelete ? 100 : 3;
    int tries = 0;
    bool deleted = false;
    while (!deleted && tries++ < limit) deleted = DeleteNamed(name);
    if (each == Each::kDeleteOrKeep) {
      PrintLine((deleted ? "deleted " : "kept ") + name);
    } else if (!deleted) {
      Fatal(RuntimeError::kPathFileAccessError, "DRIVER");
    }
  }
}

// A look-up of a name that does not exist, which marks a place in a trace of the system calls.
void MarkInTrace(const char* name) {
#ifndef _WIN32
  ::access(name, F_OK);
#else
  static_cast<void>(name);
#endif
}

[[noreturn]] void RunDriver(std::string_view command) {
  static Machine machine;
  static std::unique_ptr<Host> host = MakeRealHost(ConsoleOf(machine), false);
  StartProgram(*host, machine, {});
  OpenStore(0);
  if (command == "count") {
    PrintLine("count" + FormatNumber(EventCount()));
  } else if (command == "append") {
    AppendNamed("appended");
  } else if (command.starts_with("rename-first ")) {
    // What the Edit screen does when the name of the event it shows is retyped.
    ReadEvent(1);
    CurrentEvent().Store(EventName, command.substr(13));
    if (const StoreWrite write = RewriteShownEvent(1); !write) {
      PrintLine(write.note);
      EndProgramWithCode(2);
    }
    CloseFile(kStoreChannel);
  } else if (command.starts_with("append-many ")) {
    ForEachNumbered(command.substr(12), Each::kAppend);
  } else if (command.starts_with("delete-many ")) {
    ForEachNumbered(command.substr(12), Each::kDelete);
  } else if (command.starts_with("delete-each ")) {
    ForEachNumbered(command.substr(12), Each::kDeleteOrKeep);
  } else if (command.starts_with("compact ")) {
    // Two look-ups of names that do not exist mark where the compaction starts and ends in a
    // trace of the system calls.
    MarkInTrace("cuebatch-compaction-starts");
    const auto d = static_cast<std::int16_t>(std::atoi(std::string(command.substr(8)).c_str()));
    ReadEvent(d);
    CompactStore(d);
    MarkInTrace("cuebatch-compaction-ends");
  } else {
    PrintLine("unknown driver command");
    TheHost().End(2);
  }
  EndProgram();
}

[[maybe_unused]] const bool kDriverRan = [] {
  if (const char* command = std::getenv("CUEBATCH_STORE_DRIVER")) RunDriver(command);
  return false;
}();

}  // namespace
}  // namespace cuebatch::testing

#ifdef CUEBATCH_STORE_DRIVER_ALONE
int main() {
  std::fputs("set CUEBATCH_STORE_DRIVER to the command to run\n", stderr);
  return 2;
}
#endif
