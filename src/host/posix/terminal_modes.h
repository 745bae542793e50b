// The modes of the terminal the keys come from: saved when the program takes the terminal, and
// put back whenever it hands the terminal over (to a child program, to the shell at the end).
//
// While the program has it, keys come one at a time without echo or line editing; Enter comes as
// CR; Ctrl+S, Ctrl+Q and Ctrl+\ are keys like any other. Ctrl+C still interrupts and Ctrl+Z
// still suspends (the program hands the terminal back before it stops).
#pragma once

#include <termios.h>

namespace cuebatch {

class TerminalModes {
 public:
  // Saves the modes of fd (once) and sets the program's; false when fd is not a terminal.
  bool Take(int fd);
  // Puts the saved modes back.
  void Restore();
  // The saved modes, null when there are none.
  const termios* Saved() const { return saved_valid_ ? &saved_ : nullptr; }
  int Fd() const { return fd_; }

 private:
  int fd_ = -1;
  termios saved_{};
  bool saved_valid_ = false;
  bool taken_ = false;
};

// The size of the terminal at fd; false when it cannot be told.
bool TerminalSize(int fd, int& rows, int& columns);

}  // namespace cuebatch
