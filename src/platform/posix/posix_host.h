// The real machine: the clock, child programs, the printer and the end of the program on a
// POSIX host, with the screen and keys of a terminal.
//
// Standard output a terminal with a terminfo entry (TERM): the console model is shown on it
// (terminal_view.h), through /dev/tty. Otherwise the text the program prints streams to standard
// output as UTF-8 lines, with no control sequence. Keys come from standard input: from a
// terminal, decoded from what its keys send (key_decoder.h); from a pipe or file, its bytes are
// the keys, decoded the same way. The end of standard input ends the program as EndProgram does.
#pragma once

#include <memory>

#include "platform/host.h"

namespace cuebatch {

std::unique_ptr<Host> MakePosixHost();

}  // namespace cuebatch
