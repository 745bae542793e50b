#include "platform/terminal/terminal_view.h"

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
    : caps_(std::move(caps)), glyphs_(std::move(glyphs)) {}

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
  cursor_.reset();
  pen_.reset();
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
  if (!caps_.HasColors() || light == light_) return;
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
  const bool few = caps_.colors < 16;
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
  cursor_ = before_child_->cursor;
  below_ = before_child_->below;
  before_child_.reset();
  pen_.reset();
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
  ResetPen(out);
  out += caps_.Get(Capability::kEnterAlternateScreen);
  out += caps_.Get(Capability::kKeypadOff) + caps_.Get(Capability::kCursorVisible);
  CursorColor(out, false);
  return out;
}

std::string TerminalView::StepBack() {
  // The normal screen comes back with the cursor where it was; the attributes are set afresh.
  std::string out = caps_.Get(Capability::kExitAlternateScreen) + Take();
  pen_.reset();
  return out;
}

std::optional<std::pair<int, int>> TerminalView::TerminalCursor() const {
  if (!cursor_) return std::nullopt;
  return std::pair{TerminalRow(cursor_->row), cursor_->column};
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
  before_child_ = Before{shown_, belief_, child_output_since_, cursor_, below_};
  return out;
}

void TerminalView::EraseFrom(std::string& out, const ConsoleModel& model, int first_row) {
  if (!caps_.Has(Capability::kClearToEnd)) return;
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
  ResetPen(out);
  out += caps_.Get(Capability::kClearToEnd);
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
  CursorColor(out, light_);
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
  const bool others_output = belief_ == Belief::kForeign || (child_output_since_ && !cursor_);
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
  LineDrawing(out, false);
  MoveTo(out, model, model.CursorRow(), model.CursorColumn());
}

int TerminalView::WantedTop(const ConsoleModel& model) const {
  return RowsAboveWindow(model, rows_);
}

std::string TerminalView::Take() {
  std::string out = caps_.Get(Capability::kKeypadOn);
  // Terminals that switch to line drawing by shift-out need the set named first.
  if (glyphs_.line_drawing.any()) out += caps_.Get(Capability::kEnableAcs);
  CursorColor(out, light_);
  return out;
}

void TerminalView::CursorColor(std::string& out, bool light) {
  if (light == light_cursor_ || !caps_.Has(Capability::kLightCursor)) return;
  out += caps_.Get(light ? Capability::kLightCursor : Capability::kCursorColorReset);
  light_cursor_ = light;
}

void TerminalView::RepaintAll() {
  belief_ = Belief::kRepaintDue;
  message_shown_ = false;
  // The terminal was handed back meanwhile (Leave gave it its own cursor colour).
  light_cursor_ = false;
}

std::string TerminalView::Leave() const {
  std::string out = caps_.Get(Capability::kResetAttributes);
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
      out += caps_.Format(Capability::kCursorAddress, row, 0);
      // What the shell writes there comes in the terminal's own colours, on its own background.
      if (painted_below && !others_below) out += caps_.Get(Capability::kClearToEnd);
    } else {
      // The bottom row is used: the line below it comes by scrolling.
      out += caps_.Format(Capability::kCursorAddress, row - 1, 0) + "\n";
    }
  }
  out += caps_.Get(Capability::kKeypadOff) + caps_.Get(Capability::kCursorVisible);
  if (light_cursor_) out += caps_.Get(Capability::kCursorColorReset);
  return out;
}

std::string TerminalView::Release() {
  std::string out;
  ResetPen(out);
  out += caps_.Get(Capability::kKeypadOff) + caps_.Get(Capability::kCursorVisible);
  CursorColor(out, false);
  return out;
}

TerminalView::Shown TerminalView::ShownOf(const Cell& cell) const {
  if (!IsBlank(cell.ch)) return Shown{cell.ch, cell.fg, cell.bg};
  return Shown{' ', BlanksCarryForeground() ? BlankForeground(cell) : cell.fg, cell.bg};
}

bool TerminalView::Matches(const Cell& cell, const Shown& shown) const {
  if (!shown.known) return false;
  const bool blank = IsBlank(cell.ch);
  if (blank ? shown.ch != ' ' : shown.ch != cell.ch) return false;
  if (!caps_.HasColors()) return blank || MonochromeLook(cell.fg) == MonochromeLook(shown.fg);
  if (cell.bg != shown.bg) return false;
  if (blank) return !BlanksCarryForeground() || shown.fg == BlankForeground(cell);
  return cell.fg == shown.fg;
}

int TerminalView::MonochromeLook(std::uint8_t fg) const {
  if (fg == kDefault) return 0;
  return (fg >= 8 && caps_.Has(Capability::kBold) ? 1 : 0) |
         (fg == kKeyLetterColor && caps_.Has(Capability::kUnderline) ? 2 : 0);
}

void TerminalView::Repaint(std::string& out) {
  ResetPen(out);
  out += caps_.Get(Capability::kClearScreen);
  for (auto& row : shown_) row.fill(Shown{});
  cursor_ = Position{1, 1};
  belief_ = Belief::kGrid;
  child_output_since_.reset();
  below_ = 0;
}

void TerminalView::TooSmallMessage(std::string& out) {
  ResetPen(out);
  out += caps_.Get(Capability::kClearScreen);
  const auto lines = WindowTooSmallMessage(columns_, rows_);
  for (int i = 0; i < kMessageLines && i < rows_; ++i) {
    out += caps_.Format(Capability::kCursorAddress, i, 0);
    out += lines[i];
  }
  cursor_.reset();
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
    SetPen(out, cell.fg, cell.bg, IsBlank(cell.ch));
    WriteCell(out, model, row, column, cell);
    ++column;
  }
}

int TerminalView::EraseRun(std::string& out, const ConsoleModel& model, int row, int column,
                           int last) {
  if (!caps_.Has(Capability::kEraseChars)) return 0;
  // Without background colour erase the blanks would take the terminal's own background; on a
  // light terminal they would not keep their foreground everywhere.
  if (caps_.HasColors() && (!caps_.erases_in_background || BlanksCarryForeground())) return 0;
  const Cell& start = model.At(row, column);
  if (!IsBlank(start.ch)) return 0;
  int count = 1;
  while (column + count <= last) {
    const Cell& next = model.At(row, column + count);
    if (!IsBlank(next.ch) || next.bg != start.bg) break;
    ++count;
  }
  const std::string erase = caps_.Format(Capability::kEraseChars, count);
  // The cursor stays where the erase began, so whatever follows in the row needs a move.
  const std::size_t move_after =
      column + count <= last ? caps_.Format(Capability::kCursorRight, count).size() : 0;
  if (erase.size() + move_after >= static_cast<std::size_t>(count)) return 0;
  MoveTo(out, model, row, column);
  SetPen(out, start.fg, start.bg, true);
  out += erase;
  for (int i = 0; i < count; ++i) ShownAt(row, column + i) = Shown{' ', start.fg, start.bg};
  return count;
}

void TerminalView::WriteCell(std::string& out, const ConsoleModel& model, int row, int column,
                             const Cell& cell) {
  if (caps_.wraps_at_margin && !caps_.delays_wrap && TerminalRow(row - top_) == rows_ &&
      column == columns_) {
    WriteLastCell(out, model, row, column, cell);
    return;
  }
  ShownAt(row, column) = ShownOf(cell);
  LineDrawing(out, glyphs_.line_drawing.test(cell.ch));
  out += Glyph(cell.ch);
  if (column < columns_) {
    cursor_->column = column + 1;
  } else {
    // At the last column terminals differ on where the cursor is.
    cursor_.reset();
  }
}

void TerminalView::WriteLastCell(std::string& out, const ConsoleModel& model, int row, int column,
                                 const Cell& cell) {
  if (!caps_.Has(Capability::kInsertChars) || column < 2) {
    // Writing it would scroll the terminal; without a way round, the cell is left as it is.
    ShownAt(row, column) = ShownOf(cell);
    cursor_.reset();
    return;
  }
  // The cell is written one column to the left, and pushed into place by inserting a cell
  // before it, where the cell of that column is written again. The cursor never passes the
  // last column, so nothing scrolls.
  const Cell& before = model.At(row, column - 1);
  MoveTo(out, model, row, column - 1);
  LineDrawing(out, glyphs_.line_drawing.test(cell.ch));
  out += Glyph(cell.ch);
  cursor_->column = column;
  MoveTo(out, model, row, column - 1);
  out += caps_.Format(Capability::kInsertChars, 1);
  SetPen(out, before.fg, before.bg, IsBlank(before.ch));
  LineDrawing(out, glyphs_.line_drawing.test(before.ch));
  out += Glyph(before.ch);
  cursor_->column = column;
  ShownAt(row, column) = ShownOf(cell);
  ShownAt(row, column - 1) = ShownOf(before);
}

void TerminalView::MoveTo(std::string& out, const ConsoleModel& model, int row, int column) {
  const int terminal_row = row - top_;
  const bool on_row = cursor_ && cursor_->row == terminal_row;
  if (on_row && cursor_->column == column) return;
  std::string best =
      caps_.Format(Capability::kCursorAddress, TerminalRow(terminal_row) - 1, column - 1);
  const auto consider = [&best](std::string candidate) {
    if (!candidate.empty() && candidate.size() < best.size()) best = std::move(candidate);
  };
  if (on_row) {
    consider(caps_.Format(Capability::kColumnAddress, column - 1));
    const int gap = column - cursor_->column;
    if (gap > 0) {
      consider(caps_.Format(Capability::kCursorRight, gap));
      // Cells between that already show the model's cells in the colours set can be written
      // again instead.
      if (gap <= kRewriteLimit) {
        std::string text;
        bool same_pen = true;
        for (int c = cursor_->column; c < column && same_pen; ++c) {
          const Cell& cell = model.At(row, c);
          // Only asked whether the colours would change: the pen the terminal has stays.
          const std::optional<Pen> had = pen_;
          std::string pen;
          SetPen(pen, cell.fg, cell.bg, IsBlank(cell.ch));
          pen_ = had;
          same_pen = pen.empty() && Matches(cell, ShownAt(row, c)) && !in_line_drawing_ &&
                     !glyphs_.line_drawing.test(cell.ch);
          text += Glyph(cell.ch);
        }
        if (same_pen) consider(std::move(text));
      }
    }
  }
  out += best;
  cursor_ = Position{terminal_row, column};
}

void TerminalView::SetPen(std::string& out, std::uint8_t fg, std::uint8_t bg, bool blank) {
  const bool colours = caps_.HasColors();
  // With fewer than 16 colours (or none) a bright foreground is the base colour in bold; with
  // none, the key letters are underlined as well, so that they stand out.
  const bool few = !colours || caps_.colors < 16;
  const bool want_bold = few && fg >= 8 && caps_.Has(Capability::kBold);
  const bool want_underline =
      !colours && fg == kKeyLetterColor && caps_.Has(Capability::kUnderline);
  // Attributes not known start from a reset; an underlined blank would show its line.
  if (!pen_ || (blank && pen_->underline)) ResetPen(out);
  Pen& pen = *pen_;
  if (!blank) {
    // Bold and underline end only with a reset of every attribute.
    if ((pen.bold && !want_bold) || (pen.underline && !want_underline)) ResetPen(out);
    if (want_bold && !pen.bold) {
      out += caps_.Get(Capability::kBold);
      pen.bold = true;
    }
    if (want_underline && !pen.underline) {
      out += caps_.Get(Capability::kUnderline);
      pen.underline = true;
    }
  }
  if (!colours) return;
  // A blank keeps a foreground of its own, for a cursor drawn in its cell's colours.
  if (blank && BlanksCarryForeground()) fg = BlankForeground(Cell{' ', fg, bg});
  const auto want_fg = static_cast<std::uint8_t>(AnsiColor(few ? fg & 7 : fg));
  const auto want_bg = static_cast<std::uint8_t>(AnsiColor(bg & 7));
  if (!blank || BlanksCarryForeground()) {
    if (pen.fg != want_fg) {
      out += caps_.Format(Capability::kForeground, want_fg);
      pen.fg = want_fg;
    }
  }
  if (pen.bg != want_bg) {
    out += caps_.Format(Capability::kBackground, want_bg);
    pen.bg = want_bg;
  }
}

void TerminalView::ResetPen(std::string& out) {
  const std::string& reset = caps_.Get(Capability::kResetAttributes);
  // Where the reset leaves the line-drawing set too (xterm's does), it is not left twice.
  if (in_line_drawing_ && reset.find(caps_.Get(Capability::kExitAcs)) != std::string::npos) {
    in_line_drawing_ = false;
  }
  LineDrawing(out, false);
  out += reset;
  pen_ = Pen{};
}

void TerminalView::LineDrawing(std::string& out, bool on) {
  if (on == in_line_drawing_) return;
  out += caps_.Get(on ? Capability::kEnterAcs : Capability::kExitAcs);
  in_line_drawing_ = on;
}

}  // namespace cuebatch
