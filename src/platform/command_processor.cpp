// The command processor. A line is read as COMMAND.COM reads it: it ends at the first carriage
// return, and its command word ends at the first character that cannot be in a name ("CD..",
// "CD\GAMES"). A change of directory is always the program's own, so that it stays in force. With
// COMSPEC set, every other line goes to that processor. Without it, DEL/ERASE and REN/RENAME are
// done here with DOS's rules and messages, and anything else is a host program, found whatever
// the case of its name and started directly when the line needs no shell.
#include "platform/command_processor.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/console.h"
#include "platform/dos_path.h"
#include "platform/host.h"
#include "platform/host_files.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/program.h"
#include "platform/record_file.h"
#include "platform/text.h"

namespace cuebatch {
namespace {

constexpr std::string_view kPlace = "SHELL";
constexpr std::string_view kSeparators = " \t";
// What a POSIX shell reads as more than words separated by blanks: a line holding any of these
// goes to /bin/sh. The backslash is not among them: on a DOS line it separates directories.
constexpr std::string_view kShellCharacters = "|&;<>()$`\"'*?[]#~\n";
constexpr const char* kShell = "/bin/sh";

std::string& StartDirectory() {
  static std::string directory;
  return directory;
}

std::string_view SkipSeparators(std::string_view text) {
  const auto first = text.find_first_not_of(kSeparators);
  return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

std::string_view TrimSeparators(std::string_view text) {
  text = SkipSeparators(text);
  return text.substr(0, text.find_last_not_of(kSeparators) + 1);
}

std::vector<std::string_view> SplitWords(std::string_view text) {
  std::vector<std::string_view> words;
  for (text = SkipSeparators(text); !text.empty(); text = SkipSeparators(text)) {
    const auto end = std::min(text.find_first_of(kSeparators), text.size());
    words.push_back(text.substr(0, end));
    text.remove_prefix(end);
  }
  return words;
}

// The words of a DOS command's arguments, switches ("/P") left out. A longer word that starts
// with a slash is a host path.
std::vector<std::string_view> Parameters(std::string_view text) {
  std::vector<std::string_view> words = SplitWords(text);
  std::erase_if(words, [](std::string_view w) { return w.size() == 2 && w.front() == '/'; });
  return words;
}

// A byte that can stand in a DOS name.
bool IsNameCharacter(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
         (byte >= '0' && byte <= '9') || byte >= 0x80 ||
         std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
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

std::string Join(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  return directory.back() == '/' ? directory + name : directory + '/' + name;
}

bool IsDirectory(const std::string& path) {
  return HostPathInfo(path, /*follow_link=*/true).directory;
}

bool IsRegularFile(const std::string& path) {
  return HostPathInfo(path, /*follow_link=*/true).regular;
}

// DOS's read-only attribute: a file nobody may write to.
bool IsReadOnly(const std::string& path) {
  const HostFileInfo info = HostPathInfo(path, /*follow_link=*/true);
  return info.identity.exists && (info.permissions & 0222) == 0;
}

bool IsProgram(const std::string& path) {
  return HostIsProgram(path);
}

std::string CurrentDirectory() {
  return HostWorkingDirectory();
}

std::string Absolute(const std::string& path) {
  if (HostIsAbsolute(path)) return path;
  return Join(CurrentDirectory(), path);
}

// --- CD -----------------------------------------------------------------------------------------

void ChangeDirectory(std::string_view arguments) {
  // The whole rest is the directory: a host directory may have blanks in its name.
  const std::string_view target = TrimSeparators(arguments);
  if (target.empty() || IsDriveOnly(target)) {
    PrintLine(FromHostText(CurrentDirectory()));
    return;
  }
  if (!HostChangeDirectory(ResolveDosPath(target))) PrintLine("Invalid directory");
}

// --- DEL ----------------------------------------------------------------------------------------

bool HasWildcard(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

// A name as DOS splits it: the part before the last dot, and the extension after it.
std::pair<std::string_view, std::string_view> SplitExtension(std::string_view name) {
  const auto dot = name.find_last_of('.');
  if (dot == std::string_view::npos) return {name, {}};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

// One part of a DOS wildcard: "?" stands for one character or none at the end, "*" for the rest.
bool MatchesPart(std::string_view pattern, std::string_view name) {
  std::size_t at = 0;
  for (const char p : pattern) {
    if (p == '*') return true;
    if (p == '?') {
      if (at < name.size()) ++at;
      continue;
    }
    if (at >= name.size() || !SameIgnoringCase(std::string_view(&p, 1), name.substr(at, 1))) {
      return false;
    }
    ++at;
  }
  return at == name.size();
}

bool MatchesWildcard(std::string_view pattern, std::string_view name) {
  const auto [pattern_base, pattern_extension] = SplitExtension(pattern);
  const auto [base, extension] = SplitExtension(name);
  return MatchesPart(pattern_base, base) && MatchesPart(pattern_extension, extension);
}

// A pattern part that matches every name of its width: "*", or as many "?" as the width.
bool CoversAll(std::string_view part, std::size_t width) {
  std::size_t questions = 0;
  for (const char c : part) {
    if (c == '*') return true;
    if (c != '?') return false;
    ++questions;
  }
  return questions >= width;
}

bool DeletesEverything(std::string_view pattern) {
  const auto [base, extension] = SplitExtension(pattern);
  return pattern.find('.') != std::string_view::npos && CoversAll(base, 8) &&
         CoversAll(extension, 3);
}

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

void DeleteOne(const std::string& path) {
  if (IsReadOnly(path) || HostRemove(path) != FileError::kNone) PrintLine("Access denied");
}

// The regular files of a directory that a wildcard matches, in name order. Names that begin with
// a dot are the host's hidden files and are never matched.
std::vector<std::string> MatchingFiles(const std::string& directory, const std::string& pattern) {
  std::vector<std::string> names;
  std::vector<std::string> listed;
  if (!HostListDirectory(directory.empty() ? "." : directory, &listed)) return names;
  for (const std::string& name : listed) {
    if (name.front() != '.' && MatchesWildcard(pattern, name) &&
        IsRegularFile(Join(directory, name))) {
      names.push_back(name);
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

void DeleteMatching(const std::string& directory, const std::string& pattern) {
  const std::vector<std::string> names = MatchingFiles(directory, pattern);
  if (names.empty()) {
    PrintLine("File not found");
    return;
  }
  if (DeletesEverything(pattern) && !ConfirmDeleteAll()) return;
  for (const std::string& name : names) DeleteOne(Join(directory, name));
}

void DeleteFiles(std::string_view arguments) {
  const std::vector<std::string_view> parameters = Parameters(arguments);
  if (parameters.empty()) {
    PrintLine("Required parameter missing");
    return;
  }
  const auto [dos_directory, dos_name] = SplitDirectory(parameters.front());
  const std::string directory = HostDirectory(dos_directory);
  if (dos_name.empty()) {
    DeleteMatching(directory, "*.*");
    return;
  }
  const std::string name = HostText(dos_name);
  if (HasWildcard(name)) {
    DeleteMatching(directory, name);
    return;
  }
  const std::string entry = FindEntry(directory, name);
  if (entry.empty()) {
    PrintLine("File not found");
  } else if (IsDirectory(Join(directory, entry))) {
    // A directory named alone stands for every file in it.
    DeleteMatching(Join(directory, entry), "*.*");
  } else {
    DeleteOne(Join(directory, entry));
  }
}

// --- REN ----------------------------------------------------------------------------------------

void RenameFile(std::string_view arguments) {
  const std::vector<std::string_view> parameters = Parameters(arguments);
  if (parameters.size() != 2) {
    PrintLine("Invalid number of parameters");
    return;
  }
  const std::string_view new_name = parameters[1];
  if (new_name.find_first_of("\\/:") != std::string_view::npos) {
    PrintLine("Invalid parameter");
    return;
  }
  const auto [dos_directory, dos_name] = SplitDirectory(parameters[0]);
  const std::string directory = HostDirectory(dos_directory);
  const std::string source = FindEntry(directory, HostText(dos_name));
  const std::string target = HostText(new_name);
  // The target's name is tried without regard to case too: on DOS it would be the same file.
  if (source.empty() || !IsRegularFile(Join(directory, source)) ||
      !FindEntry(directory, target).empty() ||
      HostRename(Join(directory, source), Join(directory, target), /*replace=*/true) !=
          FileError::kNone) {
    PrintLine("Duplicate file name or file not found");
  }
}

// --- Host programs ------------------------------------------------------------------------------

std::vector<std::string> SearchPath() {
  std::vector<std::string> directories;
  const char* path = std::getenv("PATH");
  std::string_view rest = path == nullptr ? std::string_view{} : std::string_view(path);
  while (!rest.empty()) {
    const auto end = std::min(rest.find(':'), rest.size());
    // An empty entry means the current directory, which is searched first anyway.
    if (end > 0) directories.emplace_back(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return directories;
}

// The host path of a program word, or "" when there is no such program: a word with a directory
// is taken as it stands; a bare name is looked for in the current directory, then along PATH,
// first spelt exactly, then in lower case (the usual spelling here), then without regard to
// case; where a word was found along PATH is remembered while the program is still there.
// The PATH search proper: each directory spelt exactly, then in lower case, then without regard
// to case.
std::string SearchPathFor(const std::string& name) {
  const std::vector<std::string> directories = SearchPath();
  for (const std::string& directory : directories) {
    const std::string path = Join(directory, name);
    if (IsProgram(path)) return Absolute(path);
  }
  const std::string lower = LowerCase(name);
  if (lower != name) {
    for (const std::string& directory : directories) {
      const std::string path = Join(directory, lower);
      if (IsProgram(path)) return Absolute(path);
    }
  }
  for (const std::string& directory : directories) {
    const std::string entry = FindEntryIgnoringCase(directory, name);
    if (!entry.empty() && IsProgram(Join(directory, entry))) {
      return Absolute(Join(directory, entry));
    }
  }
  return {};
}

// Where each program word was found along PATH. Like a shell's hash of commands, a program is
// looked for again only when it is no longer there or PATH has changed: a run starts the same
// few programs many times, and searching a long PATH without regard to case costs dozens of
// look-ups each time.
struct PathHash {
  std::string path;
  std::unordered_map<std::string, std::string> found;
};

PathHash& Hash() {
  return TheMachine().Get<PathHash>();
}

// A program found for a word, and whether it came from the hash without being looked at.
struct FoundProgram {
  std::string path;
  bool unchecked = false;
};

FoundProgram FindInPath(const std::string& name, bool trust_hash) {
  PathHash& hash = Hash();
  const char* path = std::getenv("PATH");
  const std::string current_path = path == nullptr ? std::string() : std::string(path);
  if (current_path != hash.path) {
    hash.found.clear();
    hash.path = current_path;
  }
  const auto hashed = hash.found.find(name);
  if (hashed != hash.found.end()) {
    // A host that reports a program gone when it starts it needs no look first, as a shell
    // trusts its hash until the start fails.
    if (trust_hash) return {hashed->second, true};
    if (IsProgram(hashed->second)) return {hashed->second, false};
  }
  std::string program = SearchPathFor(name);
  if (program.empty()) {
    hash.found.erase(name);
  } else {
    hash.found[name] = program;
  }
  return {program, false};
}

FoundProgram FindProgram(std::string_view word, bool trust_hash) {
  if (word.find_first_of("\\/:") != std::string_view::npos) {
    const std::string path = ResolveDosPath(word);
    return {IsProgram(path) ? Absolute(path) : std::string(), false};
  }
  const std::string name = HostText(word);
  const std::string here = FindEntry("", name);
  if (!here.empty() && IsProgram(here)) return {Absolute(here), false};
  return FindInPath(name, trust_hash);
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

// Starts a child program with the screen handed over to it; the screen model learns that a child
// had it. A signal that came meanwhile ends the program before anything else runs.
SpawnResult SpawnChild(const std::vector<std::string>& argv) {
  const SpawnResult result = TheHost().Spawn(argv);
  ActOnHostEnd();
  if (result == SpawnResult::kRan) Console().NoteChildProgram();
  return result;
}

void RunThroughShell(const std::string& program, std::string_view arguments) {
  const std::vector<std::string> argv = {kShell, "-c", ShellQuoted(program) + HostText(arguments)};
  if (SpawnChild(argv) != SpawnResult::kRan) Fatal(RuntimeError::kIllegalFunctionCall, kPlace);
}

void RunProgram(std::string_view line) {
  line = SkipSeparators(line);
  if (line.empty()) return;
  const auto word_end = std::min(line.find_first_of(kSeparators), line.size());
  const std::string_view word = line.substr(0, word_end);
  const std::string_view arguments = line.substr(word_end);
  const bool needs_shell = arguments.find_first_of(kShellCharacters) != std::string_view::npos;
  // The shell's own start of the program cannot be seen: a remembered place is looked at first.
  FoundProgram program = FindProgram(word, !needs_shell && TheHost().ReportsMissingPrograms());
  for (;;) {
    if (program.path.empty()) {
      PrintLine("Bad command or file name");
      return;
    }
    if (needs_shell) {
      RunThroughShell(program.path, arguments);
      return;
    }
    std::vector<std::string> argv = {program.path};
    for (const std::string_view w : SplitWords(arguments)) argv.push_back(HostText(w));
    const SpawnResult result = SpawnChild(argv);
    if (result != SpawnResult::kRan && program.unchecked && !IsProgram(program.path)) {
      // The remembered place did not start: the program is looked for again along PATH.
      program = FindProgram(word, false);
      continue;
    }
    switch (result) {
      case SpawnResult::kRan:
        return;
      case SpawnResult::kNotFound:
        PrintLine("Bad command or file name");
        return;
      case SpawnResult::kNotStartable:
        // A script without a "#!" line, say: the shell runs such a file itself.
        RunThroughShell(program.path, arguments);
        return;
    }
  }
}

}  // namespace

void RememberStartDirectory() {
  StartDirectory() = CurrentDirectory();
}

void ReturnToStartDirectory() {
  if (!StartDirectory().empty() && !HostChangeDirectory(StartDirectory())) {
    Fatal(RuntimeError::kPathNotFound, kPlace);
  }
}

void RunCommand(std::string_view text) {
  if (text.size() > kCommandLineLimit) Fatal(RuntimeError::kIllegalFunctionCall, kPlace);
  TheHost().NoteCommandLine(text);
  // A command may change any file (the event file too): records read after it come afresh.
  ForgetReadAhead();
  // The line ends at its first carriage return; and since no host path or argument can hold a
  // NUL, at a NUL as well (a record read past the end of its file has them).
  const std::string_view line = text.substr(0, text.find_first_of(std::string_view("\r\0", 2)));
  const std::string_view command = SkipSeparators(line);
  const auto word_end =
      std::find_if_not(command.begin(), command.end(), IsNameCharacter) - command.begin();
  const std::string word = UpperCase(command.substr(0, static_cast<std::size_t>(word_end)));
  const std::string_view arguments = command.substr(static_cast<std::size_t>(word_end));
  if (word == "CD" || word == "CHDIR") {
    ChangeDirectory(arguments);
    return;
  }
  const char* set = std::getenv("COMSPEC");
  const std::string comspec =
      set != nullptr && *set != '\0' ? std::string(set) : TheHost().DefaultCommandProcessor();
  if (!comspec.empty()) {
    const std::vector<std::string> argv = {comspec, "/C", HostText(line)};
    if (SpawnChild(argv) != SpawnResult::kRan) {
      Fatal(RuntimeError::kIllegalFunctionCall, kPlace);
    }
    return;
  }
  if (word == "DEL" || word == "ERASE") {
    DeleteFiles(arguments);
  } else if (word == "REN" || word == "RENAME") {
    RenameFile(arguments);
  } else {
    RunProgram(line);
  }
}

}  // namespace cuebatch
