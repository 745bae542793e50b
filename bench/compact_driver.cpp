// Compaction on its own: opens the store of the working directory, deletes the record given on
// the command line (1 when none is), and ends the program.
#include <cstdlib>
#include <memory>

#include "host/host.h"
#include "host/posix/posix_host.h"
#include "platform/command/command_processor.h"
#include "platform/console/console.h"
#include "platform/machine.h"
#include "platform/program_end.h"
#include "shell/entry.h"
#include "store/compaction.h"
#include "store/event_store.h"

int main(int argc, char** argv) {
  cuebatch::Machine machine;
  std::unique_ptr<cuebatch::Host> host = cuebatch::MakePosixHost(cuebatch::ConsoleOf(machine));
  cuebatch::StartProgram(*host, machine, {});
  cuebatch::OpenStore(0);
  // As the Delete screen does: the record is shown (read) before it is deleted.
  const auto d = static_cast<std::int16_t>(argc > 1 ? std::atoi(argv[1]) : 1);
  cuebatch::ReadEvent(d);
  cuebatch::CompactStore(d);
  cuebatch::EndProgram();
}
