// The entry point: the command tail, the store, the one action the tail names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cuebatch {

class Host;
class Machine;

// Installs the host and the machine the program runs on, gives the machine the arguments the
// program was started with (without its name), and remembers the directory it was started in:
// what comes before Main, on the real host and in the drivers of the tests alike. The one place
// the machine is installed; the host, made before, was handed the machine's screen.
void StartProgram(Host& host, Machine& machine, std::vector<std::string> arguments);
// Reads the command tail, opens the store (except for the long options that need none), does the
// one action the tail names, and ends the program.
[[noreturn]] void Main();
// Whether the command tail opens the setup screens (-C, -T), which need a terminal that can
// place the cursor; the run and the help can stream as lines.
bool OpensScreens(std::string_view tail);

}  // namespace cuebatch
