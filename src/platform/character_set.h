// The locale's character set as text for scripts is written and read in (the text form of the
// events, the lines of --list): for each code page 437 byte, the set's bytes for its character
// by the Unicode consortium's mapping (so the control range stands for the control characters
// themselves, not for the screen's pictures), or nothing where the set lacks the character.
// The host describes its set (UTF-8 here; any other through its own conversion); reading turns
// the set's bytes back into code page 437 by the same table. Pure: no I/O.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace cuebatch {

struct CharacterSet {
  // As the locale names it: "UTF-8", "ISO-8859-1", "ANSI_X3.4-1968".
  std::string name = "UTF-8";
  bool utf8 = true;
  // The set's bytes for each code page 437 byte; "" where the set has no such character.
  std::array<std::string, 256> of_cp437;
};

// UTF-8: every byte of the code page has its character.
CharacterSet Utf8CharacterSet();

// Reads text in a character set back into code page 437 bytes, by the set's own table.
class CharacterReader {
 public:
  explicit CharacterReader(const CharacterSet& set);

  // The character that begins at text[at]: its code page 437 byte and how many bytes of text it
  // takes. byte is -1 when no character of the table begins there (length is then 1).
  struct Character {
    int byte;
    std::size_t length;
  };
  Character At(std::string_view text, std::size_t at) const;
  // The code page 437 byte of a character of one byte; -1 when byte alone is none.
  int Single(std::uint8_t byte) const { return single_[byte]; }

 private:
  std::array<std::int16_t, 256> single_{};
  // Characters of more than one byte, keyed by their bytes and length.
  std::unordered_map<std::uint64_t, std::uint8_t> multi_;
  std::size_t longest_ = 1;
};

}  // namespace cuebatch
