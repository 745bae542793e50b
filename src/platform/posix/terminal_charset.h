// The character set the terminal and the printed lines are written in: the locale's (LC_CTYPE's
// codeset). For each code page 437 byte, what to send for it:
//
//   - UTF-8: its Unicode character, as the screen shows it (the control range as pictures);
//   - another set: the same character converted by iconv, where the set has it;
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

// The glyphs for a codeset name (as nl_langinfo gives it: "UTF-8", "ISO-8859-1",
// "ANSI_X3.4-1968") on a terminal with the acsc string line_drawing ("" for none).
GlyphSet MakeGlyphSet(const std::string& codeset, const std::string& line_drawing);

// Takes the character set from the environment's locale (LC_ALL, LC_CTYPE, LANG) and gives
// its name. Only the character classification follows the locale; numbers stay as they are.
std::string LocaleCodeset();

}  // namespace cuebatch
