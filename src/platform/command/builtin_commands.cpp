#include "platform/command/builtin_commands.h"

#include <algorithm>
#include <utility>

#include "host/host_files.h"
#include "platform/command/command_words.h"
#include "platform/command/dos_arguments.h"
#include "platform/command/dos_devices.h"
#include "platform/command/program_search.h"
#include "platform/console/console.h"
#include "platform/files/dos_path.h"
#include "platform/files/dos_wildcard.h"
#include "platform/files/file_watches.h"
#include "platform/files/host_paths.h"
#include "platform/keyboard/keyboard.h"
#include "platform/program_end.h"
#include "platform/text.h"

namespace cuebatch {
namespace {

constexpr std::string_view kPlace = "SHELL";
// What a POSIX shell reads as more than words separated by blanks: a line holding any of these
// goes to /bin/sh. The backslash is not among them: on a DOS line it separates directories.
constexpr std::string_view kShellCharacters = "|&;<>()$`\"'*?[]#~\n";
constexpr const char* kShell = "/bin/sh";

constexpr InternalCommand kInternalCommands[] = {
    {"CD", ChangeDirectory, true},
    {"CHDIR", ChangeDirectory, true},
    {"DEL", DeleteFiles, true},
    {"ERASE", DeleteFiles, true},
    {"REN", RenameFile, true},
    {"RENAME", RenameFile, true},
    {"ECHO", Echo},
    {"TYPE", TypeFile},
    {"COPY", CopyFiles},
    {"MD", MakeDirectory},
    {"MKDIR", MakeDirectory},
    {"RD", RemoveDirectory},
    {"RMDIR", RemoveDirectory},
    {"DIR", ListDirectory},
    {"CLS", ClearTheScreen},
    {"VER", ShowVersion},
    {"VOL", ShowVolume},
    {"PAUSE", Pause},
    {"SET", SetVariable},
};

// --- DEL ----------------------------------------------------------------------------------------

// The answer to "Are you sure (Y/N)?" from the keyboard; none when nobody can answer, as when
// the program runs unattended.
std::string KeyboardAnswer() {
  if (!TheHost().Interactive()) return "";
  for (;;) {
    const std::string key = UpperCase(WaitForKey());
    if (key == "Y" || key == "N") return key;
  }
}

// The answer from what the line gives the command ("ECHO Y | DEL *.*"): the first line that
// starts with Y or N; none when the input ends first.
std::string GivenAnswer(CommandInput& in) {
  while (const std::optional<std::string> line = in.NextLine()) {
    const std::string answer = UpperCase(TrimSeparators(*line).substr(0, 1));
    if (answer == "Y" || answer == "N") return answer;
  }
  return "";
}

// DOS asks before a wildcard takes every file of a directory; no answer means no.
bool ConfirmDeleteAll(CommandIo& io) {
  io.out.Line("All files in directory will be deleted!");
  io.out.Text("Are you sure (Y/N)?");
  const std::string answer = io.in.IsKeyboard() ? KeyboardAnswer() : GivenAnswer(io.in);
  io.out.Line(answer);
  return answer == "Y";
}

CommandOutcome DeleteOne(const std::string& path, CommandIo& io) {
  if (IsHostReadOnly(path) || HostRemove(path) != FileError::kNone) {
    return Complain(io, "Access denied");
  }
  return {};
}

CommandOutcome DeleteMatching(const std::string& directory, const std::string& pattern,
                              CommandIo& io) {
  const std::vector<std::string> names = MatchingFiles(directory, pattern);
  if (names.empty()) return Complain(io, "File not found");
  if (DeletesEverything(pattern) && !ConfirmDeleteAll(io)) return {};
  CommandOutcome outcome;
  for (const std::string& name : names) {
    CommandOutcome one = DeleteOne(JoinHostPath(directory, name), io);
    if (!one.Succeeded()) outcome = std::move(one);
  }
  return outcome;
}

// --- Host programs ------------------------------------------------------------------------------

CommandOutcome RunThroughShell(const std::string& program, std::string_view arguments) {
  const std::vector<std::string> argv = {kShell, "-c", ShellQuoted(program) + HostText(arguments)};
  const ChildOutcome child = SpawnChild(argv);
  if (!child.Ran()) Fatal(RuntimeError::kIllegalFunctionCall, kPlace);
  return OutcomeOf(child);
}

CommandOutcome BadCommand() {
  PrintLine("Bad command or file name");
  return CommandOutcome::Refused("Bad command or file name");
}

}  // namespace

const InternalCommand* FindInternalCommand(std::string_view command_word) {
  for (const InternalCommand& command : kInternalCommands) {
    if (command.name == command_word) return &command;
  }
  return nullptr;
}

std::string ShellQuoted(std::string_view text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += '\'';
  return out;
}

// --- CD -----------------------------------------------------------------------------------------

CommandOutcome ChangeDirectory(std::string_view arguments, CommandIo& io) {
  const std::string_view target = TrimSeparators(arguments);
  if (target.empty() || IsDriveOnly(target)) {
    io.out.Line(FromHostText(HostWorkingDirectory()));
    return {};
  }
  if (!ChangeWorkingDirectory(ResolveDosPath(target))) return Complain(io, "Invalid directory");
  return {};
}

// --- DEL ----------------------------------------------------------------------------------------

CommandOutcome DeleteFiles(std::string_view arguments, CommandIo& io) {
  const std::vector<std::string_view> parameters = Parameters(arguments);
  if (parameters.empty()) return Complain(io, "Required parameter missing");
  if (DeviceNamed(parameters.front()).device != DosDevice::kNone) {
    return Complain(io, "Access denied");
  }
  const auto [dos_directory, dos_name] = SplitDirectory(parameters.front());
  const std::string directory = HostDirectory(dos_directory);
  if (dos_name.empty()) return DeleteMatching(directory, "*.*", io);
  const std::string name = HostText(dos_name);
  if (HasWildcard(name)) return DeleteMatching(directory, name, io);
  const std::string entry = FindEntry(directory, name);
  if (entry.empty()) return Complain(io, "File not found");
  // A directory named alone stands for every file in it.
  if (IsHostDirectory(JoinHostPath(directory, entry))) {
    return DeleteMatching(JoinHostPath(directory, entry), "*.*", io);
  }
  return DeleteOne(JoinHostPath(directory, entry), io);
}

// --- REN ----------------------------------------------------------------------------------------

CommandOutcome RenameFile(std::string_view arguments, CommandIo& io) {
  const std::vector<std::string_view> parameters = Parameters(arguments);
  if (parameters.size() != 2) return Complain(io, "Invalid number of parameters");
  const std::string_view new_name = parameters[1];
  if (new_name.find_first_of("\\/:") != std::string_view::npos) {
    return Complain(io, "Invalid parameter");
  }
  const auto [dos_directory, dos_name] = SplitDirectory(parameters[0]);
  const std::string directory = HostDirectory(dos_directory);
  const std::string source = FindEntry(directory, HostText(dos_name));
  const std::string target = HostText(new_name);
  // The target's name is tried without regard to case too: on DOS it would be the same file. A
  // device's name is taken on DOS, and no file is ever given one.
  if (source.empty() || !IsHostRegularFile(JoinHostPath(directory, source)) ||
      DeviceNamed(parameters[0]).device != DosDevice::kNone ||
      DeviceNamed(new_name).device != DosDevice::kNone || !FindEntry(directory, target).empty() ||
      HostRename(JoinHostPath(directory, source), JoinHostPath(directory, target),
                 /*replace=*/true) != FileError::kNone) {
    return Complain(io, "Duplicate file name or file not found");
  }
  return {};
}

// --- Host programs ------------------------------------------------------------------------------

ChildOutcome SpawnChild(const std::vector<std::string>& argv) {
  const ChildOutcome result = TheHost().Spawn(argv);
  FilesMayHaveChanged();
  ActOnHostEnd();
  if (result.Ran() && TheHost().ChildMayHaveWritten()) Console().NoteChildOutput();
  return result;
}

PipelineOutcome SpawnPipeline(const PipelineRun& run) {
  PipelineOutcome result = TheHost().RunPipeline(run);
  FilesMayHaveChanged();
  ActOnHostEnd();
  if (std::any_of(result.stages.begin(), result.stages.end(),
                  [](const ChildOutcome& stage) { return stage.Ran(); }) &&
      TheHost().ChildMayHaveWritten()) {
    Console().NoteChildOutput();
  }
  return result;
}

CommandOutcome OutcomeOf(const ChildOutcome& child) {
  CommandOutcome outcome;
  if (child.signal_number != 0) {
    outcome.kind = CommandOutcome::Kind::kSignalled;
    outcome.signal_number = child.signal_number;
  } else {
    outcome.exit_status = child.exit_status;
  }
  return outcome;
}

CommandOutcome RunProgram(std::string_view line) {
  line = SkipSeparators(line);
  if (line.empty()) return {};
  const auto word_end = std::min(line.find_first_of(kSeparators), line.size());
  const std::string_view word = line.substr(0, word_end);
  const std::string_view arguments = line.substr(word_end);
  const bool needs_shell = arguments.find_first_of(kShellCharacters) != std::string_view::npos;
  ProgramSearch& search = TheProgramSearch();
  // The shell's own start of the program cannot be seen: a remembered place is looked at first.
  FoundProgram program = search.Find(word, !needs_shell && TheHost().ReportsMissingPrograms());
  for (;;) {
    if (program.path.empty()) return BadCommand();
    if (needs_shell) return RunThroughShell(program.path, arguments);
    std::vector<std::string> argv = {program.path};
    for (const std::string_view w : SplitWords(arguments)) argv.push_back(HostText(w));
    const ChildOutcome result = SpawnChild(argv);
    if (!result.Ran() && program.unchecked && !HostIsProgram(program.path)) {
      // The remembered place did not start: the program is looked for again along PATH.
      program = search.Find(word, false);
      continue;
    }
    switch (result.start) {
      case SpawnResult::kRan:
        return OutcomeOf(result);
      case SpawnResult::kNotFound:
        return BadCommand();
      case SpawnResult::kNotStartable:
        // A script without a "#!" line, say: the shell runs such a file itself.
        return RunThroughShell(program.path, arguments);
    }
    return {};
  }
}

}  // namespace cuebatch
