// Cuebatch: picks the real platform and hands over to Main.
#include <memory>
#include <string>
#include <vector>

#include "platform/command_processor.h"
#include "platform/host.h"
#include "platform/program.h"
#include "platform/real_host.h"
#include "shell/entry.h"

int main(int argc, char** argv) {
  std::unique_ptr<cuebatch::Host> host = cuebatch::MakeRealHost();
  cuebatch::SetHost(host.get());
  cuebatch::SetCommandArguments(std::vector<std::string>(argv + 1, argv + argc));
  cuebatch::RememberStartDirectory();
  cuebatch::Main();
}
