// The entry point: the command tail, the store, the one action the tail names.
#pragma once

namespace cuebatch {

// Reads the command tail, opens the store (except for --help and --version), does the one action
// the tail names, and ends the program.
[[noreturn]] void Main();

}  // namespace cuebatch
