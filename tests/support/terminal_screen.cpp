#include "support/terminal_screen.h"

namespace cuebatch::testing {
namespace {

// The UTF-8 characters of text, one a cell.
std::vector<std::string> Characters(std::string_view text) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    out.emplace_back(text.substr(i, length));
    i += length;
  }
  return out;
}

}  // namespace

std::string Describe(Colour colour) {
  return colour ? std::to_string(*colour) : "terminal's own";
}

std::string ColourWanted::Describe() const {
  return wanted_ ? testing::Describe(*wanted_) : "any";
}

const ScreenCell& Screen::At(int row, int column) const {
  static const ScreenCell outside{"", kTerminalColour, kTerminalColour};
  const bool inside =
      row >= 1 && row <= Rows() && column >= 1 && column <= static_cast<int>(cells[row - 1].size());
  return inside ? cells[row - 1][column - 1] : outside;
}

std::string Screen::Row(int row) const {
  return Text(row, 1, row >= 1 && row <= Rows() ? static_cast<int>(cells[row - 1].size()) : 0);
}

std::string Screen::Text(int row, int column, int n) const {
  std::string out;
  for (int c = column; c < column + n; ++c) out += At(row, c).glyph;
  return out;
}

bool Screen::Contains(std::string_view text) const {
  for (int r = 1; r <= Rows(); ++r) {
    if (Row(r).find(text) != std::string::npos) return true;
  }
  return false;
}

::testing::AssertionResult Screen::TextAt(int row, int column, std::string_view text,
                                          ColourWanted fg, ColourWanted bg) const {
  const std::vector<std::string> wanted = Characters(text);
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    const int c = column + static_cast<int>(i);
    const ScreenCell& cell = At(row, c);
    if (cell.glyph != wanted[i] || !fg.Matches(cell.fg) || !bg.Matches(cell.bg)) {
      return ::testing::AssertionFailure()
             << "row " << row << " column " << c << ": expected '" << wanted[i] << "' fg "
             << fg.Describe() << " bg " << bg.Describe() << ", found '" << cell.glyph << "' fg "
             << Describe(cell.fg) << " bg " << Describe(cell.bg) << "\n"
             << Dump();
    }
  }
  return ::testing::AssertionSuccess();
}

std::string Screen::Dump() const {
  std::string out;
  for (int r = 1; r <= Rows(); ++r) out += "|" + Row(r) + "|\n";
  out += "cursor " + std::to_string(cursor_row) + "," + std::to_string(cursor_column) + "\n";
  return out;
}

}  // namespace cuebatch::testing
