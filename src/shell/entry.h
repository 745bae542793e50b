// The entry point and the two screens of the shell.
#pragma once

#include <string_view>

namespace cuebatch {

inline constexpr const char* kVersionText = " 2.10";

// Opens the store, reads the command tail, does the one action it names, and ends the program.
[[noreturn]] void Main();
// Whether the command tail opens the setup screens (-C, -T), which need a terminal that can
// place the cursor; the run and the help can stream as lines.
bool OpensScreens(std::string_view tail);
// The help screen of -H.
void ShowHelp();
// The closing screen of the setup menu's Quit; ends the program.
[[noreturn]] void ShowExitScreen();

}  // namespace cuebatch
