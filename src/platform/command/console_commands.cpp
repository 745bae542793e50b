// ECHO, CLS, VER, PAUSE and SET, as COMMAND.COM /C carries them out.
#include <string>

#include "host/host.h"
#include "host/host_files.h"
#include "platform/command/builtin_commands.h"
#include "platform/command/command_words.h"
#include "platform/console/console.h"
#include "platform/keyboard/keyboard.h"
#include "platform/text.h"

namespace cuebatch {
namespace {

// The environment the line's commands see: the program's own until SET changes it.
std::vector<std::string>& LineEnvironment(LineState& line) {
  if (!line.environment) line.environment = HostEnvironment();
  return *line.environment;
}

}  // namespace

// ECHO alone says whether echo is on, and for the processor of one line it always is. The
// character after the word is a separator, not text: "ECHO." is an empty line, "ECHO  x" is
// " x". ON and OFF switch the echo of a batch file, which a single line does not have.
CommandOutcome Echo(std::string_view arguments, CommandIo& io) {
  if (arguments.empty()) {
    io.out.Line("ECHO is on");
    return {};
  }
  const bool dot = arguments.front() == '.';
  const std::string_view text = arguments.substr(1);
  if (!dot && TrimSeparators(text).empty()) {
    io.out.Line("ECHO is on");
    return {};
  }
  const std::string word = UpperCase(TrimSeparators(text));
  if (!dot && (word == "ON" || word == "OFF")) return {};
  io.out.Line(text);
  return {};
}

// CLS clears the screen; its output sent elsewhere, there is no screen to clear.
CommandOutcome ClearTheScreen(std::string_view /*arguments*/, CommandIo& io) {
  if (io.out.ToScreen()) ClearScreen();
  return {};
}

// VER names this program where DOS named itself.
CommandOutcome ShowVersion(std::string_view /*arguments*/, CommandIo& io) {
  io.out.Line("");
  io.out.Line("Cuebatch Version " CUEBATCH_VERSION);
  io.out.Line("");
  return {};
}

// PAUSE waits for a key when someone can press one; without a terminal nothing waits. Given
// input by the line, it takes a line of that instead.
CommandOutcome Pause(std::string_view /*arguments*/, CommandIo& io) {
  io.out.Text("Press any key to continue . . .");
  if (!io.in.IsKeyboard()) {
    io.in.NextLine();
  } else if (TheHost().Interactive()) {
    WaitForKey();
  }
  io.out.Line("");
  return {};
}

// SET alone shows the environment; SET NAME=value sets a variable (its name in capitals, the
// value as written, blanks included) and SET NAME= removes it, for the rest of the line: the
// line's processor ends with the line, and so does what it set.
CommandOutcome SetVariable(std::string_view arguments, CommandIo& io) {
  const std::string_view text = SkipSeparators(arguments);
  if (text.empty()) {
    const std::vector<std::string> entries =
        io.line.environment ? *io.line.environment : HostEnvironment();
    for (const std::string& entry : entries) io.out.Line(FromHostText(entry));
    return {};
  }
  const auto equals = text.find('=');
  const std::string name = UpperCase(TrimSeparators(text.substr(0, equals)));
  if (equals == std::string_view::npos || name.empty()) return Complain(io, "Syntax error");
  const std::string host_name = HostText(name);
  const std::string_view value = text.substr(equals + 1);
  std::vector<std::string>& environment = LineEnvironment(io.line);
  std::erase_if(environment, [&host_name](const std::string& entry) {
    return entry.size() > host_name.size() && entry.compare(0, host_name.size(), host_name) == 0 &&
           entry[host_name.size()] == '=';
  });
  if (!value.empty()) environment.push_back(host_name + "=" + HostText(value));
  return {};
}

}  // namespace cuebatch
