#include "host/terminal/glyph_set.h"

#include <string_view>
#include <utility>

#include "platform/text.h"

namespace cuebatch {
namespace {

// The VT100 line-drawing letter of each code page 437 byte from 0xB3 to 0xDA (box drawing);
// double lines take the single line of the same shape.
constexpr std::string_view kBoxLetters = "xuuukkuxkjjjkmvwtqnttmlvwtqnvvwwmmllnnjl";

// The line-drawing letter of a few other bytes: shades, the block, degree, plus-minus, the
// comparisons, pi, pound and the middle dot.
constexpr std::pair<std::uint8_t, char> kSymbolLetters[] = {
    {0xB0, 'a'}, {0xB1, 'a'}, {0xB2, 'a'}, {0xDB, '0'}, {0xF8, 'f'}, {0xF1, 'g'},
    {0xF3, 'y'}, {0xF2, 'z'}, {0xE3, '{'}, {0x9C, '}'}, {0xFA, '~'},
};

// The nearest ASCII of the bytes 0x80-0xFF, and of the pictures of the control range 0x00-0x1F.
constexpr std::string_view kAsciiHigh =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--?\?!<>"
    "###|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++#####"
    "aBGpSsutFOOd8fen"
    "=+><()/~o..vn2# ";
constexpr std::string_view kAsciiControl = " ******.*o*****o><|!PS-|^v><L-^v";
static_assert(kBoxLetters.size() == 0xDA - 0xB3 + 1 && kAsciiHigh.size() == 128 &&
              kAsciiControl.size() == 32);

char LineDrawingLetter(std::uint8_t byte) {
  if (byte >= 0xB3 && byte <= 0xDA) return kBoxLetters[byte - 0xB3];
  for (const auto& [b, letter] : kSymbolLetters) {
    if (b == byte) return letter;
  }
  return 0;
}

char NearestAscii(std::uint8_t byte) {
  if (byte < 0x20) return kAsciiControl[byte];
  if (byte == 0x7F) return '^';
  if (byte >= 0x80) return kAsciiHigh[byte - 0x80];
  return static_cast<char>(byte);
}

}  // namespace

GlyphSet Utf8GlyphSet() {
  GlyphSet set;
  for (int b = 0; b < 256; ++b) {
    AppendUtf8(set.glyphs[b], Cp437ToUnicode(static_cast<std::uint8_t>(b)));
  }
  return set;
}

void SetFallbackGlyph(GlyphSet& set, std::uint8_t byte, const std::string& line_drawing) {
  // acsc is pairs: a VT100 letter, and the byte the terminal shows it for.
  const char letter = LineDrawingLetter(byte);
  for (std::size_t i = 0; letter != 0 && i + 1 < line_drawing.size(); i += 2) {
    const auto shown = static_cast<unsigned char>(line_drawing[i + 1]);
    if (line_drawing[i] == letter && shown >= 0x20 && shown != 0x7F) {
      set.glyphs[byte] = std::string(1, line_drawing[i + 1]);
      set.line_drawing.set(byte);
      return;
    }
  }
  set.glyphs[byte] = std::string(1, NearestAscii(byte));
}

}  // namespace cuebatch
