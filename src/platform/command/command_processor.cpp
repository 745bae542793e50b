// The dispatcher: the command word picks who carries out a line; the program's own commands are
// in builtin_commands.
#include "platform/command/command_processor.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/host_files.h"
#include "platform/command/builtin_commands.h"
#include "platform/command/command_words.h"
#include "platform/command/dos_line.h"
#include "platform/command/dos_line_runner.h"
#include "platform/files/dos_path.h"
#include "platform/files/record_file.h"
#include "platform/machine.h"
#include "platform/program_end.h"
#include "platform/text.h"

namespace cuebatch {
namespace {

constexpr std::string_view kPlace = "SHELL";

// The directory the program was started in.
struct StartDirectory {
  std::string path;
};

std::string& StartPath() {
  return TheMachine().Get<StartDirectory>().path;
}

// The command lines passed, once asked for.
struct CommandLines {
  bool kept = false;
  std::vector<std::string> lines;
};

// The command processor for lines other than directory changes: COMSPEC, else the host's own;
// "" when the program carries out the line itself.
std::string CommandProcessor() {
  const char* set = std::getenv("COMSPEC");
  return set != nullptr && *set != '\0' ? std::string(set) : TheHost().DefaultCommandProcessor();
}

// The built-in processor, standing in for COMMAND.COM. A plain line (no pipe, no redirection)
// is carried out as it always was: an internal command by the program, anything else by
// RunProgram, directly or through the shell. A line with DOS's signs is split and carried out
// by the program, unless it holds the shell's syntax; then the shell has it, as before.
CommandOutcome RunOwnProcessor(std::string_view line, const InternalCommand* internal) {
  const auto is_internal = [](std::string_view word) {
    return FindInternalCommand(word) != nullptr;
  };
  const bool own = internal != nullptr && (internal->always_own || !NeedsShell(line, is_internal));
  if (!HasDosSigns(line)) return own ? RunInternalCommand(*internal, line) : RunProgram(line);
  if (own || (internal == nullptr && !NeedsShell(line, is_internal))) return RunDosLine(line);
  return RunProgram(line);
}

}  // namespace

void KeepCommandLog() {
  TheMachine().Get<CommandLines>().kept = true;
}

std::vector<std::string>& CommandLog() {
  return TheMachine().Get<CommandLines>().lines;
}

void RememberStartDirectory() {
  StartPath() = HostWorkingDirectory();
}

void ReturnToStartDirectory() {
  const std::string& start = StartPath();
  if (!start.empty() && !ChangeWorkingDirectory(start)) Fatal(RuntimeError::kPathNotFound, kPlace);
}

CommandOutcome RunCommand(std::string_view text) {
  if (text.size() > kCommandLineLimit) Fatal(RuntimeError::kIllegalFunctionCall, kPlace);
  CommandLines& log = TheMachine().Get<CommandLines>();
  if (log.kept) log.lines.emplace_back(text);
  // A command may change any file (the event file too): records read after it come afresh,
  // unless their owner can tell that the file is still as it was.
  SuspectReadAhead();
  // The line ends at its first carriage return; and since no host path or argument can hold a
  // NUL, at a NUL as well (a record read past the end of its file has them).
  const std::string_view line = text.substr(0, text.find_first_of(std::string_view("\r\0", 2)));
  const std::string word = CommandWordOf(line);
  const InternalCommand* internal = FindInternalCommand(word);
  const std::string processor = CommandProcessor();
  if (!processor.empty()) {
    if (word == "CD" || word == "CHDIR") return RunInternalCommand(*internal, line);
    const ChildOutcome child = SpawnChild({processor, "/C", HostText(line)});
    if (!child.Ran()) Fatal(RuntimeError::kIllegalFunctionCall, kPlace);
    return OutcomeOf(child);
  }
  return RunOwnProcessor(line, internal);
}

}  // namespace cuebatch
