/*
 * Compares the cells of a model console with expected text and keeps copies of the screen while a
 * program runs. TextIn is the basic check, and ScreenIs adds that everything outside the given
 * texts holds one filler character. Rows and columns count from 1, and a failed check reports the
 * first cell that differs.
 */
#include "screens/screen_check.h"

#include <array>

namespace cuebatch::testing {

::testing::AssertionResult TextIn(const ConsoleModel& screen, int row, int column,
                                  std::string_view text, int fg) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int c = column + static_cast<int>(i);
    const Cell& cell = screen.At(row, c);
    // The cell holds an unsigned byte. Where char is signed, byte 196 would read as -60 and never
    // match without the cast. A negative fg accepts any colour.
    if (cell.ch != static_cast<std::uint8_t>(text[i]) || (fg >= 0 && cell.fg != fg)) {
      return ::testing::AssertionFailure()
             << "row " << row << " column " << c << ": expected byte "
             << static_cast<int>(static_cast<std::uint8_t>(text[i])) << " in colour " << fg
             << ", found byte " << static_cast<int>(cell.ch) << " in colour "
             << static_cast<int>(cell.fg) << "\n  row reads: [" << screen.RowText(row) << "]";
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult ScreenIs(const ConsoleModel& screen, std::span<const Expect> texts,
                                    char rest) {
  // Marks the cells that the texts account for, counted from 0. The texts must lie within the
  // screen, as the indexes are not checked.
  std::array<std::array<bool, kScreenColumns>, kScreenRows> covered{};
  for (const Expect& text : texts) {
    if (auto result = TextIn(screen, text.row, text.column, text.text, text.fg); !result) {
      return result;
    }
    for (std::size_t i = 0; i < text.text.size(); ++i) {
      covered[text.row - 1][text.column - 1 + i] = true;
    }
  }
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      if (covered[row - 1][column - 1]) continue;
      // Only the character matters here; the colours of the remaining cells are ignored.
      if (screen.At(row, column).ch != static_cast<std::uint8_t>(rest)) {
        return ::testing::AssertionFailure()
               << "row " << row << " column " << column << " holds byte "
               << static_cast<int>(screen.At(row, column).ch) << " where byte "
               << static_cast<int>(static_cast<std::uint8_t>(rest))
               << " was expected\n  row reads: [" << screen.RowText(row) << "]";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult SameCells(const ConsoleModel& a, const ConsoleModel& b) {
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& x = a.At(row, column);
      const Cell& y = b.At(row, column);
      // A blank shows no foreground colour.
      const bool same_colors = x.bg == y.bg && (x.fg == y.fg || x.ch == ' ');
      if (x.ch != y.ch || !same_colors) {
        return ::testing::AssertionFailure()
               << "row " << row << " column " << column << " differs\n  first:  [" << a.RowText(row)
               << "]\n  second: [" << b.RowText(row) << "]";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

std::string RowFrom(const ConsoleModel& screen, int row, int column) {
  std::string text = screen.RowText(row).substr(static_cast<std::size_t>(column - 1));
  // In a blank row find_last_not_of returns npos, and adding 1 wraps it to 0, so the whole text is
  // erased and the result is empty.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

void FillScreen(char ch) {
  SetColor(7, 0);
  for (int row = 1; row <= kScreenRows; ++row) {
    Locate(row, 1);
    // No line end: on the last row it would scroll the screen.
    PrintText(std::string(kScreenColumns, ch));
  }
  Locate(1, 1);
}

Looks::Looks(TestHost& host, std::string marker, std::function<void()> each_poll) {
  // The hook keeps references to this object and the host, so both must outlive the polling, and
  // it replaces any hook set before.
  host.on_poll = [this, &host, marker = std::move(marker), each_poll = std::move(each_poll)] {
    // An empty std::function would throw if called, hence the test.
    if (each_poll) each_poll();
    // The marker is looked for while it is still at the front of the queue.
    if (!host.keys.empty() && host.keys.front() == marker) shots_.push_back(Console());
  };
}

}  // namespace cuebatch::testing
