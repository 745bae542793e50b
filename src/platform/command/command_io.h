// What a command of the processor's own writes to, reads from, and shares with the rest of its
// line.
//
// DOS's internal commands wrote through COMMAND.COM's standard output, so that a redirection or
// a pipe took all they printed: listings, counts and complaints alike ("DEL *.TMP > NUL" was the
// way to keep "File not found" off the screen). Here a command writes its lines to a
// CommandOutput, which is the screen unless the line sends them elsewhere: to nothing (NUL), to
// text for the next stage of a pipe or for a file, in the host's character set and line ends,
// or to the printer, in code page 437 with DOS's CR LF. A file's own bytes (TYPE, COPY to a
// device) pass unchanged, except on the screen, where they are shown as text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_files.h"
#include "platform/command/command_processor.h"

namespace cuebatch {

class CommandOutput {
 public:
  static CommandOutput Screen() { return CommandOutput(Kind::kScreen); }
  static CommandOutput Nowhere() { return CommandOutput(Kind::kNull); }
  // Collected as host text, for the next stage of a pipe.
  static CommandOutput Collected() { return CommandOutput(Kind::kText); }
  // Written to a file the caller opened and closes.
  static CommandOutput ToFile(HostFile file);
  // Collected as the printer takes it.
  static CommandOutput ToPrinter() { return CommandOutput(Kind::kPrinter); }

  // A line of the command's own text (code page 437), then a line end.
  void Line(std::string_view text);
  // Text without a line end (a prompt).
  void Text(std::string_view text);
  // A file's bytes as they stand.
  void Bytes(std::string_view bytes);
  // Writes out what is held back; afterwards, the first failure to write, if any.
  FileError Finish();

  bool ToScreen() const { return kind_ == Kind::kScreen; }
  // What a collecting output has collected, taken out of it.
  std::string TakeCollected();

 private:
  enum class Kind { kScreen, kNull, kText, kFile, kPrinter };
  explicit CommandOutput(Kind kind) : kind_(kind) {}
  void Write(std::string_view text, bool line_end);
  void ShowBytes(std::string_view bytes);
  void ShowLine(std::string_view line, bool line_end);
  void WriteHeld();

  Kind kind_;
  HostFile file_ = kNoHostFile;
  std::string held_;  // collected text, or bytes not yet written or shown
  FileError error_ = FileError::kNone;
};

// What a command reads when it asks for an answer (DEL's "Are you sure", PAUSE's key): the
// keyboard, unless the line gives it something else, which it reads line by line.
class CommandInput {
 public:
  static CommandInput Keyboard() { return CommandInput(); }
  static CommandInput Of(std::string bytes);
  // Read from a file the caller opened and closes.
  static CommandInput FromFile(HostFile file);

  bool IsKeyboard() const { return keyboard_; }
  // The next line, without its line end; none once the input has ended.
  std::optional<std::string> NextLine();

 private:
  CommandInput() = default;
  bool keyboard_ = true;
  HostFile file_ = kNoHostFile;
  std::string bytes_;
  bool ended_ = false;
};

// What one command line's processor keeps until the line is done: the environment, once SET
// has changed it (the line's programs after it get it; nothing else does), and what the line's
// commands sent to the printer, which goes out as one job when the line is done.
struct LineState {
  std::optional<std::vector<std::string>> environment;
  std::string printed;
};

struct CommandIo {
  CommandOutput& out;
  CommandInput& in;
  LineState& line;
};

// A command's complaint: written where its output goes, and what became of the command.
CommandOutcome Complain(CommandIo& io, std::string_view message);

}  // namespace cuebatch
