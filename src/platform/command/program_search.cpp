#include "platform/command/program_search.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "host/host_files.h"
#include "platform/files/dos_path.h"
#include "platform/files/host_paths.h"
#include "platform/machine.h"
#include "platform/text.h"

namespace cuebatch {
namespace {

std::string PathVariable() {
  const char* path = std::getenv("PATH");
  return path == nullptr ? std::string() : std::string(path);
}

std::vector<std::string> SearchPath(std::string_view rest) {
  std::vector<std::string> directories;
  while (!rest.empty()) {
    const auto end = std::min(rest.find(':'), rest.size());
    // An empty entry means the current directory, which is searched first anyway.
    if (end > 0) directories.emplace_back(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return directories;
}

// The first directory that holds the program spelt as name.
std::string SearchSpelt(const std::vector<std::string>& directories, const std::string& name) {
  for (const std::string& directory : directories) {
    const std::string path = JoinHostPath(directory, name);
    if (HostIsProgram(path)) return AbsoluteHostPath(path);
  }
  return {};
}

// The PATH search proper: each directory spelt exactly, then in lower case, then without regard
// to case.
std::string SearchPathFor(const std::string& path, const std::string& name) {
  const std::vector<std::string> directories = SearchPath(path);
  std::string found = SearchSpelt(directories, name);
  if (!found.empty()) return found;
  const std::string lower = LowerCase(name);
  if (lower != name) {
    found = SearchSpelt(directories, lower);
    if (!found.empty()) return found;
  }
  for (const std::string& directory : directories) {
    const std::string entry = FindEntryIgnoringCase(directory, name);
    if (!entry.empty() && HostIsProgram(JoinHostPath(directory, entry))) {
      return AbsoluteHostPath(JoinHostPath(directory, entry));
    }
  }
  return {};
}

}  // namespace

FoundProgram ProgramSearch::Find(std::string_view word, bool trust_remembered) {
  if (word.find_first_of("\\/:") != std::string_view::npos) {
    const std::string path = ResolveDosPath(word);
    return {HostIsProgram(path) ? AbsoluteHostPath(path) : std::string(), false};
  }
  const std::string name = HostText(word);
  const std::string here = FindEntry("", name);
  if (!here.empty() && HostIsProgram(here)) return {AbsoluteHostPath(here), false};
  return FindAlongPath(name, trust_remembered);
}

FoundProgram ProgramSearch::FindAlongPath(const std::string& name, bool trust_remembered) {
  const std::string path = PathVariable();
  if (path != path_) {
    found_.clear();
    path_ = path;
  }
  const auto remembered = found_.find(name);
  if (remembered != found_.end()) {
    if (trust_remembered) return {remembered->second, true};
    if (HostIsProgram(remembered->second)) return {remembered->second, false};
  }
  std::string program = SearchPathFor(path, name);
  if (program.empty()) {
    found_.erase(name);
  } else {
    found_[name] = program;
  }
  return {program, false};
}

ProgramSearch& TheProgramSearch() {
  return TheMachine().Get<ProgramSearch>();
}

}  // namespace cuebatch
