#include "host/terminal/terminal_writer.h"

namespace cuebatch {
namespace {

// Where a pen's bytes go when only their number is asked.
struct ByteCount {
  std::size_t size = 0;
  ByteCount& operator+=(const std::string& bytes) {
    size += bytes.size();
    return *this;
  }
};

}  // namespace

void TerminalWriter::MoveTo(std::string& out, Position to, int address_row,
                            std::string_view rewrite) {
  const bool on_row = cursor_ && cursor_->row == to.row;
  if (on_row && cursor_->column == to.column) return;
  std::string best = caps_.Format(Capability::kCursorAddress, address_row - 1, to.column - 1);
  const auto consider = [&best](std::string_view candidate) {
    if (!candidate.empty() && candidate.size() < best.size()) best = candidate;
  };
  if (on_row) {
    consider(caps_.Format(Capability::kColumnAddress, to.column - 1));
    const int gap = to.column - cursor_->column;
    if (gap > 0) {
      consider(caps_.Format(Capability::kCursorRight, gap));
      consider(rewrite);
    }
  }
  out += best;
  cursor_ = to;
}

std::size_t TerminalWriter::PenCost(const Ink& ink) const {
  PenState state{pen_, in_line_drawing_};
  ByteCount count;
  ChangePen(count, state, ink);
  return count.size;
}

void TerminalWriter::SetPen(std::string& out, const Ink& ink) {
  PenState state{pen_, in_line_drawing_};
  ChangePen(out, state, ink);
  pen_ = state.pen;
  in_line_drawing_ = state.line_drawing;
}

void TerminalWriter::ResetPen(std::string& out) {
  PenState state{pen_, in_line_drawing_};
  ResetIn(out, state);
  pen_ = state.pen;
  in_line_drawing_ = state.line_drawing;
}

template <typename Out>
void TerminalWriter::ChangePen(Out& out, PenState& state, const Ink& ink) const {
  const bool colours = caps_.HasColors();
  // With fewer than 16 colours (or none) a bright foreground is the base colour in bold; with
  // none, the key letters are underlined as well, so that they stand out.
  const bool few = !colours || caps_.colors < 16;
  const bool want_bold = few && ink.fg >= 8 && caps_.Has(Capability::kBold);
  const bool want_underline =
      !colours && ink.fg == kKeyLetterColor && caps_.Has(Capability::kUnderline);
  // Attributes not known start from a reset; an underlined blank would show its line.
  if (!state.pen || (ink.blank && state.pen->underline)) ResetIn(out, state);
  if (!ink.blank) {
    // Bold and underline end only with a reset of every attribute.
    if ((state.pen->bold && !want_bold) || (state.pen->underline && !want_underline)) {
      ResetIn(out, state);
    }
    if (want_bold && !state.pen->bold) {
      out += caps_.Get(Capability::kBold);
      state.pen->bold = true;
    }
    if (want_underline && !state.pen->underline) {
      out += caps_.Get(Capability::kUnderline);
      state.pen->underline = true;
    }
  }
  if (!colours) return;
  Pen& pen = *state.pen;
  const auto want_fg = static_cast<std::uint8_t>(AnsiColor(few ? ink.fg & 7 : ink.fg));
  const auto want_bg = static_cast<std::uint8_t>(AnsiColor(ink.bg & 7));
  if ((!ink.blank || ink.blank_carries_fg) && pen.fg != want_fg) {
    out += caps_.Format(Capability::kForeground, want_fg);
    pen.fg = want_fg;
  }
  if (pen.bg != want_bg) {
    out += caps_.Format(Capability::kBackground, want_bg);
    pen.bg = want_bg;
  }
}

template <typename Out>
void TerminalWriter::ResetIn(Out& out, PenState& state) const {
  const std::string& reset = caps_.Get(Capability::kResetAttributes);
  const std::string& exit_acs = caps_.Get(Capability::kExitAcs);
  // Where the reset leaves the line-drawing set too (xterm's does), it is not left twice.
  if (state.line_drawing && reset.find(exit_acs) == std::string::npos) out += exit_acs;
  state.line_drawing = false;
  out += reset;
  state.pen = Pen{};
}

void TerminalWriter::Put(std::string& out, std::uint8_t ch, bool last_column) {
  LineDrawing(out, glyphs_.line_drawing.test(ch));
  out += glyphs_.glyphs[ch];
  if (!last_column) {
    ++cursor_->column;
  } else {
    // At the last column terminals differ on where the cursor is.
    cursor_.reset();
  }
}

void TerminalWriter::LineDrawing(std::string& out, bool on) {
  if (on == in_line_drawing_) return;
  out += caps_.Get(on ? Capability::kEnterAcs : Capability::kExitAcs);
  in_line_drawing_ = on;
}

void TerminalWriter::CursorColor(std::string& out, bool light) {
  if (light == light_cursor_ || !caps_.Has(Capability::kLightCursor)) return;
  out += caps_.Get(light ? Capability::kLightCursor : Capability::kCursorColorReset);
  light_cursor_ = light;
}

}  // namespace cuebatch
