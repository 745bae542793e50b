#include "platform/program.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

#include "platform/console.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/printer.h"
#include "platform/record_file.h"

namespace cuebatch {
namespace {

struct CommandArguments {
  std::vector<std::string> words;
};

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

std::vector<std::string>& Arguments() {
  return TheMachine().Get<CommandArguments>().words;
}

std::string TwoDigits(int value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d", value);
  return buffer;
}

}  // namespace

std::string_view ErrorMessage(RuntimeError error) {
  switch (error) {
    case RuntimeError::kIllegalFunctionCall:
      return "Illegal function call";
    case RuntimeError::kOutOfMemory:
      return "Out of memory";
    case RuntimeError::kDeviceTimeout:
      return "Device timeout";
    case RuntimeError::kDeviceFault:
      return "Device fault";
    case RuntimeError::kOutOfPaper:
      return "Out of paper";
    case RuntimeError::kFileAlreadyOpen:
      return "File already open";
    case RuntimeError::kDeviceIoError:
      return "Device I/O error";
    case RuntimeError::kDiskFull:
      return "Disk full";
    case RuntimeError::kBadRecordNumber:
      return "Bad record number";
    case RuntimeError::kPermissionDenied:
      return "Permission denied";
    case RuntimeError::kPathFileAccessError:
      return "Path/File access error";
    case RuntimeError::kPathNotFound:
      return "Path not found";
  }
  return "Unprintable error";
}

std::string TodayText() {
  const ClockReading now = TheHost().Now();
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02d-%02d-%04d", now.month, now.day, now.year);
  return buffer;
}

std::string NowText() {
  const ClockReading now = TheHost().Now();
  int hour = now.hour;
  int minute = now.minute;
  int second = now.second;
  if (now.hundredths >= 50 && ++second == 60) {
    second = 0;
    if (++minute == 60) {
      minute = 0;
      ++hour;  // 23:59:59.50 reads 24:00:00, as the DOS clock did
    }
  }
  return TwoDigits(hour) + ":" + TwoDigits(minute) + ":" + TwoDigits(second);
}

void SetCommandArguments(std::vector<std::string> arguments) {
  Arguments() = std::move(arguments);
}

const std::vector<std::string>& CommandArguments() {
  return Arguments();
}

std::string CommandTail() {
  std::string tail;
  for (std::size_t i = 0; i < Arguments().size(); ++i) {
    if (i > 0) tail += ' ';
    tail += Arguments()[i];
  }
  const auto first = tail.find_first_not_of(' ');
  tail.erase(0, first == std::string::npos ? tail.size() : first);
  for (char& c : tail) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return tail;
}

void WriteStandardOutput(std::string_view text) {
  TheHost().StandardOutput(text);
}

void WriteStandardError(std::string_view text) {
  TheHost().StandardError(text);
}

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
