// Cuebatch: picks the real platform and hands over to Main.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"
#include "host/real_host.h"
#include "platform/command_tail.h"
#include "platform/console/console.h"
#include "platform/machine.h"
#include "shell/entry.h"

int main(int argc, char** argv) {
  cuebatch::Machine machine;
  std::vector<std::string> arguments(argv + 1, argv + argc);
  // The host shows the machine's screen; whether the setup screens run decides what it needs of
  // the terminal.
  std::unique_ptr<cuebatch::Host> host = cuebatch::MakeRealHost(
      cuebatch::ConsoleOf(machine), cuebatch::OpensScreens(cuebatch::TailOf(arguments)));
  cuebatch::StartProgram(*host, machine, std::move(arguments));
  cuebatch::Main();
}
