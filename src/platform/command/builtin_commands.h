// The commands the program carries out itself, with DOS's rules and messages: CD and CHDIR
// (always), and, when no command processor is set, the internal commands of COMMAND.COM that
// event lines use (DEL, REN, ECHO, TYPE, COPY, MD, RD, DIR, CLS, VER, VOL, PAUSE, SET), and the
// start of a host program for any other line. Each takes what follows its command word, with
// the line's redirections taken out, and writes and reads through its CommandIo.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "platform/command/command_io.h"
#include "platform/command/command_processor.h"

namespace cuebatch {

using InternalCommandFunction = CommandOutcome (*)(std::string_view arguments, CommandIo& io);

struct InternalCommand {
  std::string_view name;
  InternalCommandFunction run;
  // CD, DEL and REN were the program's own before the other commands came: their lines stay
  // the program's whatever they hold (a DOS name may hold $, ~, & or '), never the shell's.
  bool always_own = false;
};

// The internal command a command word (in capitals) names, or null. A program of the same name
// on PATH does not hide one, as on DOS.
const InternalCommand* FindInternalCommand(std::string_view command_word);

// The whole rest is the directory, since a host directory may have blanks in its name; nothing,
// or a drive alone, shows the current directory.
CommandOutcome ChangeDirectory(std::string_view arguments, CommandIo& io);
CommandOutcome DeleteFiles(std::string_view arguments, CommandIo& io);
CommandOutcome RenameFile(std::string_view arguments, CommandIo& io);
// ECHO, CLS, VER, PAUSE, SET.
CommandOutcome Echo(std::string_view arguments, CommandIo& io);
CommandOutcome ClearTheScreen(std::string_view arguments, CommandIo& io);
CommandOutcome ShowVersion(std::string_view arguments, CommandIo& io);
CommandOutcome Pause(std::string_view arguments, CommandIo& io);
CommandOutcome SetVariable(std::string_view arguments, CommandIo& io);
// TYPE, COPY, MD and MKDIR, RD and RMDIR.
CommandOutcome TypeFile(std::string_view arguments, CommandIo& io);
CommandOutcome CopyFiles(std::string_view arguments, CommandIo& io);
CommandOutcome MakeDirectory(std::string_view arguments, CommandIo& io);
CommandOutcome RemoveDirectory(std::string_view arguments, CommandIo& io);
// DIR and VOL.
CommandOutcome ListDirectory(std::string_view arguments, CommandIo& io);
CommandOutcome ShowVolume(std::string_view arguments, CommandIo& io);

// Runs a line whose first word is a host program: directly when the line is a plain program
// line, through /bin/sh when it holds more than words separated by blanks.
CommandOutcome RunProgram(std::string_view line);
// The text as one word of a POSIX shell command line, quoted so that nothing in it is special.
std::string ShellQuoted(std::string_view text);

// Starts a child program with the screen handed over to it; the screen model learns that a child
// had it. A signal that came meanwhile ends the program before anything else runs.
ChildOutcome SpawnChild(const std::vector<std::string>& argv);
// The same for the stages of a pipeline.
PipelineOutcome SpawnPipeline(const PipelineRun& run);
// How a child that ran ended, as a command's outcome.
CommandOutcome OutcomeOf(const ChildOutcome& child);

}  // namespace cuebatch
