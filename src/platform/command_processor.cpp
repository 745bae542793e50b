// The dispatcher: the command word picks who carries out a line; the program's own commands are
// in builtin_commands.
#include "platform/command_processor.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/builtin_commands.h"
#include "platform/command_words.h"
#include "platform/host.h"
#include "platform/host_files.h"
#include "platform/machine.h"
#include "platform/program.h"
#include "platform/record_file.h"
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

// The command processor for lines other than directory changes: COMSPEC, else the host's own;
// "" when the program carries out the line itself.
std::string CommandProcessor() {
  const char* set = std::getenv("COMSPEC");
  return set != nullptr && *set != '\0' ? std::string(set) : TheHost().DefaultCommandProcessor();
}

}  // namespace

void RememberStartDirectory() {
  StartPath() = HostWorkingDirectory();
}

void ReturnToStartDirectory() {
  const std::string& start = StartPath();
  if (!start.empty() && !HostChangeDirectory(start)) Fatal(RuntimeError::kPathNotFound, kPlace);
}

CommandOutcome RunCommand(std::string_view text) {
  if (text.size() > kCommandLineLimit) Fatal(RuntimeError::kIllegalFunctionCall, kPlace);
  TheHost().NoteCommandLine(text);
  // A command may change any file (the event file too): records read after it come afresh.
  ForgetReadAhead();
  // The line ends at its first carriage return; and since no host path or argument can hold a
  // NUL, at a NUL as well (a record read past the end of its file has them).
  const std::string_view line = text.substr(0, text.find_first_of(std::string_view("\r\0", 2)));
  const std::string_view command = SkipSeparators(line);
  const auto word_end = static_cast<std::size_t>(
      std::find_if_not(command.begin(), command.end(), IsNameCharacter) - command.begin());
  const std::string word = UpperCase(command.substr(0, word_end));
  const std::string_view arguments = command.substr(word_end);
  if (word == "CD" || word == "CHDIR") return ChangeDirectory(arguments);
  const std::string processor = CommandProcessor();
  if (!processor.empty()) {
    const ChildOutcome child = SpawnChild({processor, "/C", HostText(line)});
    if (!child.Ran()) Fatal(RuntimeError::kIllegalFunctionCall, kPlace);
    return OutcomeOf(child);
  }
  if (word == "DEL" || word == "ERASE") return DeleteFiles(arguments);
  if (word == "REN" || word == "RENAME") return RenameFile(arguments);
  return RunProgram(line);
}

}  // namespace cuebatch
