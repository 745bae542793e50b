#include "host/posix/terminal_charset.h"

#include <gtest/gtest.h>

#include <string>

#include "support/random_events.h"

namespace cuebatch {
namespace {

// xterm's line-drawing letters, as its terminfo entry gives them.
constexpr const char* kXtermAcsc = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";

TEST(TerminalCharset, EachByteInTheLocalesSetOrTheLineDrawingSetOrTheNearestAscii) {
  struct Case {
    const char* codeset;
    const char* acsc;
    int byte;  // code page 437
    std::string sent;
    bool line_drawing;
  };
  const Case cases[] = {
      {"UTF-8", kXtermAcsc, 0x82, "\xc3\xa9", false},      // é
      {"UTF-8", kXtermAcsc, 0xC4, "\xe2\x94\x80", false},  // ─
      {"utf8", "", 0x01, "\xe2\x98\xba", false},           // ☺
      {"ISO-8859-1", kXtermAcsc, 0x82, "\xe9", false},
      {"ISO-8859-1", kXtermAcsc, 0x9C, "\xa3", false},  // £ is in Latin-1
      {"ISO-8859-1", kXtermAcsc, 0xF8, "\xb0", false},  // °
      {"ISO-8859-1", kXtermAcsc, 0xC4, "q", true},
      {"ISO-8859-1", kXtermAcsc, 0xDA, "l", true},
      {"ISO-8859-1", kXtermAcsc, 0xBC, "j", true},  // ╝ as ┘
      {"ISO-8859-1", kXtermAcsc, 0x41, "A", false},
      {"ISO-8859-1", "", 0xC4, "-", false},
      {"ISO-8859-1", "", 0xB3, "|", false},
      {"ISO-8859-1", "", 0xDA, "+", false},
      {"ISO-8859-1", "", 0xE0, "a", false},  // α
      {"ISO-8859-1", "", 0x00, " ", false},
      {"ANSI_X3.4-1968", kXtermAcsc, 0x82, "e", false},
      {"ANSI_X3.4-1968", kXtermAcsc, 0xC5, "n", true},
      {"ANSI_X3.4-1968", kXtermAcsc, 0x01, "*", false},
      {"ANSI_X3.4-1968", "", 0x9C, "L", false},
      {"KOI8-R", kXtermAcsc, 0xC4, "\x80", false},  // KOI8-R has its own box drawing
  };
  for (const Case& c : cases) {
    const GlyphSet set = MakeGlyphSet(c.codeset, c.acsc);
    EXPECT_EQ(set.glyphs[c.byte], c.sent) << c.codeset << " byte " << c.byte;
    EXPECT_EQ(set.line_drawing.test(c.byte), c.line_drawing) << c.codeset << " byte " << c.byte;
  }
}

TEST(TerminalCharset, NoByteOfAnySetIsAControlByte) {
  for (const char* codeset : {"UTF-8", "ISO-8859-1", "ANSI_X3.4-1968", "KOI8-R", "no-such-set"}) {
    const GlyphSet set = MakeGlyphSet(codeset, kXtermAcsc);
    for (int b = 0; b < 256; ++b) {
      ASSERT_FALSE(set.glyphs[b].empty()) << codeset << " byte " << b;
      for (char c : set.glyphs[b]) {
        const auto u = static_cast<unsigned char>(c);
        EXPECT_TRUE(u >= 0x20 && u != 0x7F) << codeset << " byte " << b;
      }
    }
  }
}

TEST(TerminalCharset, TypedBytesOfASingleByteSetAreTheirCodePage437Bytes) {
  struct Case {
    const char* codeset;
    int typed;
    int cp437;  // 0: none
  };
  const Case cases[] = {
      {"ISO-8859-1", 0xE9, 0x82},  {"ISO-8859-1", 0xA3, 0x9C},  {"ISO-8859-1", 0xC7, 0x80},
      {"ISO-8859-1", 0xA4, 0},  // ¤: not in code page 437
      {"ISO-8859-1", 0x85, 0},  // a C1 control
      {"ISO-8859-15", 0xE9, 0x82}, {"ANSI_X3.4-1968", 0xE9, 0}, {"KOI8-R", 0x80, 0xC4},
  };
  for (const Case& c : cases) {
    const GlyphSet set = MakeGlyphSet(c.codeset, "");
    EXPECT_FALSE(set.utf8);
    EXPECT_EQ(set.typed[c.typed - 0x80], c.cp437) << c.codeset << " byte " << c.typed;
  }
  EXPECT_TRUE(MakeGlyphSet("UTF-8", "").utf8);
}

// The set text for scripts is written in: each code page 437 character exactly as the locale's set
// writes it, nothing where the set lacks it (no nearest letter, no picture of a control byte).
TEST(TerminalCharset, TextForScriptsHasEachCharacterOfTheSetAndNoStandIn) {
  const struct {
    const char* codeset;
    CharacterSet expected;
  } cases[] = {
      {"UTF-8", Utf8CharacterSet()},
      {"ISO-8859-1", testing::Latin1CharacterSet()},
      {"ANSI_X3.4-1968", testing::AsciiCharacterSet()},
  };
  for (const auto& c : cases) {
    const CharacterSet set = MakeCharacterSet(c.codeset);
    EXPECT_EQ(set.name, c.codeset);
    EXPECT_EQ(set.utf8, c.expected.utf8) << c.codeset;
    for (int b = 0; b < 256; ++b) {
      EXPECT_EQ(set.of_cp437[b], c.expected.of_cp437[b]) << c.codeset << " byte " << b;
    }
  }
  // KOI8-R has box drawing of its own, and Cyrillic but no accented Latin letters.
  const CharacterSet koi8 = MakeCharacterSet("KOI8-R");
  EXPECT_EQ(koi8.of_cp437[0xC4], "\x80");
  EXPECT_EQ(koi8.of_cp437[0x82], "");
}

// ASCII and Latin-1 are made from their own tables, not converted one character at a time; each
// is what the conversion gives for another name of the same set.
TEST(TerminalCharset, TheSetsMadeWithoutConversionAreTheConvertedOnes) {
  const struct {
    const char* direct;
    const char* converted;
  } cases[] = {{"ISO-8859-1", "ISO_8859-1:1987"}, {"ANSI_X3.4-1968", "ANSI_X3.4-1986"}};
  for (const auto& c : cases) {
    for (const char* acsc : {kXtermAcsc, ""}) {
      const GlyphSet direct = MakeGlyphSet(c.direct, acsc);
      const GlyphSet converted = MakeGlyphSet(c.converted, acsc);
      EXPECT_EQ(direct.utf8, converted.utf8);
      EXPECT_EQ(direct.glyphs, converted.glyphs) << c.direct;
      EXPECT_EQ(direct.line_drawing, converted.line_drawing) << c.direct;
      EXPECT_EQ(direct.typed, converted.typed) << c.direct;
    }
    EXPECT_EQ(MakeCharacterSet(c.direct).of_cp437, MakeCharacterSet(c.converted).of_cp437)
        << c.direct;
  }
}

}  // namespace
}  // namespace cuebatch
