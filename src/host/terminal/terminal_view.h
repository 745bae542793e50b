// The console model shown on a terminal.
//
// The model is the truth; this view keeps a second grid, of what the terminal is believed to
// show, and a belief of where the terminal's cursor is and which colours it has set. A frame
// compares the two grids inside the rows' dirty ranges and sends only the cells that differ:
// the cursor is moved only where it is not already, colours are set only where they differ from
// the last cell sent, runs of blanks are erased rather than written where the terminal can, and
// the frame ends with the cursor on the model's cursor. A blank shows no foreground, so blanks
// are compared and written by their background alone.
//
// A window of another size than 80 x 25 shows the rows window_fit.h says: a band of them, the
// cursor and what a screen waits with low down in sight. The second grid is kept by terminal row,
// so that a shift is one more difference.
//
// A window of more than 25 rows shows the 25 at its top, except after a child program whose
// output reached below row 25: the rows then end where the child left the cursor, so that what
// the program writes next (a prompt on row 25) comes below the child's last line.
//
// The terminal's own colours: the program paints its own screens in DOS colours, black
// included; whatever is left to another program (the rows a child writes on, what the shell
// writes after the end) is erased in the terminal's own colours first. On a terminal with a light
// background of its own, the cursor is light grey while the program has the terminal (its own
// colour given back at every hand-over); where it cannot be given a colour, the blanks of the
// screen carry their DOS foreground, so that a cursor drawn in its cell's colours stays in
// sight on the black.
//
// What each byte is sent as comes from a glyph set (the locale's character set); a glyph of the
// terminal's line-drawing set goes between smacs and rmacs, and no frame ends inside that set.
// Without colours the bright colours are bold and the key letters also underlined. A terminal
// that scrolls when its bottom-right cell is written gets that cell by an insert.
//
// The view plans the frames: what the terminal shows, which model row is on its top row, which
// cells go out. Its writer (terminal_writer.h) sends them, keeping the cursor, the attributes
// and the line-drawing set. The view writes nothing itself: it gives the bytes, and the host
// writes each frame at once.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "host/terminal/glyph_set.h"
#include "host/terminal/terminal_caps.h"
#include "host/terminal/terminal_writer.h"
#include "host/terminal/window_fit.h"
#include "platform/console/console.h"

namespace cuebatch {

class TerminalView {
 public:
  // glyphs: what to send for each code page 437 byte (UTF-8 when not given).
  explicit TerminalView(TerminalCaps caps);
  TerminalView(TerminalCaps caps, GlyphSet glyphs);

  // The terminal's size in rows and columns. A change repaints everything on the next frame;
  // below 80 x kMinimumRows the frame is a message instead of the screen.
  void Resize(int rows, int columns);
  bool TooSmall() const { return WindowTooSmall(columns_, rows_); }

  // Whether the terminal's own background is light: the cursor is then given a light colour,
  // or the blanks carry their foreground (the screen is brought up to that on the next frame).
  void SetLightBackground(ConsoleModel& model, bool light);

  // Forgets what the terminal shows, because something else has written on it (the shell before
  // the program started, a child program). Until the model changes, frames leave the terminal
  // alone, so that what the other program wrote stays; the first change repaints everything.
  void Forget(ConsoleModel& model);
  // After a child program: what it wrote stays, and until the program clears the screen only
  // the cells the program writes are sent, each whatever the terminal is believed to show.
  void ForgetCells(ConsoleModel& model);
  // Where the terminal says the child left its cursor (rows and columns from 1), as a place of
  // the model: in a window taller than the screen whose child wrote below row 25, the rows from
  // then on end on that row.
  std::pair<int, int> FollowCursor(int row, int column);
  // The child wrote nothing after all (its cursor stayed where it was handed over): the view
  // believes again what it believed before, and the rows it erased for the child are painted
  // again on the next frame.
  void ChildWroteNothing(ConsoleModel& model);
  // Whether another program's output stands on the terminal (until the program clears the
  // screen).
  bool ShowsOthersOutput() const { return child_output_since_.has_value(); }

  // The bytes that bring the terminal up to the model ("" when nothing differs).
  std::string Frame(ConsoleModel& model);

  // Repaints everything on the next frame (the terminal's content is lost, as after the program
  // was stopped and continued).
  void RepaintAll();
  // The program was stopped and continued: its own screen is repainted; another program's
  // output, which cannot be painted again, is left as it stands (with what the shell wrote
  // meanwhile) until the program shows something new.
  void Continued(ConsoleModel& model);

  // Stepping aside while the program is stopped (Ctrl+Z), where another program's output stands
  // that the view cannot paint again: the shell gets the alternate screen, and the normal screen
  // comes back as it was. Only where the terminal has one.
  bool CanStepAside() const {
    return Caps().Has(Capability::kEnterAlternateScreen) &&
           Caps().Has(Capability::kExitAlternateScreen);
  }
  std::string StepAside();
  std::string StepBack();

  // The bytes that take the terminal: its keys send their application sequences (which the
  // terminfo entry lists), as some terminals send their editing keys only so; on a light
  // terminal the cursor gets a light colour, where the terminal can be given one and given its
  // own back.
  std::string Take();
  // The bytes that hand the terminal back in its normal state: colours reset, keypad back,
  // cursor visible.
  std::string Release();
  // The bytes that hand the terminal to a child program: the screen brought up to the model,
  // except the rows below the last one that holds anything, which are erased in the terminal's
  // own colours (all of it after a clear); then as Release, the cursor on the model's.
  std::string HandOver(ConsoleModel& model);
  // Where the terminal's cursor is, rows and columns from 1; none when not known.
  std::optional<std::pair<int, int>> TerminalCursor() const;
  // The same, and the cursor to the start of the line below the last row the program has shown
  // anything on, so that the shell's prompt comes below the picture (the cursor stays where it
  // is when nothing the program drew is known to be there, as after a child program). The
  // view's belief is not changed, so these bytes serve a fatal signal's handler too.
  std::string Leave() const;

  // Whether the window is too small and its message is on it.
  bool ShowsMessage() const { return message_shown_; }

  // The bytes of the console bell.
  const std::string& Bell() const { return Caps().Get(Capability::kBell); }

 private:
  // What one cell of the terminal shows. Colours are DOS colours, or kDefault for the
  // terminal's own (after a clear).
  struct Shown {
    std::uint8_t ch = ' ';
    std::uint8_t fg = kDefault;
    std::uint8_t bg = kDefault;
    bool known = true;  // false: another program may have written anything there
  };
  static constexpr std::uint8_t kDefault = 0xFF;

  // What the view believes of the terminal as a whole.
  enum class Belief {
    // Another program wrote on it (the shell, before the program drew): left alone, cursor and
    // all, until the model has something new to show, which is then repainted whole.
    kForeign,
    // The grid is no longer what it shows (a new size, the program continued after a stop):
    // the next frame repaints everything.
    kRepaintDue,
    // The grid holds what it shows, cell by cell (unknown cells where a child wrote).
    kGrid,
  };
  // What a frame does.
  enum class FrameKind {
    kNothing,  // leaves the terminal as it is
    kMessage,  // the window is too small: its message, when it is not up yet
    kRepaint,  // clears the terminal and draws every row
    kChanges,  // draws the cells of the dirty rows that differ
  };
  using Position = TerminalWriter::Position;

  // The frame, drawing the model's rows down to last_row (the rows below are left alone).
  std::string FrameDownTo(ConsoleModel& model, int last_row);
  // Which kind of frame comes next, given whether the model changed; notes what a clear did
  // to a child's output.
  FrameKind KindOfFrame(const ConsoleModel& model, bool changed);
  // Draws the dirty cells of the rows shown down to last_row, and leaves the cursor on the
  // model's.
  void DrawDirtyRows(std::string& out, const ConsoleModel& model,
                     const std::array<DirtyRange, kScreenRows>& dirty, int last_row);
  // Erases the terminal from model row first_row down in its own colours, unless it shows them
  // there already or something the view does not know stands there.
  void EraseFrom(std::string& out, const ConsoleModel& model, int first_row);
  // The foreground a blank is written in on a light terminal: its own, unless that would not
  // show on its background.
  std::uint8_t BlankForeground(const Cell& cell) const;
  // On a light terminal whose cursor cannot be given a colour, a cursor drawn in the colours of
  // its cell stays in sight on the black only where the blanks carry a foreground.
  bool BlanksCarryForeground() const { return light_ && !Caps().Has(Capability::kLightCursor); }
  // Forgets where the cursor is and which attributes are set; the model's changes so far are
  // taken as seen.
  void ForgetCursorAndPen(ConsoleModel& model);

  bool Matches(const Cell& cell, const Shown& shown) const;
  // What the terminal shows once the cell is written.
  Shown ShownOf(const Cell& cell) const;
  // The attributes the cell is written with.
  Ink InkOf(const Cell& cell) const;
  // The model row shown on the terminal's first row, less one: 0, or 1 in a 24-row window
  // while the bottom row matters.
  int WantedTop(const ConsoleModel& model) const;
  Shown& ShownAt(int model_row, int column) { return shown_[model_row - top_ - 1][column - 1]; }
  const Shown& ShownAt(int model_row, int column) const {
    return shown_[model_row - top_ - 1][column - 1];
  }
  // The terminal row of a row of the second grid.
  int TerminalRow(int grid_row) const { return grid_row + below_; }
  void Repaint(std::string& out);
  static constexpr int kMessageLines = kTooSmallLines;
  void TooSmallMessage(std::string& out);
  void UpdateRow(std::string& out, const ConsoleModel& model, int row, int first, int last);
  // Erases a run of blanks from column (when that is shorter than writing it); returns the
  // number of cells erased, 0 when it was not done.
  int EraseRun(std::string& out, const ConsoleModel& model, int row, int column, int last);
  void WriteCell(std::string& out, const ConsoleModel& model, int row, int column,
                 const Cell& cell);
  // The bottom-right cell of a terminal that scrolls as soon as it is written there.
  void WriteLastCell(std::string& out, const ConsoleModel& model, int row, int column,
                     const Cell& cell);
  // How a colour looks on a terminal without colours: bright ones bold, the key letters'
  // yellow also underlined.
  int MonochromeLook(std::uint8_t fg) const;
  void MoveTo(std::string& out, const ConsoleModel& model, int row, int column);
  // The glyphs of the model row's cells from column from up to before column to, where writing
  // them again moves the cursor there and changes nothing on the terminal; "" where it would.
  std::string Rewrite(const ConsoleModel& model, int row, int from, int to) const;

  const TerminalCaps& Caps() const { return writer_.Caps(); }

  TerminalWriter writer_;
  int rows_ = kScreenRows;
  int columns_ = kScreenColumns;
  // By terminal row (less below_).
  std::array<std::array<Shown, kScreenColumns>, kScreenRows> shown_{};
  int top_ = 0;
  // In a window taller than the screen, after a child program wrote below row 25: how many rows
  // the terminal shows above the model's first (0 otherwise).
  int below_ = 0;
  bool light_ = false;
  // What the view believed before the last child program, should it have written nothing.
  struct Before {
    std::array<std::array<Shown, kScreenColumns>, kScreenRows> shown;
    Belief belief;
    std::optional<std::uint64_t> child_output_since;
    std::optional<Position> cursor;
    int below;
  };
  std::optional<Before> before_child_;
  Belief belief_ = Belief::kForeign;
  // Set after a child program wrote on the terminal: the model's clear count then. Until the
  // program clears the screen, what the child wrote stays, and only the cells the program writes
  // go out. It goes with any belief: a repaint that falls due meanwhile (a new size) waits, as
  // the child's output does, until the program shows something new.
  std::optional<std::uint64_t> child_output_since_;
  // The window-too-small message is up for this size. It goes with any belief too: whatever else
  // writes on the terminal meanwhile (a child, the program's last lines), the message is not put
  // up again until the size changes or everything is repainted.
  bool message_shown_ = false;
};

}  // namespace cuebatch
