// A terminal's screen as a test reads it back, whichever terminal showed it: each cell's glyph
// and colours, and where the cursor stands; and the one check of text on it.
//
// Colours are DOS colours (0-15; another of a 256-colour terminal's colours n is 100 + n), and
// no colour at all (kTerminalColour) where the terminal shows its own.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cuebatch::testing {

// A colour as a cell shows it; empty: the terminal's own.
using Colour = std::optional<int>;
inline constexpr Colour kTerminalColour = std::nullopt;

// What a check asks of a colour: nothing (any colour will do), the terminal's own, or one DOS
// colour.
class ColourWanted {
 public:
  ColourWanted() = default;  // any
  ColourWanted(int dos) : wanted_(Colour(dos)) {}
  ColourWanted(Colour colour) : wanted_(colour) {}
  static ColourWanted Any() { return ColourWanted(); }

  bool Matches(Colour shown) const { return !wanted_ || *wanted_ == shown; }
  std::string Describe() const;

 private:
  std::optional<Colour> wanted_;  // empty: any
};

std::string Describe(Colour colour);

struct ScreenCell {
  std::string glyph = " ";  // UTF-8
  Colour fg;
  Colour bg;
  bool bold = false;
  bool underline = false;
};

struct Screen {
  std::vector<std::vector<ScreenCell>> cells;  // [row - 1][column - 1]
  int cursor_row = 0;                          // from 1
  int cursor_column = 0;

  int Rows() const { return static_cast<int>(cells.size()); }
  int Columns() const { return cells.empty() ? 0 : static_cast<int>(cells[0].size()); }
  // The cell at row, column (from 1); a cell outside the screen is a blank without colours.
  const ScreenCell& At(int row, int column) const;
  // Row r as UTF-8 text, trailing blanks included.
  std::string Row(int row) const;
  // Row r from column c on, n cells, as UTF-8.
  std::string Text(int row, int column, int n) const;
  bool Contains(std::string_view text) const;
  // text (UTF-8, one character a cell) stands at row, column, in the colours asked for.
  ::testing::AssertionResult TextAt(int row, int column, std::string_view text,
                                    ColourWanted fg = {}, ColourWanted bg = {}) const;
  // Everything, one line a row, for failure messages.
  std::string Dump() const;
};

}  // namespace cuebatch::testing
