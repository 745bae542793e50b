#include "platform/text.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>

namespace cuebatch {
namespace {

TEST(TextTest, TrimRemovesOnlyBlanks) {
  const struct {
    std::string text, trimmed, left;
  } cases[] = {
      {"  a b  ", "a b", "a b  "},
      {"", "", ""},
      {"    ", "", ""},
      {"\ta\t", "\ta\t", "\ta\t"},
      {std::string("\0x\0", 3), std::string("\0x\0", 3), std::string("\0x\0", 3)},
      {" \xFF ", "\xFF", "\xFF "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Trim(c.text), c.trimmed) << "[" << c.text << "]";
    EXPECT_EQ(TrimLeft(c.text), c.left) << "[" << c.text << "]";
  }
}

TEST(TextTest, UpperCaseChangesOnlyLettersAToZ) {
  EXPECT_EQ(UpperCase("abc xyz"), "ABC XYZ");
  EXPECT_EQ(UpperCase("`a{z@[_"), "`A{Z@[_");
  // Code page 437 lower-case letters (0x84 a-umlaut, 0x87 c-cedilla) are left alone.
  EXPECT_EQ(UpperCase("\x84\x87q"), "\x84\x87Q");
  EXPECT_EQ(UpperCase(std::string("a\0b", 3)), std::string("A\0B", 3));
}

TEST(TextTest, FixedFieldsAreCutOrBlankFilled) {
  const struct {
    std::string text, field;
  } cases[] = {{"ab", "ab   "}, {"abcde", "abcde"}, {"abcdefg", "abcde"}, {"", "     "}};
  for (const auto& c : cases) {
    std::array<char, 5> field;
    field.fill('#');
    StoreFixed(field, c.text);
    EXPECT_EQ(std::string(field.begin(), field.end()), c.field) << c.text;
  }
}

TEST(TextTest, RoundingGoesToTheNearestAndHalvesToEven) {
  const struct {
    double value;
    double rounded;
  } cases[] = {
      {0.5, 0},
      {1.5, 2},
      {2.5, 2},
      {-0.5, -0.0},
      {-1.5, -2},
      {-2.5, -2},
      {2.4999, 2},
      {2.5001, 3},
      {117.0 / 234, 0},
      {351.0 / 234, 2},
      {32767.5, 32768},
      {-3.7, -4},
      {4503599627370497.0, 4503599627370497.0},
      {1e300, 1e300},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RoundHalfEven(c.value), c.rounded) << c.value;
    EXPECT_EQ(std::signbit(RoundHalfEven(c.value)), std::signbit(c.rounded)) << c.value;
  }
  EXPECT_TRUE(std::isnan(RoundHalfEven(std::nan(""))));
  EXPECT_EQ(RoundHalfEven(INFINITY), INFINITY);
}

TEST(TextTest, ConversionsRoundHalfToEven) {
  const struct {
    double value;
    std::int16_t as16;
    std::int32_t as32;
  } cases[] = {
      {0.5, 0, 0},           {1.5, 2, 2},
      {2.5, 2, 2},           {3.5, 4, 4},
      {-0.5, 0, 0},          {-1.5, -2, -2},
      {-2.5, -2, -2},        {2.49, 2, 2},
      {2.51, 3, 3},          {32767.4, 32767, 32767},
      {40000, 32767, 40000}, {-40000, -32768, -40000},
      {std::nan(""), 0, 0},  {1e12, 32767, std::numeric_limits<std::int32_t>::max()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToInt16(c.value), c.as16) << c.value;
    EXPECT_EQ(ToInt32(c.value), c.as32) << c.value;
  }
}

TEST(TextTest, NumbersAreFormattedAsSingles) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0, " 0 "},
      {-0.0, " 0 "},
      {5, " 5 "},
      {-5, "-5 "},
      {100, " 100 "},
      {32767, " 32767 "},
      {1234567, " 1234567 "},
      {12345678, " 1.234568E+07 "},
      {1e7, " 1E+07 "},
      {0.5, " .5 "},
      {-0.25, "-.25 "},
      {2.5, " 2.5 "},
      {1.0 / 3, " .3333333 "},
      {0.001, " .001 "},
      {1e-8, " 1E-08 "},
      {-123.456, "-123.456 "},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatNumber(c.value), c.text) << c.value;
}

// The upper half of code page 437 in the Unicode consortium's table, as UTF-8 text.
constexpr std::string_view kUpperHalf =
    "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
// The screen's pictures for 0x00-0x1F and 0x7F.
constexpr std::string_view kControlPictures = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";

std::string Bytes(int first, int last) {
  std::string out;
  for (int b = first; b <= last; ++b) out += static_cast<char>(b);
  return out;
}

TEST(TextTest, CodePage437OnTheScreen) {
  EXPECT_EQ(Cp437ToUtf8(Bytes(0x80, 0xFF)), kUpperHalf);
  EXPECT_EQ(Cp437ToUtf8(Bytes(0x00, 0x1F)), kControlPictures);
  EXPECT_EQ(Cp437ToUtf8(Bytes(0x20, 0x7E)), Bytes(0x20, 0x7E));
  EXPECT_EQ(Cp437ToUtf8("\x7F"), "⌂");
  EXPECT_EQ(Cp437ToUtf8("\xB3\xBF\xC0\xC4\xC5\xD9\xDA"), "│┐└─┼┘┌");
}

TEST(TextTest, CodePage437ForTheHost) {
  // Control bytes stay themselves; the upper half is the same table.
  EXPECT_EQ(HostText(Bytes(0x00, 0x7F)), Bytes(0x00, 0x7F));
  EXPECT_EQ(HostText(Bytes(0x80, 0xFF)), kUpperHalf);
  EXPECT_EQ(FromHostText(kUpperHalf), Bytes(0x80, 0xFF));
  EXPECT_EQ(FromHostText(Bytes(0x00, 0x7F)), Bytes(0x00, 0x7F));
  // A character the code page lacks, and bytes that are not UTF-8.
  EXPECT_EQ(FromHostText("a€b"), "a?b");
  EXPECT_EQ(FromHostText("a\xC3"), "a?");
  EXPECT_EQ(FromHostText("\xFF\x80z"), "??z");
}

TEST(TextTest, EveryByteComesBackFromItsCharacter) {
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    EXPECT_EQ(UnicodeToCp437(Cp437CodePoint(byte)), byte) << b;
    if (b != 0) {
      EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(byte)), byte) << b;
    }
  }
  EXPECT_EQ(UnicodeToCp437(U' '), std::uint8_t{0x20});
  EXPECT_EQ(UnicodeToCp437(U'\u20AC'), std::nullopt);
  EXPECT_EQ(UnicodeToCp437(U'\U0001F600'), std::nullopt);
}

}  // namespace
}  // namespace cuebatch
