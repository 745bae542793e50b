#include "host/terminal/terminal_view.h"

#include <algorithm>
#include <utility>

#include "platform/text.h"

namespace cuebatch {
namespace {

bool IsBlank(std::uint8_t ch) {
  return ch == ' ' || ch == 0;
}

// The longest run of cells that is worth rewriting rather than moving the cursor over.
constexpr int kRewriteLimit = 4;

}  // namespace

TerminalView::TerminalView(TerminalCaps caps) : TerminalView(std::move(caps), Utf8GlyphSet()) {}

TerminalView::TerminalView(TerminalCaps caps, GlyphSet glyphs)
    : writer_(std::move(caps), std::move(glyphs)) {}

void TerminalView::Resize(int rows, int columns) {
  if (rows == rows_ && columns == columns_) return;
  rows_ = rows;
  columns_ = columns;
  // What another program left waits for the model's next change all the same.
  if (belief_ != Belief::kForeign) belief_ = Belief::kRepaintDue;
  message_shown_ = false;
}

void TerminalView::ForgetCursorAndPen(ConsoleModel& model) {
  for (int row = 1; row <= kScreenRows; ++row) model.TakeDirty(row);
  writer_.SetCursor(std::nullopt);
  writer_.ForgetPen();
}

void TerminalView::Forget(ConsoleModel& model) {
  ForgetCursorAndPen(model);
  belief_ = Belief::kForeign;
}

void TerminalView::ForgetCells(ConsoleModel& model) {
  ForgetCursorAndPen(model);
  // Before the program drew anything: the repaint still comes, once it shows something new.
  if (belief_ == Belief::kForeign) belief_ = Belief::kRepaintDue;
  child_output_since_ = model.ClearCount();
  for (auto& row : shown_) {
    for (Shown& cell : row) cell.known = false;
  }
}

void TerminalView::SetLightBackground(ConsoleModel& model, bool light) {
  if (!Caps().HasColors() || light == light_) return;
  light_ = light;
  // The blanks shown so far carry no foreground of theirs; the next frame looks at every cell.
  for (auto& row : shown_) {
    for (Shown& cell : row) {
      if (cell.ch == ' ') cell.fg = kDefault;
    }
  }
  model.MarkAllDirty();
}

std::uint8_t TerminalView::BlankForeground(const Cell& cell) const {
  const bool few = Caps().colors < 16;
  return ((few ? cell.fg & 7 : cell.fg) != (cell.bg & 7)) ? cell.fg : std::uint8_t{7};
}

std::pair<int, int> TerminalView::FollowCursor(int row, int column) {
  const int model_column = std::clamp(column, 1, kScreenColumns);
  if (rows_ > kScreenRows) {
    // A taller window: the rows end on the child's cursor row once it lies below row 25.
    below_ = std::max(0, row - kScreenRows);
    return {row - below_, model_column};
  }
  return {std::clamp(row + top_, 1, kScreenRows), model_column};
}

void TerminalView::ChildWroteNothing(ConsoleModel& model) {
  if (!before_child_) return;
  shown_ = before_child_->shown;
  belief_ = before_child_->belief;
  child_output_since_ = before_child_->child_output_since;
  writer_.SetCursor(before_child_->cursor);
  below_ = before_child_->below;
  before_child_.reset();
  writer_.ForgetPen();
  // The rows erased for the child are compared again, and painted; where another program's
  // output stands, nothing was erased, and its cells are not to be painted over.
  if (!child_output_since_) model.MarkAllDirty();
}

void TerminalView::Continued(ConsoleModel& model) {
  if (!child_output_since_) {
    RepaintAll();
    return;
  }
  // What stands there is left as it is until the program shows something new.
  ForgetCursorAndPen(model);
}

std::string TerminalView::StepAside() {
  std::string out;
  writer_.ResetPen(out);
  out += Caps().Get(Capability::kEnterAlternateScreen);
  out += Caps().Get(Capability::kKeypadOff) + Caps().Get(Capability::kCursorVisible);
  writer_.CursorColor(out, false);
  return out;
}

std::string TerminalView::StepBack() {
  // The normal screen comes back with the cursor where it was; the attributes are set afresh.
  std::string out = Caps().Get(Capability::kExitAlternateScreen) + Take();
  writer_.ForgetPen();
  return out;
}

std::optional<std::pair<int, int>> TerminalView::TerminalCursor() const {
  const auto& cursor = writer_.Cursor();
  if (!cursor) return std::nullopt;
  return std::pair{TerminalRow(cursor->row), cursor->column};
}

std::string TerminalView::HandOver(ConsoleModel& model) {
  int last = 0;
  for (int row = kScreenRows; row >= 1 && last == 0; --row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& cell = model.At(row, column);
      if (!IsBlank(cell.ch) || cell.bg != 0) {
        last = row;
        break;
      }
    }
  }
  std::string out = FrameDownTo(model, last);
  if (belief_ == Belief::kGrid && !message_shown_) {
    EraseFrom(out, model, last + 1);
    MoveTo(out, model, model.CursorRow(), model.CursorColumn());
  }
  out += Release();
  // Should the child write nothing, the view may believe this again.
  before_child_ = Before{shown_, belief_, child_output_since_, writer_.Cursor(), below_};
  return out;
}

void TerminalView::EraseFrom(std::string& out, const ConsoleModel& model, int first_row) {
  if (!Caps().Has(Capability::kClearToEnd)) return;
  const int shown_rows = std::min(rows_, kScreenRows);
  const int first = std::max(first_row - top_, 1);
  if (first > shown_rows) return;
  bool erase = false;
  for (int row = first; row <= shown_rows; ++row) {
    for (const Shown& cell : shown_[row - 1]) {
      if (!cell.known) return;  // another program's output: it stays
      if (cell.ch != ' ' || cell.bg != kDefault) erase = true;
    }
  }
  if (!erase) return;
  MoveTo(out, model, first + top_, 1);
  writer_.ResetPen(out);
  out += Caps().Get(Capability::kClearToEnd);
  for (int row = first; row <= shown_rows; ++row) shown_[row - 1].fill(Shown{});
}

std::string TerminalView::Frame(ConsoleModel& model) {
  return FrameDownTo(model, kScreenRows);
}

std::string TerminalView::FrameDownTo(ConsoleModel& model, int last_row) {
  std::array<DirtyRange, kScreenRows> dirty;
  bool changed = false;
  for (int row = 1; row <= kScreenRows; ++row) {
    dirty[row - 1] = model.TakeDirty(row);
    changed = changed || !dirty[row - 1].empty();
  }
  std::string out;
  writer_.CursorColor(out, light_);
  const FrameKind kind = KindOfFrame(model, changed);
  if (kind == FrameKind::kNothing) return out;
  if (kind == FrameKind::kMessage) {
    if (!message_shown_) TooSmallMessage(out);
    return out;
  }
  if (const int top = WantedTop(model); top != top_) {
    top_ = top;
    // Each terminal row now shows another row of the model. What a child left is not known,
    // so it stays; only what the program writes over it goes out.
    if (!child_output_since_) dirty.fill(DirtyRange{1, kScreenColumns});
  }
  if (kind == FrameKind::kRepaint) {
    Repaint(out);
    dirty.fill(DirtyRange{1, kScreenColumns});
  }
  DrawDirtyRows(out, model, dirty, last_row);
  return out;
}

TerminalView::FrameKind TerminalView::KindOfFrame(const ConsoleModel& model, bool changed) {
  if (child_output_since_ && *child_output_since_ != model.ClearCount()) {
    // The program cleared the screen: what the child wrote goes with a repaint.
    child_output_since_.reset();
    if (belief_ == Belief::kGrid) belief_ = Belief::kRepaintDue;
  }
  // What another program left stays, the cursor where it left it, until the model has
  // something new to show.
  const bool others_output =
      belief_ == Belief::kForeign || (child_output_since_ && !writer_.Cursor());
  if (others_output && !changed) return FrameKind::kNothing;
  if (belief_ == Belief::kForeign) belief_ = Belief::kRepaintDue;
  if (TooSmall()) return FrameKind::kMessage;
  return belief_ == Belief::kRepaintDue ? FrameKind::kRepaint : FrameKind::kChanges;
}

void TerminalView::DrawDirtyRows(std::string& out, const ConsoleModel& model,
                                 const std::array<DirtyRange, kScreenRows>& dirty, int last_row) {
  const int shown_rows = std::min(rows_, kScreenRows);
  for (int row = top_ + 1; row <= std::min(top_ + shown_rows, last_row); ++row) {
    const DirtyRange& range = dirty[row - 1];
    if (!range.empty()) UpdateRow(out, model, row, range.first, range.last);
  }
  // The terminal is not left in its line-drawing set between frames.
  writer_.LeaveLineDrawing(out);
  MoveTo(out, model, model.CursorRow(), model.CursorColumn());
}

int TerminalView::WantedTop(const ConsoleModel& model) const {
  return RowsAboveWindow(model, rows_);
}

std::string TerminalView::Take() {
  std::string out = Caps().Get(Capability::kKeypadOn);
  // Terminals that switch to line drawing by shift-out need the set named first.
  if (writer_.Glyphs().line_drawing.any()) out += Caps().Get(Capability::kEnableAcs);
  writer_.CursorColor(out, light_);
  return out;
}

void TerminalView::RepaintAll() {
  belief_ = Belief::kRepaintDue;
  message_shown_ = false;
  // The terminal was handed back meanwhile (Leave gave it its own cursor colour).
  writer_.ForgetCursorColor();
}

std::string TerminalView::Leave() const {
  std::string out = Caps().Get(Capability::kResetAttributes);
  int last = 0;
  bool known = false;
  // Below the last row: whether the program painted anything there (black blanks), and
  // whether all of it is the program's own.
  bool painted_below = false;
  bool others_below = false;
  if (message_shown_) {
    last = std::min(kMessageLines, rows_);
    known = true;
  } else if (belief_ != Belief::kForeign) {
    const int shown_rows = std::min(rows_, kScreenRows);
    for (int row = shown_rows; row >= 1 && last == 0; --row) {
      bool painted = false;
      bool others = false;
      for (const Shown& cell : shown_[row - 1]) {
        if (!cell.known) {
          others = true;
          continue;
        }
        known = true;
        if (cell.ch != ' ' || (cell.bg != 0 && cell.bg != kDefault)) last = row;
        if (cell.bg != kDefault) painted = true;
      }
      if (last == 0) {
        painted_below = painted_below || painted;
        others_below = others_below || others;
      }
    }
  }
  if (known) {
    const int row = TerminalRow(last);
    if (row < rows_) {
      out += Caps().Format(Capability::kCursorAddress, row, 0);
      // What the shell writes there comes in the terminal's own colours, on its own background.
      if (painted_below && !others_below) out += Caps().Get(Capability::kClearToEnd);
    } else {
      // The bottom row is used: the line below it comes by scrolling.
      out += Caps().Format(Capability::kCursorAddress, row - 1, 0) + "\n";
    }
  }
  out += Caps().Get(Capability::kKeypadOff) + Caps().Get(Capability::kCursorVisible);
  if (writer_.LightCursor()) out += Caps().Get(Capability::kCursorColorReset);
  return out;
}

std::string TerminalView::Release() {
  std::string out;
  writer_.ResetPen(out);
  out += Caps().Get(Capability::kKeypadOff) + Caps().Get(Capability::kCursorVisible);
  writer_.CursorColor(out, false);
  return out;
}

TerminalView::Shown TerminalView::ShownOf(const Cell& cell) const {
  if (!IsBlank(cell.ch)) return Shown{cell.ch, cell.fg, cell.bg};
  return Shown{' ', BlanksCarryForeground() ? BlankForeground(cell) : cell.fg, cell.bg};
}

Ink TerminalView::InkOf(const Cell& cell) const {
  if (!IsBlank(cell.ch)) return Ink{cell.fg, cell.bg, false, false};
  // A blank keeps a foreground of its own, for a cursor drawn in its cell's colours.
  if (BlanksCarryForeground()) return Ink{BlankForeground(cell), cell.bg, true, true};
  return Ink{cell.fg, cell.bg, true, false};
}

bool TerminalView::Matches(const Cell& cell, const Shown& shown) const {
  if (!shown.known) return false;
  const bool blank = IsBlank(cell.ch);
  if (blank ? shown.ch != ' ' : shown.ch != cell.ch) return false;
  if (!Caps().HasColors()) return blank || MonochromeLook(cell.fg) == MonochromeLook(shown.fg);
  if (cell.bg != shown.bg) return false;
  if (blank) return !BlanksCarryForeground() || shown.fg == BlankForeground(cell);
  return cell.fg == shown.fg;
}

int TerminalView::MonochromeLook(std::uint8_t fg) const {
  if (fg == kDefault) return 0;
  return (fg >= 8 && Caps().Has(Capability::kBold) ? 1 : 0) |
         (fg == kKeyLetterColor && Caps().Has(Capability::kUnderline) ? 2 : 0);
}

void TerminalView::Repaint(std::string& out) {
  writer_.ResetPen(out);
  out += Caps().Get(Capability::kClearScreen);
  for (auto& row : shown_) row.fill(Shown{});
  writer_.SetCursor(Position{1, 1});
  belief_ = Belief::kGrid;
  child_output_since_.reset();
  below_ = 0;
}

void TerminalView::TooSmallMessage(std::string& out) {
  writer_.ResetPen(out);
  out += Caps().Get(Capability::kClearScreen);
  const auto lines = WindowTooSmallMessage(columns_, rows_);
  for (int i = 0; i < kMessageLines && i < rows_; ++i) {
    out += Caps().Format(Capability::kCursorAddress, i, 0);
    out += lines[i];
  }
  writer_.SetCursor(std::nullopt);
  message_shown_ = true;
  belief_ = Belief::kRepaintDue;  // the screen comes back whole when the window is large enough
}

void TerminalView::UpdateRow(std::string& out, const ConsoleModel& model, int row, int first,
                             int last) {
  for (int column = first; column <= last;) {
    const Cell& cell = model.At(row, column);
    if (Matches(cell, ShownAt(row, column))) {
      ++column;
      continue;
    }
    if (const int erased = EraseRun(out, model, row, column, last)) {
      column += erased;
      continue;
    }
    MoveTo(out, model, row, column);
    writer_.SetPen(out, InkOf(cell));
    WriteCell(out, model, row, column, cell);
    ++column;
  }
}

int TerminalView::EraseRun(std::string& out, const ConsoleModel& model, int row, int column,
                           int last) {
  if (!Caps().Has(Capability::kEraseChars)) return 0;
  // Without background colour erase the blanks would take the terminal's own background; on a
  // light terminal they would not keep their foreground everywhere.
  if (Caps().HasColors() && (!Caps().erases_in_background || BlanksCarryForeground())) return 0;
  const Cell& start = model.At(row, column);
  if (!IsBlank(start.ch)) return 0;
  int count = 1;
  while (column + count <= last) {
    const Cell& next = model.At(row, column + count);
    if (!IsBlank(next.ch) || next.bg != start.bg) break;
    ++count;
  }
  const std::string erase = Caps().Format(Capability::kEraseChars, count);
  // The cursor stays where the erase began, so whatever follows in the row needs a move.
  const std::size_t move_after =
      column + count <= last ? Caps().Format(Capability::kCursorRight, count).size() : 0;
  if (erase.size() + move_after >= static_cast<std::size_t>(count)) return 0;
  MoveTo(out, model, row, column);
  writer_.SetPen(out, InkOf(start));
  out += erase;
  for (int i = 0; i < count; ++i) ShownAt(row, column + i) = Shown{' ', start.fg, start.bg};
  return count;
}

void TerminalView::WriteCell(std::string& out, const ConsoleModel& model, int row, int column,
                             const Cell& cell) {
  if (Caps().wraps_at_margin && !Caps().delays_wrap && TerminalRow(row - top_) == rows_ &&
      column == columns_) {
    WriteLastCell(out, model, row, column, cell);
    return;
  }
  ShownAt(row, column) = ShownOf(cell);
  writer_.Put(out, cell.ch, column >= columns_);
}

void TerminalView::WriteLastCell(std::string& out, const ConsoleModel& model, int row, int column,
                                 const Cell& cell) {
  if (!Caps().Has(Capability::kInsertChars) || column < 2) {
    // Writing it would scroll the terminal; without a way round, the cell is left as it is.
    ShownAt(row, column) = ShownOf(cell);
    writer_.SetCursor(std::nullopt);
    return;
  }
  // The cell is written one column to the left, and pushed into place by inserting a cell
  // before it, where the cell of that column is written again. The cursor never passes the
  // last column, so nothing scrolls.
  const Cell& before = model.At(row, column - 1);
  MoveTo(out, model, row, column - 1);
  writer_.Put(out, cell.ch, false);
  MoveTo(out, model, row, column - 1);
  out += Caps().Format(Capability::kInsertChars, 1);
  writer_.SetPen(out, InkOf(before));
  writer_.Put(out, before.ch, false);
  ShownAt(row, column) = ShownOf(cell);
  ShownAt(row, column - 1) = ShownOf(before);
}

void TerminalView::MoveTo(std::string& out, const ConsoleModel& model, int row, int column) {
  const int grid_row = row - top_;
  const auto& cursor = writer_.Cursor();
  // Cells between that already show the model's cells in the attributes set can be written
  // again instead of a move.
  std::string rewrite;
  if (cursor && cursor->row == grid_row && column > cursor->column &&
      column - cursor->column <= kRewriteLimit) {
    rewrite = Rewrite(model, row, cursor->column, column);
  }
  writer_.MoveTo(out, Position{grid_row, column}, TerminalRow(grid_row), rewrite);
}

std::string TerminalView::Rewrite(const ConsoleModel& model, int row, int from, int to) const {
  std::string text;
  for (int column = from; column < to; ++column) {
    const Cell& cell = model.At(row, column);
    const std::string* glyph = writer_.PlainGlyph(cell.ch);
    if (!glyph || writer_.PenCost(InkOf(cell)) != 0 || !Matches(cell, ShownAt(row, column))) {
      return "";
    }
    text += *glyph;
  }
  return text;
}

}  // namespace cuebatch
