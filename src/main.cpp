// Cuebatch: picks the real platform and hands over to Main.
#include <string>
#include <vector>

#include "platform/command_processor.h"
#include "platform/host.h"
#include "platform/posix/posix_host.h"
#include "platform/program.h"
#include "shell/entry.h"

int main(int argc, char** argv) {
  cuebatch::SetCommandArguments(std::vector<std::string>(argv + 1, argv + argc));
  std::unique_ptr<cuebatch::Host> host =
      cuebatch::MakePosixHost(cuebatch::OpensScreens(cuebatch::CommandTail()));
  cuebatch::SetHost(host.get());
  cuebatch::RememberStartDirectory();
  cuebatch::Main();
}
