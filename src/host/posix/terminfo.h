// Terminal capabilities from the terminfo database (ncurses' tinfo), read once by name, their
// parameters filled in by terminfo's own formatter (tiparm); and the built-in ANSI ones for a
// TERM that the database does not know.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/terminal/terminal_caps.h"

namespace cuebatch {

// The capabilities of terminal type term (the TERM value) from the terminfo database; none
// when the database has no entry for it.
std::optional<TerminalCaps> LoadTerminalCaps(const std::string& term);

// What every terminal emulator in use understands (ECMA-48 and the VT100's line drawing):
// cursor addressing, erasing, 16 colours by SGR, the questions for the cursor's place and the
// background, for a TERM that terminfo does not know.
TerminalCaps AnsiTerminalCaps();

// What COLORFGBG ("15;0", "0;default;15"), which rxvt and others set, says of the terminal's
// own colours: its first field is the colour number of its text, its last that of its background,
// of which 7 and 9 to 15 are light; with "default" there, a dark text (0 to 6, 8) tells a light
// background.
struct TerminalColors {
  bool light = false;
  int foreground = -1;  // none
};
TerminalColors ParseColorsVariable(std::string_view value);

// rxvt's cursor colour, which its terminfo entry does not name: rxvt takes a colour for it but
// cannot give its own back, so it is given back as the palette colour of its text (foreground,
// from COLORFGBG), which rxvt draws the cursor in unless told otherwise. Nothing for another
// terminal, or without a foreground of 0 to 15.
void AddRxvtCursorColors(TerminalCaps& caps, const std::string& term, int foreground);

}  // namespace cuebatch
