// The entry point and the two screens of the shell.
#pragma once

namespace cuebatch {

// CUEBATCH_VERSION comes from the build ("2.10").
inline constexpr const char* kVersionText = " " CUEBATCH_VERSION;

// Reads the command tail, opens the store (except for --help and --version), does the one action
// the tail names, and ends the program.
[[noreturn]] void Main();
// The help screen of -H.
void ShowHelp();
// The version and the licence, on standard output, for --version.
void ShowVersion();
// The closing screen of the setup menu's Quit; ends the program.
[[noreturn]] void ShowExitScreen();

}  // namespace cuebatch
