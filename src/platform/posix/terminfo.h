// Terminal capabilities from the terminfo database (ncurses' tinfo), read once by name, their
// parameters filled in by terminfo's own formatter (tiparm); and the built-in ANSI ones for a
// TERM that the database does not know.
#pragma once

#include <optional>
#include <string>

#include "platform/terminal/terminal_caps.h"

namespace cuebatch {

// The capabilities of terminal type term (the TERM value) from the terminfo database; none
// when the database has no entry for it.
std::optional<TerminalCaps> LoadTerminalCaps(const std::string& term);

// What every terminal emulator in use understands (ECMA-48 and the VT100's line drawing):
// cursor addressing, erasing, 16 colours by SGR, for a TERM that terminfo does not know.
TerminalCaps AnsiTerminalCaps();

}  // namespace cuebatch
