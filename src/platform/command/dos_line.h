// A command line in DOS's own syntax. COMMAND.COM knows four signs beyond words: "|" joins two
// commands by a pipe, "<" names the file a command reads, ">" the file it writes (made anew)
// and ">>" the file it adds to. It knows no quoting, no variables, no ";", "&" or "`": a line
// with any of those, or with a sign in a form of the POSIX shell ("||", "<<", "<>", ">|", "2>"),
// is the shell's, and so is one that gives "*", "?", "[" or "]" to a host program, which the
// shell expands. The wildcards of DOS's own commands (DEL *.TMP, DIR *.TXT) are theirs.
//
// A redirection's name ends at a blank or at the next sign; the sign, the blanks before the
// name and the name leave the command's text, the rest stays as it was (so "ECHO x >F" writes
// "x " with its blank, as DOS did). A later redirection of the same kind replaces an earlier.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cuebatch {

// The word DOS takes as a line's command: from the first non-blank up to the first character
// that cannot be in a name ("CD..", "DIR/W", "ECHO."), in capitals.
std::string CommandWordOf(std::string_view text);

// Whether a command word names a command of the processor itself rather than a host program.
using IsInternalWord = std::function<bool(std::string_view command_word)>;

// True when the line holds a pipe or a redirection sign.
bool HasDosSigns(std::string_view line);
// True when the line must go to the POSIX shell (see above).
bool NeedsShell(std::string_view line, const IsInternalWord& is_internal);

struct DosStage {
  std::string text;                   // the command and its arguments, redirections taken out
  std::optional<std::string> input;   // the name after "<"
  std::optional<std::string> output;  // the name after ">" or ">>"
  bool append = false;                // ">>"
};

// The stages of a line, in order; none when the line is malformed (an empty stage, or a
// redirection without a name), which DOS calls a syntax error.
std::vector<DosStage> SplitDosLine(std::string_view line);

}  // namespace cuebatch
