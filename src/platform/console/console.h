// The text screen: 80 x 25 cells, each a code page 437 byte with a foreground and background
// colour, a cursor and a current colour, written by the print rules of the BASIC runtime.
//
// This is the truth of what the screen shows; a terminal is only a view of it. The model keeps,
// per row, the range of columns written since a presenter last looked; and, for output that is
// no terminal, the text of each row as it was last given out, so that a presenter gives out the
// rows that changed since; and a transcript of the text printed, for a terminal's plain lines
// (before the program's first screen, and in a window too small for one). Pure: no I/O.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cuebatch {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;
// Rows 1 to 24 scroll; row 25 is written only by placing the cursor there.
inline constexpr int kViewportRows = 24;

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t fg = 7;
  std::uint8_t bg = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// The columns of one row written since the last TakeDirty (first > last when none).
struct DirtyRange {
  int first = kScreenColumns + 1;
  int last = 0;
  bool empty() const { return first > last; }
};

class ConsoleModel {
 public:
  ConsoleModel() { Reset(); }

  // Back to the start state: blank screen, light grey on black, cursor at 1,1.
  void Reset();

  const Cell& At(int row, int column) const { return cells_[row - 1][column - 1]; }
  int CursorRow() const { return row_; }
  // The cursor column, 1 to 80 (a pending wrap after column 80 shows as 80).
  int CursorColumn() const { return column_ > kScreenColumns ? kScreenColumns : column_; }
  std::uint8_t Foreground() const { return fg_; }
  std::uint8_t Background() const { return bg_; }

  // Row r as text (code page 437 bytes), and as one colour digit (hex) per cell.
  std::string RowText(int row) const;

  // Dirty ranges, taken and reset by a presenter.
  DirtyRange TakeDirty(int row);
  // Marks every cell as written (after the terminal has been handed to a child, say).
  void MarkAllDirty();
  // Counts screen clears, so that a presenter can tell a cleared screen from a written one.
  std::uint64_t ClearCount() const { return clears_; }
  // Counts the changes of what the screen shows: a cell given another character or colour, a
  // clear of a screen not blank in those colours, a scroll.
  std::uint64_t ChangeCount() const { return changes_; }
  // Counts the child programs that had the screen and may have written on it. What they wrote
  // is not in the model, so a caller tells by this count whether anything but the program may
  // have written there.
  void NoteChildOutput() { ++child_outputs_; }
  std::uint64_t ChildOutputCount() const { return child_outputs_; }

  // The screen as lines, for output that is no terminal: the rows whose text changed since the
  // last take, each whole with its trailing blanks dropped, top to bottom, after the changed rows
  // that scrolled off the top or were cleared meanwhile. A text printed past the last column, on
  // into the rows below, is one line. Code page 437 bytes, one string a line; a row that has
  // gone blank is left out.
  std::vector<std::string> TakeChangedRows();
  // The same at a key wait, once a wait: until a key comes, a screen that repaints while it
  // waits (the entry form's clock) gives nothing more.
  std::vector<std::string> TakeRowsAtKeyWait();
  // What was printed since the last take, with "\n" for each line end; clears are not in it,
  // nor a print at a place already printed at since the last key came: a screen that repaints
  // a clock or a status line while it waits would otherwise fill it.
  std::string TakeTranscript();
  // A key came: the next key wait is a new one, and what is printed from now on is new.
  void KeyCame() {
    wait_taken_ = false;
    printed_at_.reset();
  }

  // The operations of the console.
  void Clear();
  void Locate(int row, int column);
  void SetColor(int foreground, int background);
  void Print(std::string_view text, bool line_end);
  void PrintNumber(double value, bool line_end);

 private:
  void LineEnd();
  void PutChar(std::uint8_t ch);
  void Scroll();
  void Touch(int row, int first, int last);

  std::array<std::array<Cell, kScreenColumns>, kScreenRows> cells_{};
  std::array<DirtyRange, kScreenRows> dirty_{};
  int row_ = 1;
  int column_ = 1;  // 81 means the row is full and the next character starts a new row
  std::uint8_t fg_ = 7;
  std::uint8_t bg_ = 0;
  std::uint64_t clears_ = 0;
  std::uint64_t changes_ = 0;
  std::uint64_t child_outputs_ = 0;
  // Whether a row's text runs on into the next row (it was printed past the last column).
  std::array<bool, kScreenRows> runs_on_{};
  // Each row's text as last taken; the changed lines that scrolled off the top or were cleared
  // since; and the start of a line that is scrolling off, row by row.
  std::array<std::string, kScreenRows> taken_rows_{};
  // Whether a row's text may differ from its text as last taken (false: it is the same), so
  // that a take looks only at the rows written since; and whether the whole screen is blank in
  // the colours clean_fg_ and clean_bg_, as a clear left it, so that another clear has nothing
  // to do.
  std::array<bool, kScreenRows> stale_{};
  bool clean_ = false;
  std::uint8_t clean_fg_ = 7;
  std::uint8_t clean_bg_ = 0;
  std::vector<std::string> pending_lines_;
  struct Leaving {
    std::string text;
    bool changed = false;
  } leaving_;
  bool wait_taken_ = false;
  std::string transcript_;
  // The places (row, column) prints began at since the last key or clear.
  std::bitset<(kScreenRows + 1) * (kScreenColumns + 2)> printed_at_;
};

class Machine;

// The one screen of the program: the installed machine's.
ConsoleModel& Console();
// The screen of a machine, installed or not: what the host is handed to show.
ConsoleModel& ConsoleOf(Machine& machine);

// The console services the program calls.
void ClearScreen();
// Row 1-25, column 1-80.
void Locate(int row, int column);
// Foreground 0-15; a background of -1 leaves the background as it is.
void SetColor(int foreground, int background = -1);
// Text at the cursor, then the cursor to column 1 of the next row.
void PrintLine(std::string_view text);
// Text at the cursor; the cursor stays after it.
void PrintText(std::string_view text);
void PrintSpaces(int count);
// A blank or "-", the digits, one blank; with line_end, then a line end.
void PrintNumber(double value, bool line_end);

}  // namespace cuebatch
