// The console model shown in a Windows console.
//
// The model is the truth; this view keeps a copy of what the console's cells are believed to
// hold. Presenting compares the two inside the rows' dirty ranges and writes, per row, the span
// from the first to the last cell that differs, with one WriteConsoleOutputW; the cursor is set
// only where it is not already. A cell is the code page 437 byte turned into its Unicode
// character by the program's own table (not the console's code page, which would turn the
// control range into controls), and its attribute is the DOS colour byte itself: the console
// counts its 16 colours in the same order.
//
// The screen is drawn at the top left of the console's buffer, where the host keeps the window.
// A window of another size than 80 x 25 shows what window_fit.h says: a band of the 25 rows in
// one of 19 to 24 rows (the rows drawn higher while a low one matters), the 25 at its top in a
// larger one, with the rest of the window blank in the console's own colours, and a message in
// a smaller one.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>

#include "platform/console/console.h"

namespace cuebatch {

class ConsoleScreen {
 public:
  // plain: the console's own attribute, for what the program's screen does not cover.
  ConsoleScreen(HANDLE output, WORD plain) : output_(output), plain_(plain) {}

  // Something else wrote on the console (the shell before the program started): what it left
  // stays until the model has something new to show, which then repaints everything.
  void Forget(ConsoleModel& model);
  // After a child program: what it wrote stays, and until the program clears the screen only
  // the cells the program writes are sent.
  void ForgetCells(ConsoleModel& model);
  // The console's window has the given size, and what it shows is not known (a console that
  // changes size reflows or cuts its buffer): the next presentation repaints everything.
  void Resize(int columns, int rows);
  bool TooSmall() const;
  // Whether the window-too-small message is on the console.
  bool ShowsMessage() const { return message_shown_; }
  // Brings the console up to the model.
  void Present(ConsoleModel& model);

  // The console cell for a model cell.
  static CHAR_INFO CellInfo(const Cell& cell);

 private:
  void WriteSpan(const ConsoleModel& model, int row, int first, int last);
  // Blanks, in the console's own colours, the cells of the window the screen does not cover.
  void BlankBeyondScreen();
  void ShowMessage();
  void Blank(int row, int first, int count);

  HANDLE output_;
  WORD plain_;
  int columns_ = kScreenColumns;
  int rows_ = kScreenRows;
  int top_ = 0;  // rows of the model above the window (0, or 1 in a 24-row window)
  std::array<std::array<CHAR_INFO, kScreenColumns>, kScreenRows> shown_{};
  std::array<std::array<bool, kScreenColumns>, kScreenRows> known_{};
  bool foreign_ = true;
  bool cells_forgotten_ = false;
  bool repaint_due_ = false;
  bool message_shown_ = false;
  std::uint64_t clears_at_forget_ = 0;
  int cursor_row_ = 0;  // 0: not known
  int cursor_column_ = 0;
};

}  // namespace cuebatch
