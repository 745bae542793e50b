// Text helpers shared by every part of the program.
//
// Texts are byte strings in code page 437, as the event file holds them. Only byte 32 counts as a
// blank, and only a-z change case: the rules of the BASIC runtime the program was written for.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace cuebatch {

// Leading and trailing blanks (byte 32 only) removed.
std::string_view Trim(std::string_view text);
std::string_view TrimLeft(std::string_view text);
// a-z changed to A-Z; every other byte left alone.
std::string UpperCase(std::string_view text);
// A-Z changed to a-z; every other byte left alone.
std::string LowerCase(std::string_view text);

// Stores text into a fixed-width field: cut to the width, or filled out with blanks.
void StoreFixed(std::span<char> field, std::string_view text);

// The nearest whole number, an exact half to the even one (as nearbyint in the default rounding
// mode, without the maths library, which the program would otherwise load for this alone).
double RoundHalfEven(double value);

// Conversions to integers round to the nearest, an exact half to the even neighbour.
// Values beyond the type's range are clamped.
std::int16_t ToInt16(double value);
std::int32_t ToInt32(double value);

// The number format of PrintNumber, for a single-precision value: a blank or "-", the digits,
// then one blank. A whole value has no decimal point; up to seven significant digits are shown,
// in plain form while that needs no more than seven digits (".5", "1234567"), scaled otherwise
// ("1.234568E+07", "1E-08").
std::string FormatNumber(double value);

// Code page 437 as the screen shows it: the control range as pictures and NUL as a blank, 0x7F
// as a house, the rest as the Unicode consortium's CP437 table gives it.
char32_t Cp437ToUnicode(std::uint8_t byte);
// The Unicode consortium's CP437 mapping itself: bytes 0x00-0x7F are the same code points.
char32_t Cp437CodePoint(std::uint8_t byte);
// The byte for a code point: the consortium's mapping first, then the screen's pictures. None
// for a character the code page does not have.
std::optional<std::uint8_t> UnicodeToCp437(char32_t code_point);
// Screen text (code page 437 bytes) as UTF-8, by Cp437ToUnicode.
std::string Cp437ToUtf8(std::string_view bytes);
// Appends the UTF-8 form of one code point.
void AppendUtf8(std::string& out, char32_t code_point);

// A text of the program (a name, a command line: code page 437) as the host takes it, UTF-8 by
// the consortium's mapping, so control bytes stay themselves.
std::string HostText(std::string_view cp437);
// A text from the host (UTF-8) in code page 437; a character the code page lacks, and a byte that
// is not UTF-8, becomes "?".
std::string FromHostText(std::string_view utf8);

}  // namespace cuebatch
