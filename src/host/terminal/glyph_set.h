// What to send to the terminal for each code page 437 byte, in the terminal's character set:
//
//   - UTF-8: its Unicode character, as the screen shows it (the control range as pictures);
//   - another set: the same character, where the set has it (the host converts it);
//   - else, for box drawing and a few symbols, the letter of the terminal's line-drawing set
//     (terminfo's acsc, sent between smacs and rmacs), where the terminal has one;
//   - else the nearest ASCII: + - | for frames, the base letter for an accented one.
//
// Typed bytes are read in the same set: UTF-8, or for a single-byte set a table from each byte
// 0x80-0xFF to its code page 437 byte (0 where that code page lacks the character).
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>

namespace cuebatch {

struct GlyphSet {
  bool utf8 = true;
  std::array<std::string, 256> glyphs;
  // The glyphs to be sent in the terminal's line-drawing set.
  std::bitset<256> line_drawing;
  // For a set other than UTF-8: the code page 437 byte of each typed byte 0x80-0xFF.
  std::array<std::uint8_t, 128> typed{};
};

// The glyphs of a UTF-8 terminal.
GlyphSet Utf8GlyphSet();

// Sets the glyph of a byte that the terminal's character set lacks: its letter of the
// line-drawing set (line_drawing: the acsc pairs, "" for none) where the terminal has it,
// otherwise the nearest ASCII.
void SetFallbackGlyph(GlyphSet& set, std::uint8_t byte, const std::string& line_drawing);

}  // namespace cuebatch
