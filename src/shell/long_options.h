// The long options: what we add for today's users in the GNU style ("--help", "--version"),
// beside the DOS program's own -C, -T and -H, which they never change. A command line whose
// first word starts with "--" and a letter is ours: its option picks one action, which reads the
// rest of the arguments as given (file names keep their case) and ends the program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cuebatch {

// Exit code of a command line the long options cannot take: an unknown option, a missing or
// bad value. The message says which, on standard error.
inline constexpr int kUsageExitCode = 2;

// Whether the first argument is a long option.
bool IsLongOption(std::string_view argument);

// The option's name, before any "=": "--log" of "--log=run.log", in lower case.
std::string LongOptionName(std::string_view argument);
// The value after "=" ("run.log"); "" without one.
std::string_view LongOptionValue(std::string_view argument);

// Does what the arguments' first word, a long option, asks and ends the program.
[[noreturn]] void RunLongOption(const std::vector<std::string>& arguments);

// One line on standard error, "cuebatch: " and the message, and the end with kUsageExitCode.
[[noreturn]] void UsageError(std::string_view message);
// A usage error when an option that takes no value was given one ("--list=3").
void RefuseValue(std::string_view argument);

}  // namespace cuebatch
