// The character set the terminal and the printed lines are written in: the locale's (LC_CTYPE's
// codeset), and the glyphs for it (glyph_set.h), converted by iconv where it is not UTF-8.
#pragma once

#include <string>

#include "host/terminal/glyph_set.h"
#include "platform/character_set.h"

namespace cuebatch {

// The glyphs for a codeset name (as nl_langinfo gives it: "UTF-8", "ISO-8859-1",
// "ANSI_X3.4-1968") on a terminal with the acsc string line_drawing ("" for none).
GlyphSet MakeGlyphSet(const std::string& codeset, const std::string& line_drawing);

// The character set of text for scripts in a codeset: UTF-8, or any other set through iconv, each
// code page 437 character as the set writes it where it has it.
CharacterSet MakeCharacterSet(const std::string& codeset);

// Takes the character set from the environment's locale (LC_ALL, LC_CTYPE, LANG) and gives
// its name. Only the character classification follows the locale; numbers stay as they are.
std::string LocaleCodeset();

}  // namespace cuebatch
