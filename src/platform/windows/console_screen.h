// The console model shown in a Windows console.
//
// The model is the truth; this view keeps a copy of what the console's cells are believed to
// hold. Presenting compares the two inside the rows' dirty ranges and writes, per row, the span
// from the first to the last cell that differs, with one WriteConsoleOutputW; the cursor is set
// only where it is not already. A cell is the code page 437 byte turned into its Unicode
// character by the program's own table (not the console's code page, which would turn the
// control range into controls), and its attribute is the DOS colour byte itself: the console
// counts its 16 colours in the same order.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>

#include "platform/console.h"

namespace cuebatch {

class ConsoleScreen {
 public:
  explicit ConsoleScreen(HANDLE output) : output_(output) {}

  // Something else wrote on the console (the shell before the program started): what it left
  // stays until the model has something new to show, which then repaints everything.
  void Forget(ConsoleModel& model);
  // After a child program: what it wrote stays, and until the program clears the screen only
  // the cells the program writes are sent.
  void ForgetCells(ConsoleModel& model);
  // Brings the console up to the model.
  void Present(ConsoleModel& model);

  // The console cell for a model cell.
  static CHAR_INFO CellInfo(const Cell& cell);

 private:
  void WriteSpan(const ConsoleModel& model, int row, int first, int last);

  HANDLE output_;
  std::array<std::array<CHAR_INFO, kScreenColumns>, kScreenRows> shown_{};
  std::array<std::array<bool, kScreenColumns>, kScreenRows> known_{};
  bool foreign_ = true;
  bool cells_forgotten_ = false;
  std::uint64_t clears_at_forget_ = 0;
  int cursor_row_ = 0;  // 0: not known
  int cursor_column_ = 0;
};

}  // namespace cuebatch
