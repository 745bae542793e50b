// The entry point and the two screens of the shell.
#pragma once

namespace cuebatch {

inline constexpr const char* kVersionText = " 2.10";

// Opens the store, reads the command tail, does the one action it names, and ends the program.
[[noreturn]] void Main();
// The help screen of -H.
void ShowHelp();
// The closing screen of the setup menu's Quit; ends the program.
[[noreturn]] void ShowExitScreen();

}  // namespace cuebatch
