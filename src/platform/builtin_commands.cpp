#include "platform/builtin_commands.h"

#include <algorithm>
#include <utility>

#include "platform/command_words.h"
#include "platform/console.h"
#include "platform/dos_path.h"
#include "platform/dos_wildcard.h"
#include "platform/host_files.h"
#include "platform/host_paths.h"
#include "platform/keyboard.h"
#include "platform/program.h"
#include "platform/program_search.h"
#include "platform/text.h"

namespace cuebatch {
namespace {

constexpr std::string_view kPlace = "SHELL";
// What a POSIX shell reads as more than words separated by blanks: a line holding any of these
// goes to /bin/sh. The backslash is not among them: on a DOS line it separates directories.
constexpr std::string_view kShellCharacters = "|&;<>()$`\"'*?[]#~\n";
constexpr const char* kShell = "/bin/sh";

// The words of a DOS command's arguments, switches ("/P") left out. A longer word that starts
// with a slash is a host path.
std::vector<std::string_view> Parameters(std::string_view text) {
  std::vector<std::string_view> words = SplitWords(text);
  std::erase_if(words, [](std::string_view w) { return w.size() == 2 && w.front() == '/'; });
  return words;
}

bool IsDriveOnly(std::string_view text) {
  return text.size() == 2 && text[1] == ':' && IsNameCharacter(text[0]);
}

// A DOS name split into its directory part (with its last separator) and the last name.
std::pair<std::string_view, std::string_view> SplitDirectory(std::string_view name) {
  const auto cut = name.find_last_of("\\/:");
  if (cut == std::string_view::npos) return {{}, name};
  return {name.substr(0, cut + 1), name.substr(cut + 1)};
}

std::string HostDirectory(std::string_view dos_directory) {
  return dos_directory.empty() ? std::string() : ResolveDosPath(dos_directory);
}

// A command's complaint: on the screen, and as what became of the command.
CommandOutcome Complain(std::string_view message) {
  PrintLine(message);
  return CommandOutcome::Refused(message);
}

// --- DEL ----------------------------------------------------------------------------------------

// DOS asks before a wildcard takes every file of a directory. Nobody can answer when the
// program runs unattended, and then the answer is no.
bool ConfirmDeleteAll() {
  PrintLine("All files in directory will be deleted!");
  PrintText("Are you sure (Y/N)?");
  if (!TheHost().Interactive()) {
    PrintLine("");
    return false;
  }
  for (;;) {
    const std::string key = UpperCase(WaitForKey());
    if (key == "Y" || key == "N") {
      PrintLine(key);
      return key == "Y";
    }
  }
}

CommandOutcome DeleteOne(const std::string& path) {
  if (IsHostReadOnly(path) || HostRemove(path) != FileError::kNone)
    return Complain("Access denied");
  return {};
}

// The regular files of a directory that a wildcard matches, in name order. Names that begin with
// a dot are the host's hidden files and are never matched.
std::vector<std::string> MatchingFiles(const std::string& directory, const std::string& pattern) {
  std::vector<std::string> names;
  std::vector<std::string> listed;
  if (!HostListDirectory(directory.empty() ? "." : directory, &listed)) return names;
  for (const std::string& name : listed) {
    if (name.front() != '.' && MatchesWildcard(pattern, name) &&
        IsHostRegularFile(JoinHostPath(directory, name))) {
      names.push_back(name);
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

CommandOutcome DeleteMatching(const std::string& directory, const std::string& pattern) {
  const std::vector<std::string> names = MatchingFiles(directory, pattern);
  if (names.empty()) return Complain("File not found");
  if (DeletesEverything(pattern) && !ConfirmDeleteAll()) return {};
  CommandOutcome outcome;
  for (const std::string& name : names) {
    CommandOutcome one = DeleteOne(JoinHostPath(directory, name));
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

}  // namespace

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

CommandOutcome ChangeDirectory(std::string_view arguments) {
  const std::string_view target = TrimSeparators(arguments);
  if (target.empty() || IsDriveOnly(target)) {
    PrintLine(FromHostText(HostWorkingDirectory()));
    return {};
  }
  if (!HostChangeDirectory(ResolveDosPath(target))) return Complain("Invalid directory");
  return {};
}

// --- DEL ----------------------------------------------------------------------------------------

CommandOutcome DeleteFiles(std::string_view arguments) {
  const std::vector<std::string_view> parameters = Parameters(arguments);
  if (parameters.empty()) return Complain("Required parameter missing");
  const auto [dos_directory, dos_name] = SplitDirectory(parameters.front());
  const std::string directory = HostDirectory(dos_directory);
  if (dos_name.empty()) return DeleteMatching(directory, "*.*");
  const std::string name = HostText(dos_name);
  if (HasWildcard(name)) return DeleteMatching(directory, name);
  const std::string entry = FindEntry(directory, name);
  if (entry.empty()) return Complain("File not found");
  // A directory named alone stands for every file in it.
  if (IsHostDirectory(JoinHostPath(directory, entry))) {
    return DeleteMatching(JoinHostPath(directory, entry), "*.*");
  }
  return DeleteOne(JoinHostPath(directory, entry));
}

// --- REN ----------------------------------------------------------------------------------------

CommandOutcome RenameFile(std::string_view arguments) {
  const std::vector<std::string_view> parameters = Parameters(arguments);
  if (parameters.size() != 2) return Complain("Invalid number of parameters");
  const std::string_view new_name = parameters[1];
  if (new_name.find_first_of("\\/:") != std::string_view::npos) {
    return Complain("Invalid parameter");
  }
  const auto [dos_directory, dos_name] = SplitDirectory(parameters[0]);
  const std::string directory = HostDirectory(dos_directory);
  const std::string source = FindEntry(directory, HostText(dos_name));
  const std::string target = HostText(new_name);
  // The target's name is tried without regard to case too: on DOS it would be the same file.
  if (source.empty() || !IsHostRegularFile(JoinHostPath(directory, source)) ||
      !FindEntry(directory, target).empty() ||
      HostRename(JoinHostPath(directory, source), JoinHostPath(directory, target),
                 /*replace=*/true) != FileError::kNone) {
    return Complain("Duplicate file name or file not found");
  }
  return {};
}

// --- Host programs ------------------------------------------------------------------------------

ChildOutcome SpawnChild(const std::vector<std::string>& argv) {
  const ChildOutcome result = TheHost().Spawn(argv);
  ActOnHostEnd();
  if (result.Ran() && TheHost().ChildMayHaveWritten()) Console().NoteChildOutput();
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
    if (program.path.empty()) return Complain("Bad command or file name");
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
        return Complain("Bad command or file name");
      case SpawnResult::kNotStartable:
        // A script without a "#!" line, say: the shell runs such a file itself.
        return RunThroughShell(program.path, arguments);
    }
    return {};
  }
}

}  // namespace cuebatch
