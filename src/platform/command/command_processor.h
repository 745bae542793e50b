// The command processor: RunCommand passes one command line, as COMMAND.COM /C would run it. A
// line ends at its first carriage return, and its command word at the first character that
// cannot be in a DOS name ("CD..", "CD\GAMES").
//
// A change of directory (CD, CHDIR) is carried out by the program itself, so that it stays in
// force for later command lines. Every other line goes to $COMSPEC /C line when COMSPEC is set;
// otherwise to the built-in processor: DEL/ERASE and REN/RENAME are done here with DOS's rules and
// messages, and anything else runs as a host program (directly when the line is a plain program
// line, through /bin/sh otherwise), the program word found whatever its case: in the current
// directory first, then along PATH. Messages go to the screen.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cuebatch {

inline constexpr int kCommandLineLimit = 124;

// What became of one command line. The screens and the plain run look at none of it, as DOS
// programs could not; a run that reports what it did does.
struct CommandOutcome {
  enum class Kind {
    kExited,     // the line's program ran (or a command was carried out) and exited
    kSignalled,  // the line's program was ended by a signal
    kRefused,    // the processor refused the line, in its own words (reason)
  };
  Kind kind = Kind::kExited;
  int exit_status = 0;    // kExited
  int signal_number = 0;  // kSignalled
  // kRefused: what the processor printed ("Invalid directory", "Bad command or file name").
  std::string reason;

  bool Succeeded() const { return kind == Kind::kExited && exit_status == 0; }
  static CommandOutcome Refused(std::string_view why) {
    return {Kind::kRefused, 0, 0, std::string(why)};
  }
};

// Runs text (cut at its first carriage return) and waits for it; output goes to the screen.
// A text over 124 characters, or a command processor that cannot be started, is the fatal
// "Illegal function call".
CommandOutcome RunCommand(std::string_view text);

// The log of command lines: once KeepCommandLog is called (the tests do), every line passed to
// RunCommand, exactly as given, is kept in the processor's state, on the machine, for CommandLog
// to show. The program itself keeps none.
void KeepCommandLog();
std::vector<std::string>& CommandLog();

// The directory the program was started in, and a way back to it.
void RememberStartDirectory();
void ReturnToStartDirectory();

}  // namespace cuebatch
