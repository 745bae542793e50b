#include "support/case_names.h"

#include <utility>

namespace cuebatch::testing {

std::string CaseName(std::string_view label) {
  // Signs that tell cases apart ("> NUL", ">> NUL", "> NUL:") become words.
  static const std::pair<std::string_view, std::string_view> kSigns[] = {
      {">>", "Onto"}, {">", "Into"}, {"<", "From"},  {"|", "Pipe"},
      {":", "Colon"}, {".", "Dot"},  {"+", "Plus"},  {"\\", "Backslash"},
      {"/", "Slash"}, {"*", "Star"}, {"?", "Query"}, {"=", "Equals"}};
  std::string name;
  bool capital = true;
  for (std::size_t i = 0; i < label.size();) {
    const char c = label[i];
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (alnum) {
      name += capital && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
      capital = false;
      ++i;
      continue;
    }
    // An apostrophe joins the word ("stage's" is "Stages").
    if (c == '\'') {
      ++i;
      continue;
    }
    capital = true;
    std::size_t taken = 1;
    for (const auto& [sign, word] : kSigns) {
      if (label.substr(i, sign.size()) == sign) {
        name += word;
        taken = sign.size();
        break;
      }
    }
    i += taken;
  }
  return name;
}

}  // namespace cuebatch::testing
