#include "platform/windows/console_screen.h"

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
  if (repaint) dirty.fill(DirtyRange{1, kScreenColumns});
  for (int row = 1; row <= kScreenRows; ++row) {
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
    const COORD at{static_cast<SHORT>(column - 1), static_cast<SHORT>(row - 1)};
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
  SMALL_RECT region{static_cast<SHORT>(first - 1), static_cast<SHORT>(row - 1),
                    static_cast<SHORT>(last - 1), static_cast<SHORT>(row - 1)};
  if (WriteConsoleOutputW(output_, span.data(), size, COORD{0, 0}, &region) == 0) return;
  for (int column = first; column <= last; ++column) {
    shown_[row - 1][column - 1] = span[column - first];
    known_[row - 1][column - 1] = true;
  }
}

}  // namespace cuebatch
