// The store driver. When this test binary is started with CUEBATCH_STORE_DRIVER set, it runs no
// test: it does one store operation on the real host, in the working directory, and ends the way
// cuebatch ends (EndProgram, or the fatal-error path with its message and exit code). The
// robustness tests start it under strace to fail or kill it at chosen system calls, which they
// cannot do to their own process.
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "platform/command_processor.h"
#include "platform/console.h"
#include "platform/host.h"
#include "platform/posix/posix_host.h"
#include "platform/program.h"
#include "platform/record_file.h"
#include "platform/text.h"
#include "store/compaction.h"
#include "store/event_store.h"

namespace cuebatch::testing {
namespace {

[[noreturn]] void RunDriver(std::string_view command) {
  static std::unique_ptr<Host> host = MakePosixHost();
  SetHost(host.get());
  RememberStartDirectory();
  OpenStore(0);
  if (command == "count") {
    PrintLine("count" + FormatNumber(EventCount()));
  } else if (command == "append") {
    // What the entry form does on Q with a complete event.
    ClearEvent();
    CurrentEvent().Store(EventName, "appended");
    CurrentEvent().Store(EventPath, "C:.");
    CurrentEvent().Store(EventFile, "true");
    CurrentEvent().SetActive(1);
    WriteEvent(ToInt32(EventCount()) + 1);
    CloseFile(kStoreChannel);
  } else if (command.starts_with("compact ")) {
    // Two look-ups of names that do not exist mark where the compaction starts and ends in a
    // trace of the system calls.
    ::access("cuebatch-compaction-starts", F_OK);
    const auto d = static_cast<std::int16_t>(std::atoi(std::string(command.substr(8)).c_str()));
    ReadEvent(d);
    CompactStore(d);
    ::access("cuebatch-compaction-ends", F_OK);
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
