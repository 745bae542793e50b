// The command line the program was started with, and its standard output and error streams.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cuebatch {

// The arguments the program was started with (without the program name).
void SetCommandArguments(std::vector<std::string> arguments);
// Those arguments as given, for the long options, whose values (file names) keep their case.
const std::vector<std::string>& CommandArguments();
// The tail of these arguments: joined by single blanks, leading blanks removed, a-z made A-Z,
// trailing blanks kept.
std::string TailOf(const std::vector<std::string>& arguments);
// The tail of the arguments the program was started with.
std::string CommandTail();

// Writes text to standard output as it stands, not on the screen: for a line-oriented answer
// that scripts read.
void WriteStandardOutput(std::string_view text);
// The same for standard error: a usage message, a line of a run's report.
void WriteStandardError(std::string_view text);

}  // namespace cuebatch
