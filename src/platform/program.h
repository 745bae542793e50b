// The clock, the command-line tail, the end of the program and the fatal-error path.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cuebatch {

// The runtime errors the platform services can stop the program with. The numbers are those of
// the BASIC runtime, and they are the program's exit code when it stops on one.
enum class RuntimeError : int {
  kIllegalFunctionCall = 5,
  kOutOfMemory = 7,
  kDeviceTimeout = 24,
  kDeviceFault = 25,
  kOutOfPaper = 27,
  kFileAlreadyOpen = 55,
  kDeviceIoError = 57,
  kDiskFull = 61,
  kBadRecordNumber = 63,
  kPermissionDenied = 70,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

std::string_view ErrorMessage(RuntimeError error);

// "MM-DD-YYYY".
std::string TodayText();
// "HH:MM:SS", 24-hour; hundredths of 50 or more round the seconds up, so 24:00:00 can occur.
std::string NowText();

// The arguments the program was started with (without the program name).
void SetCommandArguments(std::vector<std::string> arguments);
// Those arguments as given, for the long options, whose values (file names) keep their case.
const std::vector<std::string>& CommandArguments();
// The arguments joined by single blanks, leading blanks removed, a-z made A-Z, trailing blanks
// kept.
std::string CommandTail();

// Writes text to standard output as it stands, not on the screen: for a line-oriented answer
// that scripts read.
void WriteStandardOutput(std::string_view text);
// The same for standard error: a usage message, a line of a run's report.
void WriteStandardError(std::string_view text);

// Told once, as the program ends before the work it was started for is done: on a fatal error
// (why: "Path not found in module RECFILE"), on a signal that ends it ("ended by SIGTERM"), or on
// an end with an exit code of its own (why: ""). A run's report writes its last lines from it.
// It is called after the files are closed, and must not end the program itself.
using EndingNote = void (*)(int exit_code, std::string_view why);
// Installs the note (nullptr: none), for the rest of the program or until it is replaced.
void SetEndingNote(EndingNote note);

// Sends the print job, closes every file and ends the program with exit code 0.
[[noreturn]] void EndProgram();

// Sends the print job, closes every file and ends the program with the given exit code.
[[noreturn]] void EndProgramWithCode(int exit_code);
// Ends the program when the host has seen its end. When the keyboard input has ended, as
// EndProgram does, or, should the program be ending already and wait for a key (a failure
// reported on the way), with the exit code of that end. On a signal that ends it, the print job
// is dropped, the files are closed and the signal ends the program.
void ActOnHostEnd();
// Stops the program: a line end, "<message> in module <place>", a line end; then, when a person
// can answer, a line end, "Hit any key to return to system", a short pause, typed-ahead keys
// dropped, a wait for one key, a line end. The print job is dropped, the files are closed and
// the exit code is the error's number.
[[noreturn]] void Fatal(RuntimeError error, std::string_view place);

}  // namespace cuebatch
