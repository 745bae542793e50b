#include "platform/command/dos_line.h"

#include <algorithm>
#include <utility>

#include "platform/command/command_words.h"
#include "platform/text.h"

namespace cuebatch {
namespace {

constexpr std::string_view kSigns = "|<>";
// Characters only the shell reads: on a DOS line they would be part of a name or of ECHO's text,
// and today's lines written for this machine mean the shell by them.
constexpr std::string_view kShellOnly = "&;()$`\"'#~\n";
// The shell's wildcards: its own expansion for a host program's words.
constexpr std::string_view kWildcards = "*?[]";

bool IsSeparator(char c) {
  return kSeparators.find(c) != std::string_view::npos;
}

// A sign in a form that DOS does not have: "||", "<<", "<>", ">|", or a descriptor number
// written before "<" or ">" ("2>", "2>>").
bool HasShellSignForm(std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (kSigns.find(c) == std::string_view::npos) continue;
    const char next = i + 1 < line.size() ? line[i + 1] : '\0';
    if ((c == '|' && next == '|') || (c == '<' && (next == '<' || next == '>')) ||
        (c == '>' && next == '|')) {
      return true;
    }
    if (c == '|') continue;
    std::size_t start = i;
    while (start > 0 && line[start - 1] >= '0' && line[start - 1] <= '9') --start;
    const bool after_sign_or_blank = start == 0 || IsSeparator(line[start - 1]) ||
                                     kSigns.find(line[start - 1]) != std::string_view::npos;
    if (start < i && after_sign_or_blank) return true;
  }
  return false;
}

// The stage texts of a line, split at its pipes.
std::vector<std::string_view> StageTexts(std::string_view line) {
  std::vector<std::string_view> stages;
  for (;;) {
    const auto bar = line.find('|');
    stages.push_back(line.substr(0, bar));
    if (bar == std::string_view::npos) return stages;
    line.remove_prefix(bar + 1);
  }
}

// Takes the redirections out of one stage's text; false when one has no name.
bool TakeRedirections(std::string_view text, DosStage& stage) {
  std::size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (c != '<' && c != '>') {
      stage.text += c;
      ++at;
      continue;
    }
    const bool append = c == '>' && at + 1 < text.size() && text[at + 1] == '>';
    at += append ? 2 : 1;
    while (at < text.size() && IsSeparator(text[at])) ++at;
    const std::size_t start = at;
    while (at < text.size() && !IsSeparator(text[at]) &&
           kSigns.find(text[at]) == std::string_view::npos) {
      ++at;
    }
    if (at == start) return false;
    const std::string name(text.substr(start, at - start));
    if (c == '<') {
      stage.input = name;
    } else {
      stage.output = name;
      stage.append = append;
    }
  }
  return true;
}

}  // namespace

std::string CommandWordOf(std::string_view text) {
  text = SkipSeparators(text);
  const auto end = static_cast<std::size_t>(
      std::find_if_not(text.begin(), text.end(), IsNameCharacter) - text.begin());
  return UpperCase(text.substr(0, end));
}

bool HasDosSigns(std::string_view line) {
  return line.find_first_of(kSigns) != std::string_view::npos;
}

bool NeedsShell(std::string_view line, const IsInternalWord& is_internal) {
  if (line.find_first_of(kShellOnly) != std::string_view::npos) return true;
  if (HasShellSignForm(line)) return true;
  for (const std::string_view stage : StageTexts(line)) {
    if (stage.find_first_of(kWildcards) != std::string_view::npos &&
        !is_internal(CommandWordOf(stage))) {
      return true;
    }
  }
  return false;
}

std::vector<DosStage> SplitDosLine(std::string_view line) {
  std::vector<DosStage> stages;
  for (const std::string_view text : StageTexts(line)) {
    DosStage stage;
    if (!TakeRedirections(text, stage) || TrimSeparators(stage.text).empty()) return {};
    stages.push_back(std::move(stage));
  }
  return stages;
}

}  // namespace cuebatch
