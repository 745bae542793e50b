#include "platform/command/dos_arguments.h"

#include <algorithm>

#include "host/host_files.h"
#include "platform/command/command_words.h"
#include "platform/files/dos_path.h"
#include "platform/files/dos_wildcard.h"
#include "platform/files/host_paths.h"
#include "platform/text.h"

namespace cuebatch {
namespace {

bool IsSwitch(std::string_view word) {
  return word.size() == 2 && word.front() == '/';
}

}  // namespace

std::vector<std::string_view> Parameters(std::string_view text) {
  std::vector<std::string_view> words = SplitWords(text);
  std::erase_if(words, IsSwitch);
  return words;
}

std::vector<std::string> SwitchesOf(std::string_view text) {
  std::vector<std::string> switches;
  for (const std::string_view word : SplitWords(text)) {
    if (IsSwitch(word)) switches.push_back(UpperCase(word.substr(1)));
  }
  return switches;
}

bool IsDriveOnly(std::string_view text) {
  return text.size() == 2 && text[1] == ':' && IsNameCharacter(text[0]);
}

std::pair<std::string_view, std::string_view> SplitDirectory(std::string_view name) {
  const auto cut = name.find_last_of("\\/:");
  if (cut == std::string_view::npos) return {{}, name};
  return {name.substr(0, cut + 1), name.substr(cut + 1)};
}

std::string HostDirectory(std::string_view dos_directory) {
  return dos_directory.empty() ? std::string() : ResolveDosPath(dos_directory);
}

bool NameOrder(const std::string& a, const std::string& b) {
  const std::string upper_a = UpperCase(a);
  const std::string upper_b = UpperCase(b);
  return upper_a != upper_b ? upper_a < upper_b : a < b;
}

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
  std::sort(names.begin(), names.end(), NameOrder);
  return names;
}

}  // namespace cuebatch
