// The real machine: the clock, child programs, the printer and the end of the program on a
// POSIX host, with the screen and keys of a terminal.
//
// Standard output a terminal: the console model is shown on it (terminal_view.h), through
// /dev/tty, with the capabilities of TERM's terminfo entry, or built-in ANSI ones (said in a line
// on standard error) for a TERM that terminfo does not know. Standard output no terminal: the
// text the program prints streams to it as lines, with no control sequence; so it does on a
// terminal that cannot place the cursor (TERM dumb or unset), except that the setup screens
// (opens_screens) then end the program at once, with a line on standard error and exit code
// kNeedsScreenExit. Keys come from standard input: from a
// terminal, decoded from what its keys send (key_decoder.h); from a pipe or file, its bytes are
// the keys, decoded the same way. The end of standard input and a signal that ends the program
// are reported to the program (PendingEnd), which ends itself.
#pragma once

#include <memory>

#include "host/host.h"

namespace cuebatch {

class ConsoleModel;

inline constexpr int kNeedsScreenExit = 1;

// console: the screen shown, kept for the host's life.
std::unique_ptr<Host> MakePosixHost(ConsoleModel& console, bool opens_screens = false);

}  // namespace cuebatch
