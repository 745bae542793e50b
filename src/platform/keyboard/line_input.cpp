#include "platform/keyboard/line_input.h"

#include <algorithm>
#include <string_view>

#include "host/host.h"
#include "platform/console/console.h"
#include "platform/keyboard/keyboard.h"
#include "platform/text.h"

namespace cuebatch {
namespace {

// The line being typed and where it stands on the screen. The line runs from the cell where
// the cursor was when input began, row after row, the way echoed characters wrap: character i
// is i cells on from the start. When the line (or the cursor after it) would run below the
// scrolling rows, the screen scrolls as it does for printed text, and the start moves up with it.
class LineEditor {
 public:
  LineEditor() : start_row_(Console().CursorRow()), start_column_(Console().CursorColumn()) {}

  // Takes keys until Enter; returns the line.
  std::string Run() {
    for (;;) {
      const std::string key = WaitForKey();
      if (key == "\r") break;
      Apply(key);
      PlaceCursor();
    }
    Finish();
    return line_;
  }

 private:
  void Apply(const std::string& key) {
    if (key.size() == 2 && key[0] == '\0') {
      ApplyScanCode(key[1]);
    } else if (key == "\b") {
      if (cursor_ == 0) return;
      --cursor_;
      line_.erase(cursor_, 1);
      ShowFrom(cursor_);
    } else if (key == "\x1b") {
      line_.clear();
      cursor_ = 0;
      ShowFrom(0);
    } else if (key.size() == 1 && static_cast<unsigned char>(key[0]) >= 0x20 && key[0] != 0x7F) {
      Type(key[0]);
    }
  }

  void ApplyScanCode(char code) {
    switch (code) {
      case scan::kLeft:
        if (cursor_ > 0) --cursor_;
        break;
      case scan::kRight:
        if (cursor_ < line_.size()) ++cursor_;
        break;
      case scan::kHome:
        cursor_ = 0;
        break;
      case scan::kEnd:
        cursor_ = line_.size();
        break;
      case scan::kCtrlLeft:
        // To the start of this word, or of the one before when already there.
        while (cursor_ > 0 && line_[cursor_ - 1] == ' ') --cursor_;
        while (cursor_ > 0 && line_[cursor_ - 1] != ' ') --cursor_;
        break;
      case scan::kCtrlRight:
        // To the start of the next word.
        while (cursor_ < line_.size() && line_[cursor_] != ' ') ++cursor_;
        while (cursor_ < line_.size() && line_[cursor_] == ' ') ++cursor_;
        break;
      case scan::kInsert:
        insert_ = !insert_;
        break;
      case scan::kDelete:
        if (cursor_ == line_.size()) return;
        line_.erase(cursor_, 1);
        ShowFrom(cursor_);
        break;
      case scan::kCtrlEnd:
        line_.erase(cursor_);
        ShowFrom(cursor_);
        break;
      default:
        break;  // no editing key
    }
  }

  void Type(char ch) {
    if (!insert_ && cursor_ < line_.size()) {
      line_[cursor_] = ch;
    } else if (line_.size() >= static_cast<std::size_t>(kLineInputLimit)) {
      TheHost().Beep();
      return;
    } else {
      line_.insert(cursor_, 1, ch);
    }
    ShowFrom(cursor_);
    ++cursor_;
  }

  // The row and column of character i (or of the cursor after the last one).
  int RowOf(std::size_t i) const {
    return start_row_ +
           static_cast<int>((static_cast<std::size_t>(start_column_ - 1) + i) / kScreenColumns);
  }
  int ColumnOf(std::size_t i) const {
    return static_cast<int>((static_cast<std::size_t>(start_column_ - 1) + i) % kScreenColumns) + 1;
  }

  // Scrolls the rows up until cell i lies within them. A line begun on the last row, which
  // does not scroll, stays on that row: what would follow on the rows below is not shown.
  void MakeRoomFor(std::size_t i) {
    if (start_row_ > kViewportRows) return;
    while (RowOf(i) > kViewportRows) {
      Locate(kViewportRows, 1);
      PrintLine("");
      --start_row_;
    }
  }

  // Writes the line from character i on, and blanks the cells of characters that are gone.
  void ShowFrom(std::size_t i) {
    MakeRoomFor(line_.size());
    const std::size_t end = std::max(line_.size(), shown_);
    for (std::size_t k = i; k < end; ++k) {
      if (RowOf(k) > kScreenRows) break;
      Locate(RowOf(k), ColumnOf(k));
      const char ch = k < line_.size() ? line_[k] : ' ';
      PrintText(std::string_view(&ch, 1));
    }
    shown_ = line_.size();
  }

  void PlaceCursor() {
    if (RowOf(cursor_) <= kScreenRows) Locate(RowOf(cursor_), ColumnOf(cursor_));
  }

  // Column 1 of the row after the line.
  void Finish() {
    const int last_row = line_.empty() ? start_row_ : RowOf(line_.size() - 1);
    Locate(std::min(last_row, kScreenRows), 1);
    PrintLine("");
  }

  std::string line_;
  std::size_t cursor_ = 0;
  std::size_t shown_ = 0;  // characters of the line that stand on the screen
  bool insert_ = false;    // overwrite is the start state
  int start_row_;
  int start_column_;
};

}  // namespace

std::string ReadLine() {
  return LineEditor().Run();
}

void ReadLine(std::span<char> field) {
  StoreFixed(field, ReadLine());
}

}  // namespace cuebatch
