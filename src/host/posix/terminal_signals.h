// The signals the program answers, by way of a self-pipe: a handler only notes the signal and
// writes one byte to the pipe, and the program's wait (poll on the terminal and the pipe) wakes
// and acts on it in its normal flow, where files can be closed and the terminal restored.
//
// SIGINT, SIGTERM, SIGHUP and SIGQUIT end the program; SIGWINCH is a new window size; SIGTSTP
// asks the program to stop, SIGCONT tells it that it runs again. For the fatal signals (SIGSEGV,
// SIGBUS, SIGFPE, SIGILL, SIGABRT) the handler itself restores the terminal modes and colours,
// with async-signal-safe calls only, and lets the signal take its course.
#pragma once

#include <termios.h>

#include <string_view>

namespace cuebatch {

struct PendingSignals {
  int end = 0;  // the signal that ends the program, 0 for none
  bool resize = false;
  bool suspend = false;
  bool resume = false;
};

void InstallSignalHandlers();
// The read end of the self-pipe, for poll.
int SignalWakeFd();
// The signals noted since the last call, and the pipe emptied.
PendingSignals TakeSignals();

// What a fatal signal restores: the modes of the terminal at tty_fd (none when modes is null),
// and the bytes written to screen_fd (at most 159).
void SetCrashRestore(int tty_fd, const termios* modes, int screen_fd, std::string_view bytes);

// Whether the program was started with this signal ignored; it then stays ignored, for the
// program and its children.
bool IgnoredAtStart(int signal_number);

// While a child program runs, Ctrl+C and Ctrl+\ are the child's alone (the program ignores
// them and waits), and Ctrl+Z stops the program together with its child.
void SetChildRunning(bool running);

// Stops the program as SIGTSTP's default action would, until it is continued.
void StopProgram();

}  // namespace cuebatch
