// Carrying out a line of DOS's own syntax (dos_line.h) the way COMMAND.COM did: stage by stage,
// left to right, each stage's standard input and output where its pipe or redirection says.
//
// The program's own commands run here, in the program, writing through a CommandOutput; a run
// of host programs between them is one pipeline of the host, its stages started together and
// joined by pipes. What an internal command writes into a pipe is collected and fed to the
// stage after it (DOS itself ran pipes through a temporary file, one stage after the other), and
// what a host program writes into an internal command is collected for it to read. A
// redirection's own choice wins over a pipe: "A > F | B" gives B nothing, as on DOS.
//
// Devices: NUL is nothing, CON the screen for what is written and the keyboard for what is read,
// PRN and LPT1-3 the printer, all of a line's printing going out as one print job when the line
// is done; AUX and COM1-4 are refused with DOS's words, and the line stops there. Redirection
// files are DOS names, found whatever their case and made as written. A redirection that
// cannot be opened ("File not found" for "<", "Access denied", "File creation error") is
// reported on the screen and stops the line; so is a line that does not parse ("Syntax
// error"). A program that cannot be found prints "Bad command or file name" on the screen and
// gives the stage after it nothing. What became of the line is what became of its last stage.
#pragma once

#include <string_view>

#include "platform/command/builtin_commands.h"
#include "platform/command/command_processor.h"

namespace cuebatch {

// A line with a pipe or a redirection and nothing of the shell's.
CommandOutcome RunDosLine(std::string_view line);
// An internal command alone on its line, its output on the screen.
CommandOutcome RunInternalCommand(const InternalCommand& command, std::string_view text);

}  // namespace cuebatch
