// The real machine on Windows: the clock, child programs, the printer and the end of the
// program, with the screen and keys of a console.
//
// Standard output a console: the console model is shown in it (console_screen.h), the window
// and buffer set to 80 x 25 while the program runs and given back their size at the end, and
// keys come from the console's input events (console_keys.h). Standard output a file or pipe:
// the text the program prints streams to it as UTF-8 lines. Keys from a file or pipe are its
// bytes, decoded as on a terminal; its end ends the program as EndProgram does. Ctrl+C,
// Ctrl+Break and closing the window end the program with its files closed whole and the console
// restored.
#pragma once

#include <memory>

#include "host/host.h"

namespace cuebatch {

class ConsoleModel;

// console: the screen shown, kept for the host's life. A console can always show the setup
// screens, so opens_screens asks nothing more of it.
std::unique_ptr<Host> MakeWindowsHost(ConsoleModel& console, bool opens_screens = false);

}  // namespace cuebatch
