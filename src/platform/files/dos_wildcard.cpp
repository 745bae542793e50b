#include "platform/files/dos_wildcard.h"

#include <cstddef>
#include <utility>

#include "platform/files/dos_path.h"

namespace cuebatch {
namespace {

// A name as DOS splits it: the part before the last dot, and the extension after it.
std::pair<std::string_view, std::string_view> SplitExtension(std::string_view name) {
  const auto dot = name.find_last_of('.');
  if (dot == std::string_view::npos) return {name, {}};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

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

}  // namespace

bool HasWildcard(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

bool MatchesWildcard(std::string_view pattern, std::string_view name) {
  const auto [pattern_base, pattern_extension] = SplitExtension(pattern);
  const auto [base, extension] = SplitExtension(name);
  return MatchesPart(pattern_base, base) && MatchesPart(pattern_extension, extension);
}

bool DeletesEverything(std::string_view pattern) {
  const auto [base, extension] = SplitExtension(pattern);
  return pattern.find('.') != std::string_view::npos && CoversAll(base, 8) &&
         CoversAll(extension, 3);
}

}  // namespace cuebatch
