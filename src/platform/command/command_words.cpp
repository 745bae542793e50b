#include "platform/command/command_words.h"

#include <algorithm>

namespace cuebatch {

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

bool IsNameCharacter(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
         (byte >= '0' && byte <= '9') || byte >= 0x80 ||
         std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

}  // namespace cuebatch
