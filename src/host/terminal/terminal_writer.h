// The bytes that write on a terminal, and what they have left set there.
//
// The writer keeps the terminal's state that every write goes through: where its cursor is,
// which attributes (colours, bold, underline) it has set, whether it is in its line-drawing set,
// and whether its cursor has the light colour the program gave it. Each write sends only what
// changes that state: a cursor move takes the shortest form the terminal has, a pen sets only
// the attributes that differ, a glyph enters or leaves the line-drawing set only where it must.
// It also tells what a pen would cost before it is set, without changing anything.
//
// What the cells show, and which of them are written, is the frame planner's (TerminalView); the
// writer knows no grid. Its rows are the planner's grid rows, and the planner says which terminal
// row each one is addressed as.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "host/terminal/glyph_set.h"
#include "host/terminal/terminal_caps.h"

namespace cuebatch {

// The colour of the key letters in the legends and the menu.
inline constexpr std::uint8_t kKeyLetterColor = 14;

// The ANSI colour number (0-15) of a DOS colour: the red and blue bits change places.
constexpr int AnsiColor(int dos_color) {
  return ((dos_color & 1) << 2) | (dos_color & 2) | ((dos_color & 4) >> 2) | (dos_color & 8);
}

// The attributes a cell is written with, in DOS colours. A blank shows neither bold nor
// underline, and its foreground only where it carries one (on a light terminal whose cursor
// takes its cell's colours).
struct Ink {
  std::uint8_t fg = 7;
  std::uint8_t bg = 0;
  bool blank = false;
  bool blank_carries_fg = false;
};

class TerminalWriter {
 public:
  // A place of the cursor: a row of the planner's grid and a column, both from 1.
  struct Position {
    int row;
    int column;
  };

  TerminalWriter(TerminalCaps caps, GlyphSet glyphs)
      : caps_(std::move(caps)), glyphs_(std::move(glyphs)) {}

  const TerminalCaps& Caps() const { return caps_; }
  const GlyphSet& Glyphs() const { return glyphs_; }

  // Where the cursor is; none when not known.
  const std::optional<Position>& Cursor() const { return cursor_; }
  // Takes the cursor as being there (after a clear, or as believed before); none: not known.
  void SetCursor(std::optional<Position> cursor) { cursor_ = cursor; }
  // Forgets which attributes are set: the next pen starts from a reset.
  void ForgetPen() { pen_.reset(); }

  // Moves the cursor to a place, the grid row addressed as terminal row address_row (from 1).
  // rewrite: the glyphs of the cells from the cursor's column up to the place, where writing
  // them again leaves the terminal as it is ("" when it would not); used where shorter.
  void MoveTo(std::string& out, Position to, int address_row, std::string_view rewrite);
  // The number of bytes that would set the pen for ink; nothing changes.
  std::size_t PenCost(const Ink& ink) const;
  void SetPen(std::string& out, const Ink& ink);
  // Every attribute back to the terminal's own (and out of the line-drawing set).
  void ResetPen(std::string& out);
  // Writes a byte's glyph at the cursor, in the line-drawing set where the glyph is one of it;
  // the cursor goes one column on, or is not known after the last column.
  void Put(std::string& out, std::uint8_t ch, bool last_column);
  // The glyph of a byte, where it goes out as it stands (the terminal is not in its
  // line-drawing set, nor is the glyph one of it); none otherwise.
  const std::string* PlainGlyph(std::uint8_t ch) const {
    if (in_line_drawing_ || glyphs_.line_drawing.test(ch)) return nullptr;
    return &glyphs_.glyphs[ch];
  }
  // Out of the terminal's line-drawing set, where it is in it.
  void LeaveLineDrawing(std::string& out) { LineDrawing(out, false); }

  // The light cursor set, or the terminal's own cursor colour given back.
  void CursorColor(std::string& out, bool light);
  // Whether the cursor has the light colour the writer gave it.
  bool LightCursor() const { return light_cursor_; }
  // The terminal's own cursor colour was given back by other means.
  void ForgetCursorColor() { light_cursor_ = false; }

 private:
  // The attributes the terminal has set. Colours are ANSI colour numbers, or kDefault for the
  // terminal's own (after a reset).
  static constexpr std::uint8_t kDefault = 0xFF;
  struct Pen {
    std::uint8_t fg = kDefault;
    std::uint8_t bg = kDefault;
    bool bold = false;
    bool underline = false;
  };
  // The state a pen change goes through, apart from the writer's own (so that its cost can be
  // told without changing the writer).
  struct PenState {
    std::optional<Pen> pen;
    bool line_drawing;
  };
  // Appends the bytes that set the pen for ink to out (a string, or a byte count).
  template <typename Out>
  void ChangePen(Out& out, PenState& state, const Ink& ink) const;
  template <typename Out>
  void ResetIn(Out& out, PenState& state) const;
  // Into or out of the terminal's line-drawing set.
  void LineDrawing(std::string& out, bool on);

  TerminalCaps caps_;
  GlyphSet glyphs_;
  std::optional<Position> cursor_;
  std::optional<Pen> pen_;
  bool in_line_drawing_ = false;
  // The terminal's cursor has the light colour the writer gave it.
  bool light_cursor_ = false;
};

}  // namespace cuebatch
