// Cuebatch: picks the real platform and hands over to Main.
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/real_host.h"
#include "platform/command_tail.h"
#include "platform/machine.h"
#include "shell/entry.h"

int main(int argc, char** argv) {
  cuebatch::Machine machine;
  // The host looks at the screen model as it starts.
  cuebatch::SetMachine(&machine);
  cuebatch::SetCommandArguments(std::vector<std::string>(argv + 1, argv + argc));
  // Whether the setup screens run decides what the host needs of the terminal.
  std::unique_ptr<cuebatch::Host> host =
      cuebatch::MakeRealHost(cuebatch::OpensScreens(cuebatch::CommandTail()));
  cuebatch::StartProgram(*host, machine);
  cuebatch::Main();
}
