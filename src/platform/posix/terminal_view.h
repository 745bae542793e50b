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
// A window of exactly 24 rows shows 24 of the 25: rows 1 to 24, or rows 2 to 25 while row 25
// holds anything or the cursor is there (unless the cursor is on row 1), so that what a screen
// waits with on its bottom row (a prompt, a typed line that ran on, a child's output) is in
// sight. The second grid is kept by terminal row, so that a shift is one more difference.
//
// What each byte is sent as comes from a glyph set (the locale's character set); a glyph of the
// terminal's line-drawing set goes between smacs and rmacs, and no frame ends inside that set.
// Without colours the bright colours are bold and the key letters also underlined. A terminal
// that scrolls when its bottom-right cell is written gets that cell by an insert.
//
// The view writes nothing itself: it gives the bytes, and the host writes each frame at once.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/console.h"
#include "platform/posix/terminal_caps.h"
#include "platform/posix/terminal_charset.h"

namespace cuebatch {

class TerminalView {
 public:
  // glyphs: what to send for each code page 437 byte (UTF-8 when not given).
  explicit TerminalView(TerminalCaps caps);
  TerminalView(TerminalCaps caps, GlyphSet glyphs);

  // The terminal's size in rows and columns. A change repaints everything on the next frame;
  // below 80 x 24 the frame is a message instead of the screen.
  void Resize(int rows, int columns);
  bool TooSmall() const { return rows_ < kScreenRows - 1 || columns_ < kScreenColumns; }

  // Forgets what the terminal shows, because something else has written on it (the shell before
  // the program started, a child program). Until the model changes, frames leave the terminal
  // alone, so that what the other program wrote stays; the first change repaints everything.
  void Forget(ConsoleModel& model);
  // After a child program: what it wrote stays, and until the program clears the screen only
  // the cells the program writes are sent, each whatever the terminal is believed to show.
  void ForgetCells(ConsoleModel& model);

  // The bytes that bring the terminal up to the model ("" when nothing differs).
  std::string Frame(ConsoleModel& model);

  // Repaints everything on the next frame (the terminal's content is lost, as after the program
  // was stopped and continued).
  void RepaintAll();

  // The bytes that take the terminal: its keys send their application sequences (which the
  // terminfo entry lists), as some terminals send their editing keys only so.
  std::string Take() const;
  // The bytes that hand the terminal back in its normal state: colours reset, keypad back,
  // cursor visible.
  std::string Release();
  // The same, and the cursor to the start of the line below the last row the program has shown
  // anything on, so that the shell's prompt comes below the picture (the cursor stays where it
  // is when nothing the program drew is known to be there, as after a child program). The
  // view's belief is not changed, so these bytes serve a fatal signal's handler too.
  std::string Leave() const;

  // Whether the window is too small and its message is on it.
  bool ShowsMessage() const { return message_shown_; }

  // The bytes of the console bell.
  const std::string& Bell() const { return caps_.Get(Capability::kBell); }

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

  bool Matches(const Cell& cell, const Shown& shown) const;
  // The model row shown on the terminal's first row, less one: 0, or 1 in a 24-row window
  // while the bottom row matters.
  int WantedTop(const ConsoleModel& model) const;
  Shown& ShownAt(int model_row, int column) { return shown_[model_row - top_ - 1][column - 1]; }
  void Repaint(std::string& out);
  static constexpr int kMessageLines = 3;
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
  // Sets the colours for a cell; a blank needs only its background.
  void SetPen(std::string& out, std::uint8_t fg, std::uint8_t bg, bool blank);
  void ResetPen(std::string& out);
  // Into or out of the terminal's line-drawing set.
  void LineDrawing(std::string& out, bool on);

  // What to send for a byte (in the line-drawing set where glyphs_.line_drawing says so).
  const std::string& Glyph(std::uint8_t ch) const { return glyphs_.glyphs[ch]; }

  TerminalCaps caps_;
  GlyphSet glyphs_;
  bool in_line_drawing_ = false;
  int rows_ = kScreenRows;
  int columns_ = kScreenColumns;
  // By terminal row.
  std::array<std::array<Shown, kScreenColumns>, kScreenRows> shown_{};
  int top_ = 0;
  bool foreign_ = true;  // something else wrote on the terminal
  bool repaint_ = true;  // the next frame repaints everything
  // The model's clear count when the cells were forgotten; a later clear repaints everything.
  std::uint64_t clears_at_forget_ = 0;
  bool cells_forgotten_ = false;
  bool message_shown_ = false;
  // The terminal's cursor (0: not known) and colours (kUnknown: not known).
  static constexpr std::uint8_t kUnknown = 0xFE;
  int cursor_row_ = 0;
  int cursor_column_ = 0;
  std::uint8_t pen_fg_ = kUnknown;
  std::uint8_t pen_bg_ = kUnknown;
  bool pen_bold_ = false;
  bool pen_underline_ = false;
};

// The colour of the key letters in the legends and the menu.
inline constexpr std::uint8_t kKeyLetterColor = 14;

// The ANSI colour number (0-15) of a DOS colour: the red and blue bits change places.
constexpr int AnsiColor(int dos_color) {
  return ((dos_color & 1) << 2) | (dos_color & 2) | ((dos_color & 4) >> 2) | (dos_color & 8);
}

}  // namespace cuebatch
