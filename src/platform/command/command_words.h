// The words of a DOS command line: blanks and tabs separate them, and a command word ends at the
// first character that cannot stand in a DOS name ("CD..", "CD\GAMES").
#pragma once

#include <string_view>
#include <vector>

namespace cuebatch {

inline constexpr std::string_view kSeparators = " \t";

std::string_view SkipSeparators(std::string_view text);
std::string_view TrimSeparators(std::string_view text);
std::vector<std::string_view> SplitWords(std::string_view text);

// A byte that can stand in a DOS name.
bool IsNameCharacter(char c);

}  // namespace cuebatch
