// The end of the program: an orderly end with an exit code, the end the host has seen (input
// ended, a signal), and the fatal-error path.
#pragma once

#include <string_view>

#include "platform/runtime_error.h"

namespace cuebatch {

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
