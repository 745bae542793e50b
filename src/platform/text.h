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

// Stores text into a fixed-width field: cut to the width, or filled out with blanks.
void StoreFixed(std::span<char> field, std::string_view text);

// Conversions to integers round to the nearest, an exact half to the even neighbour.
// Values beyond the type's range are clamped.
std::int16_t ToInt16(double value);
std::int32_t ToInt32(double value);

// The number format of PrintNumber: a blank or "-", the digits (no decimal point for a whole
// value, at most seven significant digits otherwise), then one blank.
std::string FormatNumber(double value);

// Code page 437. The screen shows the control range as pictures and NUL as a blank.
char32_t Cp437ToUnicode(std::uint8_t byte);
std::optional<std::uint8_t> UnicodeToCp437(char32_t code_point);
std::string Cp437ToUtf8(std::string_view bytes);
// Appends the UTF-8 form of one code point.
void AppendUtf8(std::string& out, char32_t code_point);

}  // namespace cuebatch
