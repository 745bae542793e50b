#include "support/vt_screen.h"

#include <algorithm>
#include <utility>

#include "host/terminal/terminal_view.h"
#include "platform/text.h"

namespace cuebatch::testing {
namespace {

// The box-drawing character of each VT100 line-drawing letter the program uses.
char32_t LineDrawingChar(char letter) {
  static constexpr std::string_view kLetters = "jklmnqtuvwxa0fgyz{}~";
  static constexpr std::u32string_view kChars = U"┘┐┌└┼─├┤┴┬│▒█°±≤≥π£·";
  const auto at = kLetters.find(letter);
  return at == std::string_view::npos ? U'?' : kChars[at];
}

// "what n", built by appending (GCC 12 warns wrongly of overlap in "text" + std::string).
std::string Named(const char* what, int n) {
  std::string out = what;
  out += std::to_string(n);
  return out;
}

}  // namespace

VtScreen::VtScreen(int rows, int columns, bool utf8, std::string acsc, bool wraps_at_once)
    : rows_(rows),
      columns_(columns),
      utf8_(utf8),
      acsc_(std::move(acsc)),
      wraps_at_once_(wraps_at_once),
      cells_(rows, std::vector<Cell>(columns)) {}

VtScreen VtScreen::FramesOnly(int rows, int columns, bool wraps_at_once, bool utf8,
                              std::string acsc) {
  VtScreen screen(rows, columns, utf8, std::move(acsc), wraps_at_once);
  screen.frames_only_ = true;
  return screen;
}

void VtScreen::Unframed(const std::string& what) {
  if (frames_only_) Error(what);
}

void VtScreen::Error(const std::string& what) {
  if (std::find(errors_.begin(), errors_.end(), what) == errors_.end()) errors_.push_back(what);
}

void VtScreen::Feed(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b == '\r' || b == '\b' || b == 0x0E) Unframed(Named("control byte ", b));
    switch (b) {
      case 0x1B:
        i = Escape(bytes, i + 1);
        continue;
      case '\r':
        column_ = 0;
        pending_wrap_ = false;
        ++i;
        continue;
      case '\n':
        LineFeed();
        ++i;
        continue;
      case '\b':
        column_ = std::max(0, column_ - 1);
        pending_wrap_ = false;
        ++i;
        continue;
      case 0x07:
        ++i;
        continue;
      case 0x0E:
        shifted_out_ = true;
        ++i;
        continue;
      case 0x0F:
        shifted_out_ = false;
        ++i;
        continue;
      default:
        break;
    }
    if (b < 0x20 || b == 0x7F) {
      Error(Named("control byte ", b));
      ++i;
      continue;
    }
    const bool line_drawing =
        alternate_font_ || (shifted_out_ ? g1_line_drawing_ : g0_line_drawing_);
    if (line_drawing) {
      // The byte as the terminal's acsc shows it: the letter it stands for.
      char32_t ch = static_cast<char32_t>(b);
      // (Several letters may share a byte: the one this emulator can draw counts.)
      for (std::size_t k = 0; k + 1 < acsc_.size(); k += 2) {
        if (static_cast<unsigned char>(acsc_[k + 1]) == b && LineDrawingChar(acsc_[k]) != U'?') {
          ch = LineDrawingChar(acsc_[k]);
          break;
        }
      }
      Put(ch);
      ++i;
      continue;
    }
    char32_t cp = b;
    std::size_t length = 1;
    if (utf8_ && b >= 0x80) {
      length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
      cp = length == 4 ? (b & 7u) : length == 3 ? (b & 15u) : (b & 31u);
      for (std::size_t k = 1; k < length && i + k < bytes.size(); ++k) {
        cp = (cp << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3Fu);
      }
    }
    Put(cp);
    i += length;
  }
}

void VtScreen::LineFeed() {
  pending_wrap_ = false;
  if (row_ + 1 < rows_) {
    ++row_;
    return;
  }
  cells_.erase(cells_.begin());
  cells_.emplace_back(columns_);
}

void VtScreen::Put(char32_t ch) {
  // Past the bottom row a wrap scrolls, except on a screen of frames, where it is an error.
  const auto wrap = [this] {
    column_ = 0;
    if (frames_only_ && row_ + 1 == rows_) {
      Error("scrolled");
    } else {
      LineFeed();
    }
  };
  if (pending_wrap_) {
    pending_wrap_ = false;
    wrap();
  }
  cells_[row_][column_] = Cell{ch, pen_.fg, pen_.bg, pen_.bold, pen_.underline};
  if (column_ + 1 < columns_) {
    ++column_;
  } else if (wraps_at_once_) {
    wrap();
  } else {
    pending_wrap_ = true;
  }
}

std::size_t VtScreen::Escape(std::string_view bytes, std::size_t i) {
  if (i >= bytes.size()) return i;
  const char c = bytes[i];
  if (c == '[') return Csi(bytes, i + 1);
  if (c == ')' || c == '7' || c == '8') Unframed(std::string("ESC ") + c);
  if ((c == '(' || c == ')') && i + 1 < bytes.size()) {
    (c == '(' ? g0_line_drawing_ : g1_line_drawing_) = bytes[i + 1] == '0';
    return i + 2;
  }
  if (c == ']') return Osc(bytes, i + 1);
  if (c == 'Z') {
    // DECID, the VT100's question of what it is.
    Unframed("ESC Z");
    answers_ += "\x1b[?1;2c";
    return i + 1;
  }
  if (c == '=' || c == '>' || c == '7' || c == '8') return i + 1;
  Error(std::string("ESC ") + c);
  return i + 1;
}

std::size_t VtScreen::Osc(std::string_view bytes, std::size_t i) {
  Unframed("OSC");
  std::size_t end = i;
  while (end < bytes.size() && bytes[end] != '\x07' &&
         !(bytes[end] == '\x1b' && end + 1 < bytes.size() && bytes[end + 1] == '\\')) {
    ++end;
  }
  const std::string_view text = bytes.substr(i, end - i);
  if (text == "11;?" && !background_answer_.empty()) {
    answers_ += "\x1b]11;" + background_answer_ + "\x1b\\";
  }
  if (end >= bytes.size()) return end;
  return bytes[end] == '\x07' ? end + 1 : end + 2;
}

void VtScreen::Resize(int rows, int columns) {
  rows_ = std::max(1, rows);
  columns_ = std::max(1, columns);
  for (auto* screen : {&cells_, &saved_cells_}) {
    if (screen->empty()) continue;
    screen->resize(rows_);
    for (auto& row : *screen) row.resize(columns_);
  }
  row_ = std::min(row_, rows_ - 1);
  column_ = std::min(column_, columns_ - 1);
  saved_row_ = std::min(saved_row_, rows_ - 1);
  saved_column_ = std::min(saved_column_, columns_ - 1);
  pending_wrap_ = false;
}

void VtScreen::PrivateMode(int mode, bool on) {
  if (mode != 1049 && mode != 1047 && mode != 47) return;
  if (on == alternate_) return;
  alternate_ = on;
  if (on) {
    saved_cells_ = cells_;
    saved_row_ = row_;
    saved_column_ = column_;
    for (auto& row : cells_) row.assign(columns_, Cell{});
  } else {
    cells_ = saved_cells_;
    row_ = saved_row_;
    column_ = saved_column_;
  }
  pending_wrap_ = false;
}

std::string VtScreen::TakeAnswers() {
  std::string out;
  out.swap(answers_);
  return out;
}

std::size_t VtScreen::Csi(std::string_view bytes, std::size_t i) {
  bool private_mode = false;
  if (i < bytes.size() && (bytes[i] == '?' || bytes[i] == '>')) {
    if (bytes[i] == '>') Unframed("CSI >");
    private_mode = true;
    ++i;
  }
  std::vector<int> params{0};
  while (i < bytes.size() && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';')) {
    if (bytes[i] == ';') {
      params.push_back(0);
    } else {
      params.back() = params.back() * 10 + (bytes[i] - '0');
    }
    ++i;
  }
  if (i >= bytes.size()) return i;
  const char final = bytes[i];
  // (A private c is the Linux console's cursor shape, part of showing the cursor.)
  if (std::string_view("HGCDJX@mhl").find(final) == std::string_view::npos &&
      !(final == 'c' && private_mode)) {
    Unframed(std::string("CSI final ") + final);
  }
  if ((final == 'h' || final == 'l') && !private_mode && params[0] != 34) Unframed("mode");
  const int n = std::max(1, params[0]);
  if (final != 'm') pending_wrap_ = false;
  const Cell blank{U' ', kTerminalColour, pen_.bg};
  switch (final) {
    case 'H':
    case 'f':
      row_ = std::min(rows_, n) - 1;
      column_ = std::min(columns_, params.size() > 1 ? std::max(1, params[1]) : 1) - 1;
      break;
    case 'G':
      column_ = std::min(columns_, n) - 1;
      break;
    case 'd':
      row_ = std::min(rows_, n) - 1;
      break;
    case 'A':
      row_ = std::max(0, row_ - n);
      break;
    case 'B':
      row_ = std::min(rows_ - 1, row_ + n);
      break;
    case 'C':
      column_ = std::min(columns_ - 1, column_ + n);
      break;
    case 'D':
      column_ = std::max(0, column_ - n);
      break;
    case 'J':
      for (int r = 0; r < rows_; ++r) {
        for (int col = 0; col < columns_; ++col) {
          if (params[0] == 2 || r > row_ || (r == row_ && col >= column_)) cells_[r][col] = blank;
        }
      }
      break;
    case 'K':
      for (int col = column_; col < columns_; ++col) cells_[row_][col] = blank;
      break;
    case 'X':
      for (int col = column_; col < std::min(columns_, column_ + n); ++col) {
        cells_[row_][col] = blank;
      }
      break;
    case '@':
      for (int col = columns_ - 1; col >= column_ + n; --col) {
        cells_[row_][col] = cells_[row_][col - n];
      }
      for (int col = column_; col < std::min(columns_, column_ + n); ++col) {
        cells_[row_][col] = blank;
      }
      break;
    case 'm':
      if (!private_mode) Sgr(params);
      break;
    case 'h':
    case 'l':
      if (private_mode) {
        for (int mode : params) PrivateMode(mode, final == 'h');
      }
      break;
    case 'n':
      // Device status: 6, where the cursor is; 5, whether all is well.
      if (params[0] == 6) {
        answers_ += "\x1b[" + std::to_string(row_ + 1) + ";" + std::to_string(column_ + 1) + "R";
      } else if (params[0] == 5) {
        answers_ += "\x1b[0n";
      }
      break;
    case 'c':
      // The primary device attributes: a VT100 with the advanced video option.
      if (!private_mode && params[0] == 0) answers_ += "\x1b[?1;2c";
      break;
    case 'r':
    case 't':
      break;  // scroll regions, window operations: nothing the cells show
    default:
      Error(std::string("CSI final ") + final);
  }
  return i + 1;
}

void VtScreen::Sgr(const std::vector<int>& params) {
  for (std::size_t k = 0; k < params.size(); ++k) {
    const int p = params[k];
    const bool framed = p <= 1 || p == 4 || p == 10 || (p >= 30 && p <= 37) ||
                        (p >= 40 && p <= 47) || (p >= 90 && p <= 97);
    if (!framed) Unframed(Named("SGR ", p));
    if (p == 0) {
      pen_ = Cell{};
      alternate_font_ = false;
    } else if (p == 1) {
      pen_.bold = true;
    } else if (p == 4) {
      pen_.underline = true;
    } else if (p == 10) {
      alternate_font_ = false;
    } else if (p == 11) {
      alternate_font_ = true;
    } else if (p == 22) {
      pen_.bold = false;
    } else if (p == 24) {
      pen_.underline = false;
    } else if (p >= 30 && p <= 37) {
      pen_.fg = p - 30;
    } else if (p == 39) {
      pen_.fg = kTerminalColour;
    } else if (p >= 40 && p <= 47) {
      pen_.bg = p - 40;
    } else if (p == 49) {
      pen_.bg = kTerminalColour;
    } else if (p >= 90 && p <= 97) {
      pen_.fg = p - 90 + 8;
    } else if (p >= 100 && p <= 107) {
      pen_.bg = p - 100 + 8;
    } else if ((p == 38 || p == 48) && k + 2 < params.size() && params[k + 1] == 5) {
      (p == 38 ? pen_.fg : pen_.bg) = params[k + 2];
      k += 2;
    } else {
      Error(Named("SGR ", p));
    }
  }
}

std::string VtScreen::Text(int row, int column, int n) const {
  std::string out;
  for (int c = column; c < column + n && c <= columns_; ++c) AppendUtf8(out, At(row, c).ch);
  return out;
}

Screen VtScreen::Shown() const {
  // The 16 colours by the program's own table (its own inverse), the others of the 256 as
  // 100 + n.
  const auto dos = [](Colour shown) -> Colour {
    if (!shown) return kTerminalColour;
    return *shown < 16 ? AnsiColor(*shown) : 100 + *shown;
  };
  Screen screen;
  screen.cursor_row = CursorRow();
  screen.cursor_column = CursorColumn();
  screen.cells.assign(rows_, std::vector<ScreenCell>(columns_));
  for (int row = 1; row <= rows_; ++row) {
    for (int column = 1; column <= columns_; ++column) {
      const Cell& cell = At(row, column);
      screen.cells[row - 1][column - 1] = {Text(row, column, 1), dos(cell.fg), dos(cell.bg),
                                           cell.bold, cell.underline};
    }
  }
  return screen;
}

std::string VtScreen::Dump() const {
  return Shown().Dump();
}

}  // namespace cuebatch::testing
