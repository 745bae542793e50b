#include "host/windows/console_screen.h"

#include <algorithm>
#include <string>

#include "host/terminal/window_fit.h"
#include "platform/text.h"

namespace cuebatch {

CHAR_INFO ConsoleScreen::CellInfo(const Cell& cell) {
  CHAR_INFO info{};
  info.Char.UnicodeChar = static_cast<WCHAR>(Cp437ToUnicode(cell.ch));
  info.Attributes = static_cast<WORD>((cell.fg & 15) | ((cell.bg & 15) << 4));
  return info;
}

void ConsoleScreen::Forget(ConsoleModel& model) {
  for (int row = 1; row <= kScreenRows; ++row) model.TakeDirty(row);
  for (auto& row : known_) row.fill(false);
  foreign_ = true;
  cells_forgotten_ = false;
  cursor_row_ = 0;
}

void ConsoleScreen::ForgetCells(ConsoleModel& model) {
  Forget(model);
  foreign_ = false;
  cells_forgotten_ = true;
  clears_at_forget_ = model.ClearCount();
}

void ConsoleScreen::Resize(int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
  for (auto& row : known_) row.fill(false);
  cursor_row_ = 0;
  message_shown_ = false;
  // What another program left waits for the model's next change all the same; what a child
  // wrote is gone with the cells the console reflowed or cut.
  if (!foreign_) {
    repaint_due_ = true;
    cells_forgotten_ = false;
  }
}

bool ConsoleScreen::TooSmall() const {
  return WindowTooSmall(columns_, rows_);
}

void ConsoleScreen::Present(ConsoleModel& model) {
  std::array<DirtyRange, kScreenRows> dirty;
  bool changed = false;
  for (int row = 1; row <= kScreenRows; ++row) {
    dirty[row - 1] = model.TakeDirty(row);
    changed = changed || !dirty[row - 1].empty();
  }
  // A child's output stays until the program clears the screen; from then on the model is shown
  // whole again.
  bool repaint = cells_forgotten_ && model.ClearCount() != clears_at_forget_;
  if (repaint) cells_forgotten_ = false;
  if ((foreign_ || cells_forgotten_) && !changed) return;
  if (foreign_) {
    foreign_ = false;
    repaint = true;
  }
  if (repaint_due_) {
    repaint_due_ = false;
    repaint = true;
  }
  if (TooSmall()) {
    // The screen comes back whole once the window is large enough (Resize).
    if (!message_shown_) ShowMessage();
    return;
  }
  if (const int top = RowsAboveWindow(model, rows_); top != top_) {
    // Each row of the console now shows another row of the model. What a child left is not
    // known, so it stays; only what the program writes over it goes out.
    top_ = top;
    for (auto& row : known_) row.fill(false);
    if (!cells_forgotten_) repaint = true;
  }
  if (repaint) {
    dirty.fill(DirtyRange{1, kScreenColumns});
    BlankBeyondScreen();
  }
  const int last_row = top_ + std::min(rows_, kScreenRows);
  for (int row = top_ + 1; row <= last_row; ++row) {
    const DirtyRange& range = dirty[row - 1];
    if (range.empty()) continue;
    int first = 0;
    int last = 0;
    for (int column = range.first; column <= range.last; ++column) {
      const CHAR_INFO want = CellInfo(model.At(row, column));
      const CHAR_INFO& have = shown_[row - 1][column - 1];
      if (known_[row - 1][column - 1] && have.Char.UnicodeChar == want.Char.UnicodeChar &&
          have.Attributes == want.Attributes) {
        continue;
      }
      if (first == 0) first = column;
      last = column;
    }
    if (first != 0) WriteSpan(model, row, first, last);
  }
  const int row = model.CursorRow();
  const int column = model.CursorColumn();
  if (row != cursor_row_ || column != cursor_column_) {
    const COORD at{static_cast<SHORT>(column - 1), static_cast<SHORT>(row - 1 - top_)};
    if (SetConsoleCursorPosition(output_, at) != 0) {
      cursor_row_ = row;
      cursor_column_ = column;
    }
  }
}

void ConsoleScreen::WriteSpan(const ConsoleModel& model, int row, int first, int last) {
  std::array<CHAR_INFO, kScreenColumns> span{};
  for (int column = first; column <= last; ++column) {
    span[column - first] = CellInfo(model.At(row, column));
  }
  const COORD size{static_cast<SHORT>(last - first + 1), 1};
  const auto console_row = static_cast<SHORT>(row - 1 - top_);
  SMALL_RECT region{static_cast<SHORT>(first - 1), console_row, static_cast<SHORT>(last - 1),
                    console_row};
  if (WriteConsoleOutputW(output_, span.data(), size, COORD{0, 0}, &region) == 0) return;
  for (int column = first; column <= last; ++column) {
    shown_[row - 1][column - 1] = span[column - first];
    known_[row - 1][column - 1] = true;
  }
}

void ConsoleScreen::Blank(int row, int first, int count) {
  if (count <= 0) return;
  const COORD at{static_cast<SHORT>(first), static_cast<SHORT>(row)};
  DWORD done = 0;
  FillConsoleOutputCharacterW(output_, L' ', static_cast<DWORD>(count), at, &done);
  FillConsoleOutputAttribute(output_, plain_, static_cast<DWORD>(count), at, &done);
}

void ConsoleScreen::BlankBeyondScreen() {
  const int screen_rows = std::min(rows_, kScreenRows);
  for (int row = 0; row < screen_rows; ++row) Blank(row, kScreenColumns, columns_ - kScreenColumns);
  for (int row = screen_rows; row < rows_; ++row) Blank(row, 0, columns_);
}

void ConsoleScreen::ShowMessage() {
  for (int row = 0; row < rows_; ++row) Blank(row, 0, columns_);
  const auto lines = WindowTooSmallMessage(columns_, rows_);
  for (int i = 0; i < kTooSmallLines && i < rows_; ++i) {
    std::wstring wide(lines[i].begin(), lines[i].end());
    DWORD done = 0;
    WriteConsoleOutputCharacterW(output_, wide.data(), static_cast<DWORD>(wide.size()),
                                 COORD{0, static_cast<SHORT>(i)}, &done);
  }
  // What is printed as lines at the end comes below the message.
  const int below = std::max(0, std::min(kTooSmallLines, rows_ - 1));
  SetConsoleCursorPosition(output_, COORD{0, static_cast<SHORT>(below)});
  for (auto& row : known_) row.fill(false);
  cursor_row_ = 0;
  message_shown_ = true;
}

}  // namespace cuebatch
