// A terminal emulator for the end-to-end tests: it reads what the program wrote to a
// pseudo-terminal and keeps the cells as a terminal of the given type would show them, so that
// a test can read the screen back whatever TERM and character set the program wrote for.
//
// It understands what the terminfo entries the tests use can send: cursor addressing and
// movement, erasing (J, K, X), inserting (@), SGR (bold, underline, 8 and 16 colours, the
// ANSI terminal's fonts 10 and 11), the VT100 character sets (ESC ( 0, ESC ) 0, SO, SI),
// keypad and private modes (ignored), the alternate screen, CR, LF, BS and the bell. It answers
// what a terminal is asked: where its cursor is, what device it is, and (when given one) what
// its background colour is; the answers wait in TakeAnswers. Text is UTF-8 or, for a
// single-byte locale, one byte a character (Latin-1 or ASCII). In the line-drawing set a byte
// is looked up in the terminal's acsc string and shown as the box-drawing character it names.
//
// Built with FramesOnly, it takes as an error everything a terminal view's frame never needs to
// send: CR, BS, shift-out, cursor saves, moves up, down and to a row, line erases, scroll
// regions, modes other than the cursor's, the SGR codes beyond bold, underline, the font reset
// and the 8 and 16 colours, requests, operating system commands, and a wrap past the bottom row
// (which does not scroll then).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/terminal_screen.h"

namespace cuebatch::testing {

class VtScreen {
 public:
  struct Cell {
    char32_t ch = U' ';
    Colour fg;  // the ANSI colour 0-255 sent; empty: the terminal's own
    Colour bg;
    bool bold = false;
    bool underline = false;
  };

  // rows x columns; utf8: how text bytes are read; acsc: the terminal's line-drawing pairs;
  // wraps_at_once: automatic margins without the delayed wrap.
  VtScreen(int rows, int columns, bool utf8, std::string acsc, bool wraps_at_once);
  // The screen of a terminal view's frames (see above), UTF-8 unless told.
  static VtScreen FramesOnly(int rows, int columns, bool wraps_at_once, bool utf8 = true,
                             std::string acsc = "");

  void Feed(std::string_view bytes);
  // A new size, as a terminal window dragged to it: the cells at the top left stay, the cursor
  // is kept inside.
  void Resize(int rows, int columns);

  // The background colour this terminal gives when asked (OSC 11), as "rgb:RRRR/GGGG/BBBB";
  // "" (the default): it does not answer that question.
  void SetBackgroundAnswer(std::string rgb) { background_answer_ = std::move(rgb); }
  // What the terminal has answered since the last call, in order.
  std::string TakeAnswers();
  // Whether the alternate screen is shown.
  bool OnAlternateScreen() const { return alternate_; }

  const Cell& At(int row, int column) const { return cells_[row - 1][column - 1]; }
  int Rows() const { return rows_; }
  int CursorRow() const { return row_ + 1; }
  int CursorColumn() const { return column_ + 1; }
  // The attributes the next text would be written in.
  const Cell& Pen() const { return pen_; }
  // Row r from column c on, as UTF-8, n cells.
  std::string Text(int row, int column, int n) const;
  // The screen as a test reads it, colours as DOS colours.
  Screen Shown() const;
  // Every row, for failure messages.
  std::string Dump() const;
  // What it could not understand (each once).
  const std::vector<std::string>& Errors() const { return errors_; }

 private:
  std::size_t Escape(std::string_view bytes, std::size_t i);
  std::size_t Csi(std::string_view bytes, std::size_t i);
  // An operating system command, from after its ESC ]; the index after its terminator.
  std::size_t Osc(std::string_view bytes, std::size_t i);
  void PrivateMode(int mode, bool on);
  void Sgr(const std::vector<int>& params);
  void Put(char32_t ch);
  void LineFeed();
  void Error(const std::string& what);
  // An error only of a screen of frames.
  void Unframed(const std::string& what);

  int rows_;
  int columns_;
  bool utf8_;
  std::string acsc_;
  bool wraps_at_once_;
  bool frames_only_ = false;
  std::vector<std::vector<Cell>> cells_;
  int row_ = 0;
  int column_ = 0;
  bool pending_wrap_ = false;
  Cell pen_;
  bool g0_line_drawing_ = false;
  bool g1_line_drawing_ = false;
  bool shifted_out_ = false;
  bool alternate_font_ = false;
  // The normal screen's cells and cursor while the alternate screen is shown.
  bool alternate_ = false;
  std::vector<std::vector<Cell>> saved_cells_;
  int saved_row_ = 0;
  int saved_column_ = 0;
  std::string background_answer_;
  std::string answers_;
  std::vector<std::string> errors_;
};

}  // namespace cuebatch::testing
