// The commands the program carries out itself, with DOS's rules and messages on the screen: CD
// and CHDIR (always), DEL and ERASE, REN and RENAME, and the start of a host program for any
// other line (both when no command processor is set). Each takes what follows its command word.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/command_processor.h"
#include "platform/host.h"

namespace cuebatch {

// Each command says what became of it: refused, with the message it printed, or carried out.

// The whole rest is the directory, since a host directory may have blanks in its name; nothing,
// or a drive alone, shows the current directory.
CommandOutcome ChangeDirectory(std::string_view arguments);
CommandOutcome DeleteFiles(std::string_view arguments);
CommandOutcome RenameFile(std::string_view arguments);

// Runs a line whose first word is a host program: directly when the line is a plain program
// line, through /bin/sh when it holds more than words separated by blanks.
CommandOutcome RunProgram(std::string_view line);
// The text as one word of a POSIX shell command line, quoted so that nothing in it is special.
std::string ShellQuoted(std::string_view text);

// Starts a child program with the screen handed over to it; the screen model learns that a child
// had it. A signal that came meanwhile ends the program before anything else runs.
ChildOutcome SpawnChild(const std::vector<std::string>& argv);
// How a child that ran ended, as a command's outcome.
CommandOutcome OutcomeOf(const ChildOutcome& child);

}  // namespace cuebatch
