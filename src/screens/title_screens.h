// The screens that show the program's title lines: the help screen and the closing screen, and
// the same lines as plain text for --version.
#pragma once

namespace cuebatch {

// CUEBATCH_VERSION comes from the build ("2.10").
inline constexpr const char* kVersionText = " " CUEBATCH_VERSION;

// The help screen of -H.
void ShowHelp();
// The version and the licence, on standard output, for --version.
void ShowVersion();
// The closing screen of the setup menu's Quit; ends the program.
[[noreturn]] void ShowExitScreen();

}  // namespace cuebatch
