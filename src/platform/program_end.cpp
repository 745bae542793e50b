#include "platform/program_end.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "host/host.h"
#include "platform/console/console.h"
#include "platform/console/printer.h"
#include "platform/files/record_file.h"
#include "platform/keyboard/keyboard.h"
#include "platform/machine.h"

namespace cuebatch {

namespace {

// The exit code of the end the program is on, once it is ending; and who is to be told.
struct Ending {
  std::optional<int> exit_code;
  EndingNote note = nullptr;
};

std::optional<int>& EndingCode() {
  return TheMachine().Get<Ending>().exit_code;
}

// What every end gives up before the host restores the terminal and exits: first the print job,
// then the files. An orderly end sends the job and reports a failure to write a file (Fatal then
// ends the program instead); an abrupt one drops the job, and a failure while closing cannot be
// reported twice, so it is not reported.
enum class Shutdown { kOrderly, kAbrupt };

void ShutDown(Shutdown how) {
  if (how == Shutdown::kOrderly) {
    FlushPrinter();
    CloseAllFiles();
  } else {
    DiscardPrinter();
    CloseAllFiles(/*report_errors=*/false);
  }
}

// Tells the note, once, of the end.
void NoteEnding(int exit_code, std::string_view why) {
  const EndingNote note = std::exchange(TheMachine().Get<Ending>().note, nullptr);
  if (note != nullptr) note(exit_code, why);
}

}  // namespace

[[noreturn]] void EndProgram() {
  EndProgramWithCode(0);
}

void SetEndingNote(EndingNote note) {
  TheMachine().Get<Ending>().note = note;
}

[[noreturn]] void EndProgramWithCode(int exit_code) {
  EndingCode() = exit_code;
  ShutDown(Shutdown::kOrderly);
  NoteEnding(exit_code, "");
  TheHost().End(exit_code);
  std::abort();  // a host's End never returns
}

void ActOnHostEnd() {
  const HostEnd end = TheHost().PendingEnd();
  switch (end.kind) {
    case HostEnd::Kind::kNone:
      return;
    case HostEnd::Kind::kInputEnded:
      // No key can come any more.
      if (const std::optional<int> code = EndingCode()) TheHost().End(*code);
      EndProgram();
    case HostEnd::Kind::kSignal:
      // The files are closed so that the store stays whole.
      EndingCode() = 128 + end.signal_number;
      ShutDown(Shutdown::kAbrupt);
      NoteEnding(128 + end.signal_number, "ended by " + TheHost().SignalName(end.signal_number));
      TheHost().Reraise(end.signal_number);
  }
  std::abort();  // nothing returns from an end
}

[[noreturn]] void Fatal(RuntimeError error, std::string_view place) {
  // Whatever failed, the files are closed first so that nothing written is held back.
  EndingCode() = static_cast<int>(error);
  ShutDown(Shutdown::kAbrupt);
  const std::string message = std::string(ErrorMessage(error)) + " in module " + std::string(place);
  NoteEnding(static_cast<int>(error), message);
  PrintLine("");
  PrintLine(message);
  Host& host = TheHost();
  if (host.Interactive()) {
    PrintLine("");
    PrintText("Hit any key to return to system");
    host.Pause(250);
    host.DropTypeAhead();
    WaitForKey();
    PrintLine("");
  }
  host.End(static_cast<int>(error));
  std::abort();
}

}  // namespace cuebatch
